#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end run of a profile's life through the accessibility tree (dogtail over AT-SPI),
against an installed bundle under Xvfb (tests/run-gui.sh): create it, lock and unlock it
(a wrong password first), export it, delete it.

Usage: profile_test.py <build dir>

Starts from an empty data folder. With ZELVOR_E2E_SCREENSHOTS set to a folder, a screenshot of
each step goes there as e2e_profile_*.png.
"""
import glob
import os
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Input, Runner, app_of, find_all, press, run_tests, screenshot,  # noqa: E402
                         type_into, wait_for, wait_gone, wait_node)

WELCOME = "Willkommen bei Zelvor Vote, dem Werkzeug für vertrauenswürdige elektronische Abstimmungen!"
NAME = "Anna Maier"
PASSWORD = "Gut geheim 1!"
EXPORT_ENTRY = "Benutzerprofil exportieren"
DELETE_ENTRY = "Benutzerprofil löschen"
LOCK_ENTRY = "Anwendung sperren"


def stored_texts(data_dir):
    """The text values of the profile store, key by key as the last frame left them (a plain
    reading of the store's frame format; the profile store is not encrypted)."""
    paths = glob.glob(os.path.join(data_dir, "**", "walletsbox.zdb"), recursive=True)
    if len(paths) != 1:
        raise AssertionError("profile store not found once: %r" % paths)
    with open(paths[0], "rb") as f:
        data = f.read()
    values, pos = {}, 0
    while pos + 8 <= len(data):
        (length,) = struct.unpack_from("<I", data, pos)
        frame = data[pos:pos + length - 4]
        pos += length
        if frame[4] != 1:  # integer keys are not used
            continue
        n = frame[5]
        key = frame[6:6 + n].decode()
        value = frame[6 + n:]
        if not value:
            values.pop(key, None)  # deletion
        elif value[0] == 4:
            (size,) = struct.unpack_from("<I", value, 1)
            values[key] = value[5:5 + size]
    return values


class ProfileTest(unittest.TestCase):
    def setUp(self):
        self.input = Input()
        self.t0 = time.monotonic()

    def step(self, name):
        if os.environ.get("ZELVOR_E2E_TIMING"):
            print("%6.2f %s" % (time.monotonic() - self.t0, name), file=sys.stderr)
        screenshot(name)

    def open_menu(self, app, mouse=False):
        """Opens the home page's menu through its button's accessible action, as assistive tools
        do, or with a real mouse click."""
        button = wait_node(app, "push button", "Menü")
        if mouse:
            self.input.click(button)
        else:
            press(button)
        return wait_node(app, "menu item", LOCK_ENTRY)

    def menu_entry(self, app, name):
        self.open_menu(app)
        return wait_node(app, "menu item", name)

    def close_menu(self, app):
        self.input.key("Escape")
        wait_gone(app, "menu item", LOCK_ENTRY)

    def assert_welcome(self, app):
        wait_node(app, "label", WELCOME)
        for button in ("erstellen", "importieren"):
            wait_node(app, "push button", button)
        self.open_menu(app, mouse=True)
        for entry in (EXPORT_ENTRY, DELETE_ENTRY):
            self.assertFalse(wait_node(app, "menu item", entry).sensitive, entry)
        self.close_menu(app)

    def assert_unlocked_home(self, app):
        wait_node(app, "label", "Meine Veranstaltungen")
        wait_node(app, "text", "Teilnahmecode")
        self.open_menu(app)
        for entry in (EXPORT_ENTRY, DELETE_ENTRY):
            self.assertTrue(wait_node(app, "menu item", entry).sensitive, entry)
        self.close_menu(app)

    def create(self, app):
        press(wait_node(app, "push button", "erstellen"))
        name = wait_node(app, "text", "Name")
        pwd = wait_node(app, "password text", "Passwort")
        repeat = wait_node(app, "password text", "Passwort wiederholen")
        finish = wait_node(app, "push button", "Fertigstellen")
        self.step("profile_create_empty")
        # (name, password, repeated password, button enabled)
        cases = [("", "", "", False), ("A", "x", "x", False), ("An", "", "", True),
                 (NAME, PASSWORD, "Gut geheim 2!", False), (NAME, PASSWORD, PASSWORD, True)]
        for n, p, r, enabled in cases:
            with self.subTest(name=n, password_matches=p == r):
                type_into(name, n)
                type_into(pwd, p)
                type_into(repeat, r)
                wait_for(lambda: finish.sensitive == enabled, what="Fertigstellen enabled=%s" % enabled)
        self.step("profile_create_filled")
        press(finish)
        understood = wait_node(app, "push button", "Verstanden")
        wait_node(app, "label", "Benutzerprofil eingerichtet")
        self.step("profile_created")
        press(understood)

    def test_create_lock_unlock_export_delete(self):
        with Runner() as r:
            app = app_of(r.proc.pid)
            self.assert_welcome(app)
            self.step("profile_welcome")

            self.create(app)
            self.assert_unlocked_home(app)
            self.step("profile_home_unlocked")
            [profile_id] = stored_texts(r.data_dir).keys()

            press(self.menu_entry(app, LOCK_ENTRY))
            weiter = wait_node(app, "push button", "Weiter")
            wait_gone(app, "label", "Meine Veranstaltungen")
            self.step("profile_home_locked")

            press(weiter)
            wait_node(app, "label", "Passwort eingeben (%s)" % NAME)
            pwd = wait_node(app, "password text", "Passwort")
            type_into(pwd, "Gut geheim 2!")
            press(wait_node(app, "push button", "Weiter"))
            wait_node(app, "label", "Passwort falsch")
            self.step("profile_unlock_wrong_password")
            type_into(pwd, PASSWORD)
            press(wait_node(app, "push button", "Weiter"))
            self.assert_unlocked_home(app)

            stored = stored_texts(r.data_dir)[profile_id]
            target = os.path.join(r.tmp, "export", "Anna.txt")
            os.makedirs(os.path.dirname(target))
            press(self.menu_entry(app, EXPORT_ENTRY))
            chooser = wait_node(app, "file chooser", "Datei speichern")
            # the name field, holding the suggested file name
            name_field = wait_for(lambda: next(
                (n for n in find_all(chooser, "text") if n.showing and n.text.startswith("Zelvor-")), None),
                what="the chooser's name field")
            self.assertRegex(name_field.text, r"^Zelvor-Anna.Maier-\d\d-\d\d-\d\d-\d{4}\.txt$")
            type_into(name_field, target)
            self.step("profile_export_dialog")
            press(wait_node(chooser, "push button", "Speichern"))
            wait_node(app, "label", "Die Datei wurde gespeichert in: " + target)
            self.step("profile_exported")
            with open(target, "rb") as f:
                self.assertEqual(f.read(), stored)

            press(self.menu_entry(app, DELETE_ENTRY))
            question = wait_node(app, "alert", "Schlüsselbund '%s' löschen?" % NAME)
            self.step("profile_delete_dialog")
            press(wait_node(question, "push button", "Löschen"))
            self.assert_welcome(app)
            self.step("profile_deleted")
            self.assertNotIn(profile_id, stored_texts(r.data_dir))
            wait_gone(app, "push button", "Weiter")

            # The deletion is on disk at once: it holds after an abrupt end and a new start.
            r.proc.kill()
            r.proc.wait()
            with Runner(home=r.home) as again:
                self.assert_welcome(app_of(again.proc.pid))


if __name__ == "__main__":
    run_tests()
