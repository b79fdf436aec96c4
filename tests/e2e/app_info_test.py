#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End to end: the update feed of a running sandbox reaches the home's menu (its red dot, told to
a screen reader by the button's description) and "App Info"; a hostile feed shows "Unknown"; the
About page opens its documents and the licence list. Installed bundle under Xvfb
(tests/run-gui.sh), accessibility tree through dogtail.

Usage: app_info_test.py <build dir>
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Runner, Sandbox, app_of, press, run_tests, screenshot, wait_for,  # noqa: E402
                         wait_node)

NEW_VERSION = "Neue Version verfügbar"
UPDATE_ENTRY = "Versionsinformationen & Updates"


def next_patch(version):
    major, minor, patch = version.split(".")
    return "%s.%s.%d" % (major, minor, int(patch) + 1)


class AppInfoTest(unittest.TestCase):
    def test_a_newer_version_shows_the_dot_and_app_info_then_a_hostile_feed_shows_unknown(self):
        with Sandbox() as sandbox:
            sandbox.admin("update-feed", "--mode", "newer")
            with Runner(env=sandbox.client_env()) as r:
                app = app_of(r.proc.pid)
                menu = wait_node(app, "push button", "Menü")
                wait_for(lambda: menu.description == NEW_VERSION, what="the red dot's description")
                screenshot("home_new_version")
                press(menu)
                entry = wait_node(app, "menu item", UPDATE_ENTRY)
                self.assertEqual(entry.description, NEW_VERSION)
                press(entry)

                def shown(title):
                    for node in app.findChildren(lambda n: n.roleName == "label" and
                                                 n.name.startswith(title + ": ") and n.showing):
                        return node.name[len(title) + 2:]
                    return None

                wait_for(lambda: shown("Available App Rev") not in (None, "Unknown"), what="the feed read")
                rev = shown("Available App Rev")
                self.assertEqual(rev, next_patch(shown("Installed App Rev")))
                self.assertEqual(shown("Available App URL"),
                                 sandbox.url + "/downloads/linux/zelvor-vote_%s_amd64.deb" % rev)
                self.assertEqual(shown("App Directory"), r.data_dir)
                screenshot("app_info")

                sandbox.admin("update-feed", "--mode", "malicious")
                press(wait_node(app, "push button", "Check for updates"))
                wait_for(lambda: shown("Available App Rev") == "Unknown", what="the hostile feed read")
                self.assertEqual(shown("Available App URL"), "Unknown")
                screenshot("app_info_hostile_feed")

    def test_about_opens_a_document_and_the_licence_list(self):
        with Runner() as r:
            app = app_of(r.proc.pid)
            press(wait_node(app, "push button", "Menü"))
            press(wait_node(app, "menu item", "About"))
            wait_node(app, "push button", "View Readme")
            screenshot("about")
            press(wait_node(app, "push button", "View License"))
            wait_node(app, "label", "View License")  # the document page's title
            self.assertIsNone(r.proc.poll())
            screenshot("about_license")
            press(wait_node(app, "push button", "Zurück"))
            press(wait_node(app, "push button", "Open source Licenses"))
            wait_node(app, "label", "Open source Licenses")

            # Entries scrolled out of sight are not "showing"; they are there all the same.
            def gtk_entry():
                for n in app.findChildren(lambda n: n.roleName == "push button" and n.name.startswith("GTK ")):
                    return n
                return None
            entry = wait_for(gtk_entry, what="the GTK entry of the licence list")
            self.assertIn("LGPL", entry.name)
            screenshot("about_licenses")
            press(entry)
            wait_node(app, "label", "GTK")  # the licence text's page
            screenshot("about_license_gtk")


if __name__ == "__main__":
    run_tests()
