#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end checks of the home screen through the accessibility tree (dogtail over AT-SPI),
against an installed bundle under Xvfb (tests/run-gui.sh).

Usage: home_test.py <build dir>

Each case starts from an empty data folder. With ZELVOR_E2E_SCREENSHOTS set to a folder,
screenshots of the screens go there as e2e_*.png (CTest sets it to <build dir>/tests/screenshots).
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import TIMEOUT, Runner, app_of, press, run_tests, screenshot, wait_node  # noqa: E402

WELCOME = "Willkommen bei Zelvor Vote, dem Werkzeug für vertrauenswürdige elektronische Abstimmungen!"
SECOND_INSTANCE = "Die App kann nicht ernet gestartet werden, solange eine Instanz der App geöffnet ist."


class HomeTest(unittest.TestCase):
    def test_fresh_start_shows_the_welcome_with_create_and_import(self):
        with Runner() as r:
            app = app_of(r.proc.pid)
            wait_node(app, "label", WELCOME)
            for button in ("erstellen", "importieren"):
                wait_node(app, "push button", button)
            self.assertTrue(os.path.exists(os.path.join(r.data_dir, "app.lock")))
            self.assertTrue(wait_node(app, "push button", "Menü").sensitive)
            screenshot("home_welcome")

    def test_a_second_instance_shows_the_store_error_and_leaves_the_first_ones_lock(self):
        with Runner() as first:
            app = app_of(first.proc.pid)
            wait_node(app, "label", WELCOME)
            lock = os.path.join(first.data_dir, "app.lock")
            before = os.stat(lock)
            second = Runner(home=first.home)
            try:
                other = app_of(second.proc.pid)
                wait_node(other, "label", SECOND_INSTANCE)
                screenshot("second_instance")
                after = os.stat(lock)
                # the second instance wrote no lock file of its own over the first one's
                self.assertEqual((before.st_ino, before.st_mtime_ns), (after.st_ino, after.st_mtime_ns))
                press(wait_node(other, "push button", "App schliessen"))
                try:
                    status = second.proc.wait(timeout=TIMEOUT)
                except subprocess.TimeoutExpired:
                    self.fail("second instance still running:\n" + second.output())
                self.assertEqual(status, 0, second.output())
            finally:
                second.close()
            self.assertTrue(os.path.exists(lock))
            self.assertIsNone(first.proc.poll())


if __name__ == "__main__":
    run_tests()
