#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end checks of deep links through the accessibility tree (dogtail over AT-SPI), against
an installed bundle under Xvfb (tests/run-gui.sh): `zelvor_runner 'zelvor-vote://join?c=...'`
hands the link to a running client, whose home fills its short-code field with it, and ends
without a window; with no client running it starts one that shows the link.

Usage: links_test.py <build dir>

Each case starts from an empty data folder. With ZELVOR_E2E_SCREENSHOTS set to a folder,
screenshots go there as e2e_links_*.png.
"""
import os
import stat
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (TIMEOUT, Runner, app_of, create_profile, run_tests, screenshot,  # noqa: E402
                         wait_for, wait_node)

LOT_CODE = "ABC"
SHORT_CODE = LOT_CODE + "@server/event"
LINK = "zelvor-vote://join?c=" + SHORT_CODE
FIELD = "Teilnahmecode"
# Without the test aid that records the entry arguments: the link carries a lot code.
NO_ARGUMENT_DUMP = {"ZELVOR_ENTRY_ARGUMENTS_FILE": ""}


class LinksTest(unittest.TestCase):
    def assert_hand_over_file_emptied(self, data_dir):
        path = os.path.join(data_dir, "uniLink")
        wait_for(lambda: os.path.getsize(path) == 0, what="the hand-over file emptied")
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)

    def assert_no_lot_code_in(self, output):
        self.assertNotIn(LOT_CODE + "@", output)
        self.assertNotIn(LINK, output)

    def test_a_link_reaches_the_running_client_and_the_runner_ends_without_a_window(self):
        with Runner() as client:
            app = app_of(client.proc.pid)
            create_profile(app)
            field = wait_node(app, "text", FIELD)
            self.assertEqual(field.text, "")

            second = Runner(args=[LINK], home=client.home, env=NO_ARGUMENT_DUMP)
            try:
                try:
                    status = second.proc.wait(timeout=TIMEOUT)
                except subprocess.TimeoutExpired:
                    self.fail("the runner with the link is still running:\n" + second.output())
                self.assertEqual(status, 0, second.output())
                self.assert_no_lot_code_in(second.output())
            finally:
                second.close()

            wait_for(lambda: field.text == SHORT_CODE, what="the link in the short-code field")
            screenshot("links_running_client")
            self.assert_hand_over_file_emptied(client.data_dir)
            # Filled in, not submitted: the home is still there with its field.
            self.assertTrue(wait_node(app, "text", FIELD).showing)
            self.assertIsNone(client.proc.poll())

            # A second link replaces the first.
            third = Runner(args=["zelvor-vote://join?c=srv%2Fmv-2025"], home=client.home, env=NO_ARGUMENT_DUMP)
            try:
                self.assertEqual(third.proc.wait(timeout=TIMEOUT), 0, third.output())
            finally:
                third.close()
            wait_for(lambda: field.text == "srv/mv-2025", what="the second link in the field")
            self.assert_no_lot_code_in(client.output())

    def test_a_link_without_a_running_client_starts_one_that_shows_it(self):
        with Runner(args=[LINK], env=NO_ARGUMENT_DUMP) as client:
            app = app_of(client.proc.pid)
            # The link was taken at start-up; the field shows once a profile is unlocked.
            self.assert_hand_over_file_emptied(client.data_dir)
            create_profile(app)
            field = wait_node(app, "text", FIELD)
            wait_for(lambda: field.text == SHORT_CODE, what="the link in the short-code field")
            screenshot("links_started_client")
            self.assertIsNone(client.proc.poll())
            self.assert_no_lot_code_in(client.output())


if __name__ == "__main__":
    run_tests()
