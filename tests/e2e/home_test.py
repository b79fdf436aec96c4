#!/usr/bin/python3
"""End-to-end checks of the home screen through the accessibility tree (dogtail over AT-SPI),
against an installed bundle under Xvfb (tests/run-gui.sh).

Usage: home_test.py <build dir>

Each case starts from an empty data folder. Screenshots of the screens go to
<build dir>/tests/screenshots/e2e_*.png.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launcher_test as lt  # noqa: E402  (Runner, wait_for, the bundle install)

os.environ.setdefault("DOGTAIL_LOGGING", "0")
from dogtail import config as dogtail_config  # noqa: E402
from dogtail import tree  # noqa: E402

dogtail_config.config.logDebugToStdOut = False
dogtail_config.config.logDebugToFile = False
dogtail_config.config.searchShowingOnly = False
dogtail_config.config.defaultDelay = 0.1
dogtail_config.config.searchCutoffCount = 3

WELCOME = "Willkommen bei Zelvor Vote, dem Werkzeug für vertrauenswürdige elektronische Abstimmungen!"
SECOND_INSTANCE = "Die App kann nicht ernet gestartet werden, solange eine Instanz der App geöffnet ist."


def app_of(pid):
    """The runner's application node on the accessibility bus."""
    def find():
        for app in tree.root.children:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:  # an application went away while we looked
                pass
        return None
    return lt.wait_for(find, what="the runner on the accessibility bus")


def find_all(node, role=None, name=None):
    def match(n):
        try:
            return (role is None or n.roleName == role) and (name is None or n.name == name)
        except Exception:
            return False
    return node.findChildren(match)


def wait_node(app, role, name, showing=True):
    def one():
        for n in find_all(app, role, name):
            if not showing or n.showing:
                return n
        return None
    return lt.wait_for(one, what="%s %r" % (role, name))


def press(node):
    """Activates a control through its accessible action, as a screen reader would."""
    actions = node.actions
    for name in ("click", "press", "activate"):
        if name in actions:
            node.doActionNamed(name)
            return
    raise AssertionError("no action on %s: %s" % (node, list(actions)))


def screenshot(name):
    out_dir = os.path.join(lt.BUILD_DIR, "tests", "screenshots")
    os.makedirs(out_dir, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(out_dir, "e2e_%s.png" % name)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class HomeTest(unittest.TestCase):
    def test_fresh_start_shows_the_welcome_with_create_and_import(self):
        with lt.Runner() as r:
            app = app_of(r.proc.pid)
            wait_node(app, "label", WELCOME)
            for button in ("erstellen", "importieren"):
                wait_node(app, "push button", button)
            self.assertTrue(os.path.exists(os.path.join(r.data_dir, "app.lock")))
            self.assertTrue(wait_node(app, "push button", "Menü").sensitive)
            screenshot("home_welcome")

    def test_a_second_instance_shows_the_store_error_and_leaves_the_first_ones_lock(self):
        with lt.Runner() as first:
            app = app_of(first.proc.pid)
            wait_node(app, "label", WELCOME)
            lock = os.path.join(first.data_dir, "app.lock")
            before = os.stat(lock)
            second = lt.Runner(home=first.home)
            try:
                other = app_of(second.proc.pid)
                wait_node(other, "label", SECOND_INSTANCE)
                screenshot("second_instance")
                after = os.stat(lock)
                # the second instance wrote no lock file of its own over the first one's
                self.assertEqual((before.st_ino, before.st_mtime_ns), (after.st_ino, after.st_mtime_ns))
                press(wait_node(other, "push button", "App schliessen"))
                try:
                    status = second.proc.wait(timeout=lt.TIMEOUT)
                except subprocess.TimeoutExpired:
                    self.fail("second instance still running:\n" + second.output())
                self.assertEqual(status, 0, second.output())
            finally:
                second.close()
            self.assertTrue(os.path.exists(lock))
            self.assertIsNone(first.proc.poll())


def main():
    lt.BUILD_DIR = os.path.abspath(sys.argv.pop(1))
    bundle_parent = tempfile.mkdtemp(prefix="zelvor-bundle-")
    lt.BUNDLE = os.path.join(bundle_parent, "bundle")
    try:
        subprocess.run(["cmake", "--install", lt.BUILD_DIR, "--prefix", lt.BUNDLE], check=True,
                       stdout=subprocess.DEVNULL)
        unittest.main(verbosity=2)
    finally:
        shutil.rmtree(bundle_parent, ignore_errors=True)


if __name__ == "__main__":
    main()
