#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end run of the ballot through the accessibility tree (dogtail over AT-SPI) and real key
presses (XTEST), against an installed bundle and a sandbox of the test's own, under Xvfb
(tests/run-gui.sh): a vote in every open voting of the association's extraordinary meeting (one
ballot filled with the keyboard alone), a voting the operator closes and its results, the results
of the meeting's ended votings, and the simplified display on a ballot and on results.

Usage: voting_test.py <build dir>

Starts from an empty data folder. With ZELVOR_E2E_SCREENSHOTS set, screenshots go there as
e2e_voting_*.png; with ZELVOR_E2E_TIMING set, each step's time goes to standard error.
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Input, Runner, Sandbox, app_of, create_profile, find_all,  # noqa: E402
                         focus_dialog_window, focused_node, key_chord, move_focus, open_server_list,
                         press, run_tests, screenshot, type_into, wait_for, wait_gone, wait_node)

GROUP_BOX = "Bitte wähle eine Gruppe aus"
GROUP = "TSV Birkenau 1898 e.V."
EVENT_ID = "amv-2025"
EVENT = "Außerordentliche Mitgliederversammlung 2025"
ACTIVE_HEADLINE = "Aktive Abstimmungen"
PAST_HEADLINE = "Beendete Abstimmungen"
SEND = "Stimmzettel absenden"
SIMPLIFIED = "Vereinfachte Darstellung (schneller)"

# The open votings (sandbox/demo_data.cpp, amv25-*).
HALLENBAU = "Finanzierung des Hallenneubaus"  # consensus-10, a comment for 9 or 10
HALLENBAU_ID = "amv25-hallenbau"
KREDIT, UMLAGE, FOERDERUNG = "Kredit über 20 Jahre", "Sonderumlage der Mitglieder", "Förderprogramm abwarten"
EHRENRAT = "Wahl des Ehrenrats (drei Stimmen)"  # multiple-choice-3, a comment for every option
CANDIDATES = ["Gerda Vollmer", "Ahmet Kaya", "Rita Scholz", "Bernd Lang"]
FARBEN = "Neue Vereinsfarben"  # single-choice, options only with the details
COLOURS = ["Grün-Weiß wie bisher", "Blau-Weiß", "Grün-Gold"]
RANKING = "Rangfolge der Bauvorhaben"  # "ranking": a type the client does not know
RANKING_OPTIONS = ["Flutlichtanlage", "Tribüne", "Küche im Vereinsheim"]

# The ended votings of the first evening: ballots, empty ballots, and for a consensus voting one
# option's mean resistance as the results write it (abstentions do not count).
ENDED = [
    # (screenshot name, title, ballots, invalid, (mean, option) or None)
    ("protokoll", "Genehmigung des Protokolls", 12, 0, None),
    ("versammlungsleitung", "Wahl der Versammlungsleitung", 10, 1, None),
    ("beisitz", "Wahl der Beisitzer (zwei Stimmen)", 7, 0, None),
    ("trainingszeiten", "Trainingszeiten während der Bauzeit", 5, 0, ("0,6", "Ausweichen in die Schulturnhalle")),
    ("jahresbeitrag", "Jahresbeitrag während der Bauzeit", 5, 0, ("1,6", "Beitrag unverändert")),
    ("rasenplatz", "Nutzung des Rasenplatzes", 4, 0, ("8,5", "Öffentlich an Wochenenden")),
]


def resistance(value, option):
    return "Widerstand %d \u2013 %s" % (value, option)


def mean_marker(mean, option):
    return "Durchschnittlicher Widerstand %s \u2013 %s" % (mean, option)


def comment_field(option):
    return "Kommentar \u2013 " + option


def wait_absent(app, role, name):
    """Waits until no node of that role and name is left, in view or scrolled away."""
    wait_for(lambda: not find_all(app, role, name), what="%s %r to go" % (role, name))


def wait_replaced(app, role, name, old):
    """Waits until the node of that role and name is a new one (its widget built anew)."""
    def new():
        found = find_all(app, role, name)
        return found[0] if len(found) == 1 and found[0] != old else None
    return wait_for(new, what="%s %r built anew" % (role, name))


class VotingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.close()

    def setUp(self):
        self.t0 = time.monotonic()

    def step(self, name):
        if os.environ.get("ZELVOR_E2E_TIMING"):
            print("%6.2f %s" % (time.monotonic() - self.t0, name), file=sys.stderr)
        screenshot("voting_" + name)

    # --- getting there ------------------------------------------------------------------------

    def choose_group(self, app, name):
        box = wait_node(app, "combo box", GROUP_BOX)

        def entry():
            for n in find_all(box, "menu item", name):
                return n
            return None
        press(wait_for(entry, what="the group %r in the drop-down" % name))
        wait_for(lambda: box.description == name, what="the group %r chosen" % name)

    def enter_event(self, app, keys, code):
        """Profile, sandbox, group, the meeting's lot code: on the meeting's voting list."""
        create_profile(app)
        main, _ = open_server_list(app)
        press(main)
        press(wait_node(app, "push button", "Ohne Identitätsprüfung fortfahren"))
        press(wait_node(app, "push button", "stöbern"))
        self.choose_group(app, GROUP)
        press(wait_node(app, "push button", EVENT))
        field = wait_node(app, "text", "Teilnahmecode")
        field.grabFocus()
        wait_for(lambda: field.focused, what="the lot-code field focused")
        typed = [ch for ch in code if ch != "-"]
        for i, ch in enumerate(typed):
            keys.text(ch)
            # The mask puts the cursor behind an inserted separator a moment after the text;
            # the next key waits for it.
            wait_for(lambda: field.text.replace("-", "") == "".join(typed[:i + 1]) and
                     field.queryText().caretOffset == len(field.text),
                     what="%d characters in the lot-code field, the cursor at the end" % (i + 1))
        anmelden = wait_node(app, "push button", "Anmelden")
        wait_for(lambda: anmelden.sensitive, what="Anmelden enabled")
        press(anmelden)
        wait_node(app, "label", ACTIVE_HEADLINE, timeout=60)

    # --- the voting list ----------------------------------------------------------------------

    def open_voting(self, app, title):
        # Items further down the list lie outside its scrolled part: not "showing".
        wait_node(app, "label", ACTIVE_HEADLINE)
        press(wait_node(app, "push button", title, showing=False))

    def back_to_list(self, app):
        press(wait_node(app, "push button", "Zurück"))
        wait_node(app, "label", ACTIVE_HEADLINE)

    def wait_voted(self, app, title):
        """Back on the list after a sent ballot: the voting carries the voted mark."""
        wait_node(app, "label", ACTIVE_HEADLINE, timeout=60)

        def marked():
            for n in find_all(app, "push button", title):
                try:
                    if n.description.startswith("abgestimmt"):
                        return n
                except Exception:  # the list was rebuilt while we looked
                    pass
            return None
        return wait_for(marked, timeout=60, what="the voted mark of %r" % title)

    def in_past_section(self, app, title):
        """The list item of that title under the headline of the ended votings, or None."""
        for n in find_all(app, "push button", title):
            try:
                if any(c.name == PAST_HEADLINE for c in n.parent.children):
                    return n
            except Exception:
                pass
        return None

    # --- the simplified display ---------------------------------------------------------------

    def set_simplified(self, app, on):
        """Ticks or unticks the simplified display in the page's menu."""
        press(wait_node(app, "push button", "Menü"))
        item = wait_node(app, "check menu item", SIMPLIFIED)
        self.assertEqual(item.checked, not on, "the simplified display before the change")
        press(item)
        wait_gone(app, "check menu item", SIMPLIFIED)

    # --- the ballots --------------------------------------------------------------------------

    def vote_ranking(self, app):
        """A voting of a type the client does not know shows its options but takes no ballot."""
        self.open_voting(app, RANKING)
        for option in RANKING_OPTIONS:
            wait_node(app, "label", option, showing=False)
        # The page is built; its send button stays hidden.
        wait_for(lambda: not [n for n in find_all(app, "push button", SEND) if n.visible],
                 what="no send button on a ballot of an unknown type")
        for option in RANKING_OPTIONS:
            self.assertFalse([n for n in find_all(app, None, option) if n.roleName != "label"],
                             "a vote control for %r" % option)
        self.step("ranking")
        self.back_to_list(app)

    def vote_single_choice(self, app):
        self.open_voting(app, FARBEN)
        send = wait_node(app, "push button", SEND)
        # The options come with the voting's details, each a radio button named by its option.
        radios = [wait_node(app, "radio button", name, showing=False, timeout=60) for name in COLOURS]
        press(radios[1])
        wait_for(lambda: radios[1].checked, what="Blau-Weiß chosen")
        self.assertFalse(radios[0].checked or radios[2].checked, "a second colour chosen")
        self.step("ballot_vereinsfarben")
        press(send)
        self.wait_voted(app, FARBEN)

    def vote_multiple_choice(self, app):
        self.open_voting(app, EHRENRAT)
        send = wait_node(app, "push button", SEND)
        boxes = [wait_node(app, "check box", name, showing=False) for name in CANDIDATES]
        for box in boxes[:3]:
            press(box)
            wait_for(lambda: box.checked, what="%r chosen" % box.name)
        # A fourth vote is one too many: a message says so and the box stays empty.
        press(boxes[3])
        press(wait_node(app, "push button", "ok"))
        wait_gone(app, "push button", "ok")
        self.assertFalse(boxes[3].checked, "a fourth candidate chosen")
        # Every option asks for a comment: its field is open from the start.
        for name in CANDIDATES:
            type_into(wait_node(app, "text", comment_field(name), showing=False), "Kennt den Verein")
        self.step("ballot_ehrenrat")
        press(send)
        self.wait_voted(app, EHRENRAT)

    def vote_consensus_with_keys(self, app, keys):
        """The consensus ballot filled with the keyboard alone: Tab into the rows, arrows along a
        row, Space or Enter to choose, comments typed, Tab to the send button, Enter, and the
        question about the incomplete ballot answered with the keys too."""
        self.open_voting(app, HALLENBAU)
        wait_node(app, "push button", SEND)
        wait_node(app, "radio button", resistance(0, FOERDERUNG), showing=False)

        def tab():
            keys.key("Tab")

        def right():
            keys.key("Right")

        def out_of_text():
            # In a multi-line field Tab is text; Control+Tab leaves it, Tab goes on from there.
            step = tab if focused_node(app).roleName != "text" else (
                lambda: key_chord(keys, "Control_L", "Tab"))
            step()

        def named(name):
            return lambda n: n.name == name

        move_focus(app, tab, named(resistance(0, KREDIT)), what="the first row")
        for value in range(1, 10):
            move_focus(app, right, named(resistance(value, KREDIT)), limit=1, what=resistance(value, KREDIT))
        nine = focused_node(app)
        keys.key("space")
        wait_for(lambda: nine.checked, what="9 chosen for %r" % KREDIT)
        # A 9 must be explained: the option's comment field opens and is next in the Tab order.
        field = move_focus(app, tab, named(comment_field(KREDIT)), what="the comment field")
        keys.text("Zu hohe Zinslast.")
        wait_for(lambda: field.text == "Zu hohe Zinslast.", what="the comment typed")

        move_focus(app, out_of_text, named(resistance(0, UMLAGE)), what="the second row")
        for value in (1, 2):
            move_focus(app, right, named(resistance(value, UMLAGE)), limit=1, what=resistance(value, UMLAGE))
        two = focused_node(app)
        keys.key("Return")
        wait_for(lambda: two.checked, what="2 chosen for %r" % UMLAGE)
        # A comment nobody asks for: its box opens from its button, and the typing goes on there.
        move_focus(app, tab, named("Kommentar verfassen"), what="the second option's comment button")
        keys.key("space")
        field = wait_for(lambda: (lambda n: n if n is not None and n.name == comment_field(UMLAGE) else None)(
            focused_node(app)), what="the second option's comment field focused")
        keys.text("Nur mit Staffelung.")
        wait_for(lambda: field.text == "Nur mit Staffelung.", what="the second comment typed")
        # The third option stays without a vote.
        move_focus(app, out_of_text, named(SEND), what="the send button")
        self.step("ballot_hallenbau")
        keys.key("Return")

        # The ballot is incomplete: the question, answered "JA" from the keyboard.
        wait_node(app, "push button", "JA")
        wait_for(lambda: focus_dialog_window(keys), what="the question's window")
        move_focus(app, tab, named("JA"), what="JA in the question")
        keys.key("Return")
        self.wait_voted(app, HALLENBAU)

    def simplified_ballot(self, app):
        """Opened again, the ballot shows the kept votes; the simplified display leaves out the
        row of eleven and brings it back when turned off."""
        self.open_voting(app, HALLENBAU)
        nine = wait_node(app, "radio button", resistance(9, KREDIT), showing=False)
        wait_for(lambda: nine.checked, what="the kept 9")
        self.assertEqual(wait_node(app, "text", comment_field(KREDIT), showing=False).text, "Zu hohe Zinslast.")
        self.assertEqual(wait_node(app, "text", comment_field(UMLAGE), showing=False).text, "Nur mit Staffelung.")
        self.set_simplified(app, True)
        for option in (KREDIT, UMLAGE, FOERDERUNG):
            wait_absent(app, "radio button", resistance(3, option))
        # The comment stays; the ballot can still be sent.
        wait_node(app, "text", comment_field(KREDIT), showing=False)
        wait_node(app, "push button", SEND)
        self.step("ballot_simplified")
        self.set_simplified(app, False)
        nine = wait_node(app, "radio button", resistance(9, KREDIT), showing=False)
        wait_for(lambda: nine.checked, what="the kept 9 in the row again")
        wait_node(app, "radio button", resistance(3, UMLAGE), showing=False)
        self.back_to_list(app)

    # --- results ------------------------------------------------------------------------------

    def closed_results(self, app):
        """The operator closes the consensus voting; refreshed, it is among the ended ones and
        its results count the one ballot."""
        self.sandbox.admin("close", "--voting", HALLENBAU_ID)
        press(wait_node(app, "push button", "Aktualisieren"))
        item = wait_for(lambda: self.in_past_section(app, HALLENBAU), what="the closed voting among the ended")
        press(item)
        wait_node(app, "label", "Abgegebene Stimmzettel: 1")
        wait_node(app, "label", "Ungültige Stimmzettel: 0")
        markers = [mean_marker("9,0", KREDIT), mean_marker("2,0", UMLAGE),
                   # No vote on the option: no mean.
                   mean_marker("\u2013", FOERDERUNG)]
        for name in markers:
            wait_node(app, "image", name, showing=False)
        self.step("results_hallenbau")

        # The simplified display draws the results anew (flat markers), and again when it is off.
        before = wait_node(app, "image", markers[0], showing=False)
        self.set_simplified(app, True)
        after = wait_replaced(app, "image", markers[0], before)
        wait_node(app, "label", "Abgegebene Stimmzettel: 1")
        self.step("results_simplified")
        self.set_simplified(app, False)
        wait_replaced(app, "image", markers[0], after)
        self.back_to_list(app)

    def ended_results(self, app):
        for shot, title, ballots, invalid, marker in ENDED:
            item = wait_for(lambda: self.in_past_section(app, title), what="%r among the ended" % title)
            press(item)
            wait_node(app, "label", "Abgegebene Stimmzettel: %d" % ballots)
            wait_node(app, "label", "Ungültige Stimmzettel: %d" % invalid)
            if marker:
                wait_node(app, "image", mean_marker(*marker), showing=False)
            self.step("results_" + shot)
            self.back_to_list(app)

    def test_vote_in_every_open_voting_and_see_results(self):
        code = self.sandbox.admin("issue-lot-codes", "--event", EVENT_ID, "--count", "1").split()[0]
        with Runner(env=self.sandbox.client_env()) as r:
            app = app_of(r.proc.pid)
            keys = Input()
            try:
                self.enter_event(app, keys, code)
                self.step("list")
                self.vote_ranking(app)
                self.vote_single_choice(app)
                self.vote_multiple_choice(app)
                self.vote_consensus_with_keys(app, keys)
                self.step("voted")
                self.simplified_ballot(app)
                self.closed_results(app)
                self.ended_results(app)
            except Exception:
                screenshot("voting_failure")
                raise
            # Nothing of the lot code in the log (and no failure message that would show it).
            log = r.output()
            self.assertFalse(code in log or code.replace("-", "") in log, "the lot code in the log")


if __name__ == "__main__":
    run_tests()
