#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end check of browsing a server's events and redeeming a lot code, through the
accessibility tree (dogtail over AT-SPI) and real key presses (XTEST), against an installed
bundle and a sandbox of the test's own, under Xvfb (tests/run-gui.sh).

Usage: events_test.py <build dir>

With ZELVOR_E2E_SCREENSHOTS set, screenshots go there as e2e_*.png.
"""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Input, Runner, Sandbox, app_of, create_profile, find_all,  # noqa: E402
                         open_server_list, press, run_tests, screenshot, wait_for, wait_gone,
                         wait_node)

GROUP_BOX = "Bitte wähle eine Gruppe aus"
GROUP = "TSV Birkenau 1898 e.V."
EVENT_ID = "mv-2025"
EVENT = "Ordentliche Mitgliederversammlung 2025"
DISCHARGE = "Entlastung des Vorstands für 2024"
NO_EVENTS = "In dieser Gruppe finden zur Zeit keine Veranstaltung statt."


class EventsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.close()

    def choose_group(self, app, name):
        box = wait_node(app, "combo box", GROUP_BOX)

        def entry():
            for n in find_all(box, "menu item", name):
                return n
            return None
        press(wait_for(entry, what="the group %r in the drop-down" % name))
        wait_for(lambda: box.description == name, what="the group %r chosen" % name)

    def test_browse_to_the_meeting_and_redeem_a_lot_code(self):
        code = self.sandbox.admin("issue-lot-codes", "--event", EVENT_ID, "--count", "1").split()[0]
        with Runner(env=self.sandbox.client_env()) as r:
            app = app_of(r.proc.pid)
            keys = Input()
            create_profile(app)
            main, _ = open_server_list(app)
            press(main)
            # Connected without an identity check: lot codes need none.
            press(wait_node(app, "push button", "Ohne Identitätsprüfung fortfahren"))
            press(wait_node(app, "push button", "stöbern"))

            # First time on this server: no group, no events.
            wait_node(app, "label", NO_EVENTS)
            screenshot("events_no_group")
            self.choose_group(app, GROUP)
            tile = wait_node(app, "push button", EVENT)
            screenshot("events_list")
            press(tile)

            field = wait_node(app, "text", "Teilnahmecode")
            anmelden = wait_node(app, "push button", "Anmelden")
            self.assertFalse(anmelden.sensitive)
            field.grabFocus()
            wait_for(lambda: field.focused, what="the lot-code field focused")
            # Key by key; the field's mask puts in the separators.
            typed = [ch for ch in code if ch != "-"]
            for i, ch in enumerate(typed):
                keys.text(ch)
                wait_for(lambda: field.text.replace("-", "") == "".join(typed[:i + 1]),
                         what="%d characters in the field" % (i + 1))
                if i < len(typed) - 1:
                    self.assertFalse(anmelden.sensitive, "Anmelden before the last check digit (%d)" % i)
            self.assertEqual(field.text, code)
            wait_for(lambda: anmelden.sensitive, what="Anmelden enabled by the check digit")
            screenshot("events_lot_code")
            press(anmelden)

            # The event's votings open; back from them the lot page is gone and the event has a
            # usable account.
            wait_node(app, "label", "Aktive Abstimmungen", timeout=60)
            screenshot("events_votings")

            # A ballot: "Ja" on every option of the discharge, sent, marked as voted.
            press(wait_node(app, "push button", DISCHARGE))
            send = wait_node(app, "push button", "Stimmzettel absenden")
            yes = wait_for(lambda: [n for n in find_all(app, "radio button", "Ja") if n.showing],
                           what="the Ja buttons of the ballot")
            for button in yes:
                press(button)
            wait_for(lambda: all(b.checked for b in yes), what="every Ja chosen")
            screenshot("events_ballot")
            press(send)
            item = wait_node(app, "push button", DISCHARGE, timeout=60)
            wait_for(lambda: "abgestimmt" in item.description, what="the voted mark")
            screenshot("events_voted")
            press(wait_node(app, "push button", "Zurück"))
            wait_gone(app, "push button", "Anmelden")
            tile = wait_node(app, "push button", EVENT)
            # The tile tells screen readers its counts: "neu: …" only with a usable account.
            wait_for(lambda: tile.description.startswith("neu: "), what="the new-votings count of the usable account")
            screenshot("events_redeemed")

            # Home and back: the group is preselected and its events are there at once.
            press(wait_node(app, "push button", "Zurück"))
            press(wait_node(app, "push button", "stöbern"))
            box = wait_node(app, "combo box", GROUP_BOX)
            wait_for(lambda: box.description == GROUP, what="the remembered group preselected")
            wait_node(app, "push button", EVENT)

            # The lot code is a secret: in no log line and nowhere in the data folder in the clear.
            self.assertNotIn(code, r.output())
            self.assertNotIn("".join(typed), r.output())
            for root, _, files in os.walk(r.data_dir):
                for name in files:
                    with open(os.path.join(root, name), "rb") as f:
                        self.assertNotIn(code.encode(), f.read(), name)

    def test_a_short_code_typed_on_the_home_leads_straight_to_the_votings(self):
        info = self.sandbox.admin("demo-info")
        short = re.search(r"Kurzcode \(Teilnahmecode@Server/Veranstaltung\): (\S+@sandbox/\S+)", info).group(1)
        lot = short.split("@")[0]
        with Runner(env=self.sandbox.client_env()) as r:
            app = app_of(r.proc.pid)
            keys = Input()
            create_profile(app)
            field = wait_node(app, "text", "Teilnahmecode")
            field.grabFocus()
            wait_for(lambda: field.focused, what="the short-code field focused")
            keys.text(short)
            wait_for(lambda: field.text == short, what="the short code typed")
            screenshot("short_code_typed")
            press(wait_node(app, "push button", "weiter"))
            # Redeemed on the way: the event's votings, with the open ones to vote in.
            wait_node(app, "push button", DISCHARGE, timeout=60)
            screenshot("short_code_votings")
            press(wait_node(app, "push button", "Zurück"))
            # Home again: the field is empty and the event is the participant's own now.
            field = wait_node(app, "text", "Teilnahmecode")
            wait_for(lambda: field.text == "", what="the field cleared")
            wait_for(lambda: find_all(app, None, EVENT), what="the event among the own events")
            self.assertNotIn(lot, r.output())

            # An address that is no host: said in the message bar, the field keeps the text.
            bad = "x@evil.example.org:99999/tsv/amv"
            field.grabFocus()
            wait_for(lambda: field.focused, what="the short-code field focused")
            keys.text(bad)
            wait_for(lambda: field.text == bad, what="the bad code typed")
            press(wait_node(app, "push button", "weiter"))
            wait_for(lambda: find_all(app, None, "Invalid Shortcode") or
                     [n for n in find_all(app, "label") if "Invalid Shortcode" in (n.name or "")],
                     what="the message bar")
            self.assertEqual(field.text, bad)
            screenshot("short_code_invalid")


if __name__ == "__main__":
    run_tests()
