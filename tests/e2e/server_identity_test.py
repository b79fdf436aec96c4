#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end checks of connecting to a server and proving an identity, through the
accessibility tree (dogtail over AT-SPI), against an installed bundle and a sandbox of the
test's own, under Xvfb (tests/run-gui.sh).

Usage: server_identity_test.py <build dir>

The identity check runs in the real browser window; the sandbox's login form is filled by the
window's test hook (ZELVOR_BROWSER_TEST_SCRIPT), as accessibility does not reach WebKit's page
content under Xvfb. With ZELVOR_E2E_SCREENSHOTS set, screenshots go there as e2e_*.png.
"""
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (find_all, Runner, Sandbox, app_of, create_profile, open_server_list, press,  # noqa: E402
                         run_tests, screenshot, type_into, wait_for, wait_gone, wait_node)

CREATED = "Identität erstellt"

# Fills and sends the sandbox's login form once per page; other pages are left alone.
LOGIN_SCRIPT = """
(function () {
  var f = document.querySelector('form[action="/keys/login"]');
  if (!f || window.zelvorLoginSent) return;
  window.zelvorLoginSent = true;
  f.querySelector('[name="username"]').value = 'demo';
  f.querySelector('[name="password"]').value = %s;
  f.submit();
})();
"""


class ServerIdentityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()
        info = cls.sandbox.admin("demo-info")
        cls.demo_password = re.search(r'Passwort "([A-Za-z0-9]+)"', info).group(1)
        cls.tmp = tempfile.mkdtemp(prefix="zelvor-e2e-identity-")
        cls.script = os.path.join(cls.tmp, "login.js")
        with open(cls.script, "w") as f:
            f.write(LOGIN_SCRIPT % ("'" + cls.demo_password + "'"))

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.close()

    def runner(self):
        env = self.sandbox.client_env()
        env["ZELVOR_BROWSER_TEST_SCRIPT"] = self.script
        return Runner(env=env)

    def test_identity_check_in_the_browser_window(self):
        with self.runner() as r:
            app = app_of(r.proc.pid)
            create_profile(app)
            main, _ = open_server_list(app)
            screenshot("servers_list")
            press(main)

            press(wait_node(app, "push button", "Identitätsprüfung starten"))
            screenshot("servers_identity_open_window")
            press(wait_node(app, "push button", "Fenster öffnen"))
            # The window logs in (test hook), the key service answers with the credential and
            # the client registers its keys.
            wait_node(app, "label", CREATED, timeout=90)
            screenshot("servers_identity_created")
            press(wait_node(app, "push button", "OK, verstanden"))
            wait_node(app, "label", "Meine Veranstaltungen")
            wait_node(app, "push button", "trennen")
            wait_gone(app, "push button", "verbinden")
            screenshot("servers_home_connected")
            # The lot code deposited for the demo participant is fetched and redeemed: its event is
            # among the participant's own.
            alert = wait_node(app, "alert", "Neue Zugangsschlüssel", timeout=60)
            screenshot("servers_new_keys_alert")
            press(wait_node(alert, "push button", "ok"))
            wait_for(lambda: find_all(app, None, "Urabstimmung Dachsanierung Haus C"),
                     what="the deposited event among the own events")
            screenshot("servers_home_deposited_event")

    def test_the_second_server_without_key_service_leads_straight_home(self):
        with self.runner() as r:
            app = app_of(r.proc.pid)
            create_profile(app)
            _, second = open_server_list(app)
            press(second)
            wait_node(app, "label", "Meine Veranstaltungen")
            wait_node(app, "push button", "trennen")
            wait_gone(app, "push button", "verbinden")

    def test_manual_registration_with_an_issued_id_and_code(self):
        issued = self.sandbox.admin("issue-participant")
        pid = re.search(r"Teilnehmerkennung: (\S+)", issued).group(1)
        code = re.search(r"Verifizierungscode: (\S+)", issued).group(1)
        with self.runner() as r:
            app = app_of(r.proc.pid)
            create_profile(app)
            main, _ = open_server_list(app)
            press(main)
            weiter = wait_node(app, "push button", "weiter")
            self.assertFalse(weiter.sensitive)
            type_into(wait_node(app, "text", "Teilnehmerkennung"), pid)
            type_into(wait_node(app, "text", "Verifizierungscode"), code)
            wait_for(lambda: weiter.sensitive, what="weiter enabled")
            screenshot("servers_manual_filled")
            press(weiter)
            wait_node(app, "label", CREATED)
            press(wait_node(app, "push button", "OK, verstanden"))
            wait_node(app, "push button", "trennen")
            # The code is not kept anywhere in the data folder in the clear.
            for root, _, files in os.walk(r.data_dir):
                for name in files:
                    with open(os.path.join(root, name), "rb") as f:
                        self.assertNotIn(code.encode(), f.read(), name)


if __name__ == "__main__":
    run_tests()
