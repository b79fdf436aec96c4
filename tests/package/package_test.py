#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package end to end: made with cpack from the build tree, unpacked with dpkg-deb into
a temporary root, its layout and metadata checked, the validators run on it, and the command
started from the unpacked root until its first window is mapped. Runs under tests/run-gui.sh.

Usage: package_test.py <build dir> <source dir> <version> <app id>
"""
import gzip
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zlib

from Xlib import X, Xatom, display

BUILD_DIR = SOURCE_DIR = VERSION = APP_ID = None
# Generous: a cold 2-core machine unpacks, loads and draws everything for the first time.
TIMEOUT = 120.0
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512]
LIBDIR = "usr/lib/zelvor-vote"


def wait_for(predicate, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def png_size(path):
    """(width, height) of a PNG after walking every chunk (CRCs) and inflating its image data;
    AssertionError when it is no valid PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(path + ": no PNG signature")
    pos, size, idat, ended = 8, None, b"", False
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise AssertionError("%s: bad CRC in chunk %r" % (path, kind))
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
            break
        pos += 12 + length
    if size is None or not ended or not idat:
        raise AssertionError(path + ": IHDR, IDAT or IEND missing")
    zlib.decompress(idat)
    return size


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                k, v = line.split("=", 1)
                keys[k] = v
    return keys


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zelvor-package-test-")
        out = os.path.join(cls.tmp, "out")
        # CPack's staging and the package go to the temporary folder, not into the build tree.
        r = run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", out])
        if r.returncode != 0:
            shutil.rmtree(cls.tmp, ignore_errors=True)
            raise AssertionError("cpack failed:\n" + r.stdout)
        cls.deb_name = "zelvor-vote_%s_amd64.deb" % VERSION
        cls.deb = os.path.join(out, cls.deb_name)
        cls.root = os.path.join(cls.tmp, "root")
        if os.path.exists(cls.deb):
            subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()

    def test_package_name_and_control_fields(self):
        self.assertTrue(os.path.isfile(self.deb), "cpack made no " + self.deb_name)
        self.assertEqual(self.field("Package"), "zelvor-vote")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Architecture"), "amd64")
        depends = [d.strip().split(" ")[0] for d in self.field("Depends").split(",")]
        # from the runner and the client, and from the module the client dlopens
        for package in ["libc6", "libgtk-3-0", "libgtkmm-3.0-1v5", "libssl3", "libcurl4",
                        "libwebkit2gtk-4.1-0"]:
            self.assertIn(package, depends)

    def test_layout(self):
        files = [LIBDIR + "/zelvor_runner", LIBDIR + "/lib/libzelvor_client.so",
                 LIBDIR + "/lib/libzelvor_web.so", LIBDIR + "/data/assets/server_list.txt",
                 "usr/share/applications/%s.desktop" % APP_ID,
                 "usr/share/metainfo/%s.metainfo.xml" % APP_ID,
                 "usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
                 LIBDIR + "/zelvor-cli",
                 "usr/share/doc/zelvor-vote/copyright", "usr/share/doc/zelvor-vote/changelog.gz",
                 "usr/share/man/man1/zelvor-vote.1.gz", "usr/share/man/man1/zelvor-cli.1.gz"]
        for f in files:
            self.assertTrue(os.path.isfile(self.path(f)), f)
        # /usr/lib/zelvor-vote is the bundle a plain install lays out (whatever it holds), less
        # the bundle's own desktop entry (its paths are the bundle's)
        bundle = self.plain_bundle()
        self.assertEqual(self.tree(self.path(LIBDIR)), self.tree(bundle) - {"zelvor-vote.desktop"})

    def test_commands_are_on_path_and_lead_into_the_bundle(self):
        for command, target in [("zelvor-vote", "zelvor_runner"), ("zelvor-cli", "zelvor-cli")]:
            with self.subTest(command=command):
                link = self.path("usr/bin/" + command)
                self.assertTrue(os.path.islink(link))
                self.assertFalse(os.path.isabs(os.readlink(link)), "the link must be relative")
                found = shutil.which(command, path=self.path("usr/bin"))
                self.assertEqual(os.path.realpath(found), os.path.realpath(self.path(LIBDIR + "/" + target)))
                self.assertTrue(os.access(found, os.X_OK))

    def test_command_line_client_runs_from_the_unpacked_root(self):
        home = os.path.join(self.tmp, "cli-home")
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items() if not k.startswith("ZELVOR_")}
        env.update(HOME=home, ZELVOR_DATA_DIR=os.path.join(home, "data"))
        cli = self.path("usr/bin/zelvor-cli")
        # its help names every command, and the manual page describes each of them
        r = subprocess.run([cli, "--help"], env=env, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        listed = r.stdout.split("Befehle:\n", 1)[1].split("\n\n", 1)[0]
        commands = [line.split()[0] for line in listed.splitlines()]
        self.assertIn("verify-receipt", commands)
        manual = self.manual_text("zelvor-cli")
        for command in commands:
            self.assertRegex(manual, r"(?m)^\.BR %s( |$)" % re.escape(command.replace("-", "\\-")), command)
        for status in range(9):
            self.assertRegex(manual, r"(?m)^\.B %d$" % status)
        # a profile made and listed with the package's own libraries and assets
        read_end, write_end = os.pipe()
        os.write(write_end, b"Paket-Test 1\n")
        os.close(write_end)
        r = subprocess.run([cli, "create", "Paket", "--password-fd", str(read_end), "--verbose"], env=env,
                           capture_output=True, text=True, pass_fds=(read_end,), stdin=subprocess.DEVNULL)
        os.close(read_end)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn("asset not found", r.stderr)
        r = subprocess.run([cli, "profiles", "--json"], env=env, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Paket", [p["name"] for p in json.loads(r.stdout)["profiles"]])

    def manual_text(self, name):
        with gzip.open(self.path("usr/share/man/man1/%s.1.gz" % name), "rt", encoding="utf-8") as f:
            return f.read()

    def test_icons_are_pngs_of_their_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                icon = self.path("usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID))
                self.assertEqual(png_size(icon), (size, size))

    def test_desktop_entry(self):
        entry = desktop_entry(self.path("usr/share/applications/%s.desktop" % APP_ID))
        bundle = desktop_entry(os.path.join(SOURCE_DIR, "assets", "zelvor-vote.desktop"))
        self.assertEqual(entry["Exec"], "zelvor-vote %u")
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertIn("x-scheme-handler/zelvor-vote", entry["MimeType"].split(";"))
        self.assertNotIn("Path", entry)
        for key in ["Name", "Comment", "Comment[en]", "Categories"]:
            self.assertEqual(entry[key], bundle[key], key)

    def test_metainfo(self):
        tree = ET.parse(self.path("usr/share/metainfo/%s.metainfo.xml" % APP_ID)).getroot()
        self.assertEqual(tree.findtext("id"), APP_ID)
        self.assertEqual(tree.findtext("project_license"), "GPL-3.0-or-later")
        self.assertEqual(tree.find("launchable").text, APP_ID + ".desktop")
        self.assertEqual(tree.findtext("provides/binary"), "zelvor-vote")
        homepage = tree.find("url[@type='homepage']").text
        self.assertTrue(homepage.startswith("https://"), homepage)
        # the current version has its release notes
        releases = tree.findall("releases/release")
        self.assertEqual(releases[0].get("version"), VERSION)
        self.assertTrue(releases[0].findall("description/*"))
        # each screenshot is a committed image, published under the home page, of the size named
        shots = tree.findall("screenshots/screenshot")
        self.assertEqual(len(shots), 3)
        for shot in shots:
            image = shot.find("image")
            self.assertTrue(shot.findtext("caption"))
            self.assertTrue(image.text.startswith(homepage + "screenshots/"), image.text)
            committed = os.path.join(SOURCE_DIR, "docs", "screenshots", image.text.rsplit("/", 1)[1])
            self.assertEqual(png_size(committed), (int(image.get("width")), int(image.get("height"))))

    def test_copyright_and_changelog(self):
        with open(self.path("usr/share/doc/zelvor-vote/copyright"), encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"))
        self.assertRegex(text, r"(?m)^License: GPL-3.0-or-later$")
        self.assertIn("/usr/share/common-licenses/GPL-3", text)
        with gzip.open(self.path("usr/share/doc/zelvor-vote/changelog.gz"), "rt", encoding="utf-8") as f:
            first = f.readline()
        self.assertTrue(first.startswith("zelvor-vote (%s) " % VERSION), first)

    def test_validators(self):
        entry = self.path("usr/share/applications/%s.desktop" % APP_ID)
        r = run(["desktop-file-validate", entry])
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertNotRegex(r.stdout, r"(error|warning):", r.stdout)
        r = run(["appstreamcli", "validate", "--no-net", "--no-color",
                 self.path("usr/share/metainfo/%s.metainfo.xml" % APP_ID)])
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertNotRegex(r.stdout, r"(?m)^[EW]: ", r.stdout)
        # lintian: no error; warnings are shown (they may come with assets the bundle adds)
        r = run(["lintian", "--fail-on", "error", self.deb])
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertNotRegex(r.stdout, r"(?m)^E: ", r.stdout)
        sys.stderr.write("".join(line + "\n" for line in r.stdout.splitlines() if line.startswith("W: ")))

    @staticmethod
    def tree(top):
        return {os.path.relpath(os.path.join(folder, name), top)
                for folder, _, names in os.walk(top) for name in names}

    def plain_bundle(self):
        """`cmake --install` of the build into a temporary prefix (the bundle of scripts/run.sh)."""
        prefix = os.path.join(self.tmp, "bundle")
        if not os.path.isdir(prefix):
            r = run(["cmake", "--install", BUILD_DIR, "--prefix", prefix])
            self.assertEqual(r.returncode, 0, r.stdout)
        return prefix

    def test_plain_install_is_still_the_bundle(self):
        # nothing of the package (command, share/) lands in the bundle, and its entry keeps its paths
        prefix = self.plain_bundle()
        # zelvor-cli lies beside the runner when it was built
        cli = ["zelvor-cli"] if os.path.exists(os.path.join(BUILD_DIR, "cli", "zelvor-cli")) else []
        self.assertEqual(sorted(os.listdir(prefix)), sorted(["data", "lib", "zelvor-vote.desktop", "zelvor_runner"] + cli))
        entry = desktop_entry(os.path.join(prefix, "zelvor-vote.desktop"))
        self.assertEqual(entry["Exec"], prefix + "/zelvor_runner %u")

    def test_command_opens_its_window_from_the_unpacked_root(self):
        home = os.path.join(self.tmp, "home")
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items() if not k.startswith("ZELVOR_")}
        # The update feed on a closed local port: the test asks no host outside the machine.
        env.update(HOME=home, ZELVOR_DATA_DIR=os.path.join(home, "data"), ZELVOR_APP_HOST="https://127.0.0.1:9/",
                   PATH=self.path("usr/bin") + os.pathsep + env.get("PATH", ""))
        log_path = os.path.join(self.tmp, "client.log")
        with open(log_path, "wb") as log:
            proc = subprocess.Popen(["zelvor-vote"], env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            d = display.Display()
            root = d.screen().root
            pid_atom = d.intern_atom("_NET_WM_PID")

            def mapped_window():
                if proc.poll() is not None:
                    raise AssertionError("zelvor-vote ended early:\n" + open(log_path).read())
                for w in root.query_tree().children:
                    try:
                        pid = w.get_full_property(pid_atom, Xatom.CARDINAL)
                        if pid and pid.value[0] == proc.pid and w.get_attributes().map_state == X.IsViewable:
                            return w
                    except Exception:  # the window went away while we looked
                        pass
                return None

            window = wait_for(mapped_window, "the first window of zelvor-vote")
            # The window's class names the desktop entry's StartupWMClass (how a desktop groups it).
            entry = desktop_entry(self.path("usr/share/applications/%s.desktop" % APP_ID))
            self.assertIn(entry["StartupWMClass"], window.get_wm_class())
            # The libraries came from the package's lib/ and the assets were found beside the runner.
            with open("/proc/%d/maps" % proc.pid) as f:
                maps = f.read()
            self.assertIn(os.path.realpath(self.path(LIBDIR + "/lib/libzelvor_client.so")), maps)
            with open(log_path, errors="replace") as f:
                self.assertNotIn("asset not found", f.read())
        finally:
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


if __name__ == "__main__":
    BUILD_DIR, SOURCE_DIR, VERSION, APP_ID = sys.argv[1:5]
    BUILD_DIR, SOURCE_DIR = os.path.abspath(BUILD_DIR), os.path.abspath(SOURCE_DIR)
    del sys.argv[1:5]
    unittest.main(verbosity=2)
