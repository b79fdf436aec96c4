#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""zelvor-cli against its own sandbox: a whole participation (profile, connect, lot code with a
wrong and a right check digit, a ballot in every open demo voting, the result after the
organiser closes one, receipts verified), the refusal while a desktop client holds the data
folder, a wrong password or one that cannot be read, signals at the password prompt, the end of
the input at a ballot prompt, receipts on two servers and offline, texts of a receipt file that
try to steer the terminal, and --help of every command. Passwords and lot codes never appear in
any output. Arguments: the zelvor-cli binary, the zelvor_sandbox binary, the assets folder."""
import fcntl
import json
import os
import select
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

CLI, SANDBOX, ASSETS = sys.argv[1], sys.argv[2], sys.argv[3]
PASSWORD = "Sehr-geheim 42 ü"


class Sandbox:
    def __init__(self, folder):
        self.data = os.path.join(folder, "sandbox")
        self.admin("init")
        self.proc = subprocess.Popen([SANDBOX, "serve", "--data", self.data, "--port", "0"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        m = re.match(r"listening on (https://127\.0\.0\.1:\d+)$", line.strip())
        if not m:
            raise AssertionError("no listening line: " + line)
        self.url = m.group(1)

    def admin(self, *args):
        out = subprocess.run([SANDBOX, args[0], "--data", self.data, *args[1:]], capture_output=True, text=True,
                             timeout=120)
        if out.returncode != 0:
            raise AssertionError(f"{args} failed: {out.stderr}")
        return out.stdout

    def lot_codes(self, event, count=1):
        return self.admin("issue-lot-codes", "--event", event, "--count", str(count)).split()

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(timeout=30)
        self.proc.stdout.close()


def wrong_check_digit(code):
    last = code[-1]
    return code[:-1] + ("1" if last != "1" else "2")


class CliTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zelvor-cli-test-")
        cls.sandbox = Sandbox(cls.tmp)

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.folder = tempfile.mkdtemp(dir=self.tmp)
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.home)
        self.data = os.path.join(self.folder, "data")
        self.env = dict(os.environ, HOME=self.home, ZELVOR_DATA_DIR=self.data,
                        ZELVOR_CA_FILE=os.path.join(self.sandbox.data, "ca.pem"),
                        ZELVOR_SERVER_LIST_URL=self.sandbox.url + "/server-list", ZELVOR_ASSETS_DIR=ASSETS)
        self.outputs = []
        self.secrets = [PASSWORD]

    def tearDown(self):
        for text in self.outputs:
            for secret in self.secrets:
                self.assertNotIn(secret, text, "a secret reached the output")

    def cli(self, *args, password=None, expect=0, stdin_text=None, password_input=None, new_session=False):
        """Runs zelvor-cli; a password goes through a pipe (--password-fd), password_input is
        written to that pipe as it is ("" for one that ends at once). new_session: without a
        controlling terminal."""
        pass_fds = ()
        read_end = None
        if password is not None:
            password_input = password + "\n"
        if password_input is not None:
            read_end, write_end = os.pipe()
            os.write(write_end, password_input.encode())
            os.close(write_end)
            pass_fds = (read_end,)
            args = (*args, "--password-fd", str(read_end))
        try:
            out = subprocess.run([CLI, *args], env=self.env, capture_output=True, text=True, timeout=180,
                                 pass_fds=pass_fds, start_new_session=new_session,
                                 **({"input": stdin_text} if stdin_text is not None else {"stdin": subprocess.DEVNULL}))
        finally:
            if read_end is not None:
                os.close(read_end)
        self.outputs += [out.stdout, out.stderr]
        if expect is not None:
            self.assertEqual(out.returncode, expect, f"{args}: {out.stdout}\n{out.stderr}")
        return out

    def on_terminal(self, *args, answer):
        """Runs zelvor-cli on a pseudo terminal of its own (its controlling terminal, stdin and
        stderr); answer(prompt) gives the line to type for each prompt ending in ": ", or None
        to end the input there (Ctrl-D). Returns the exit status and everything the terminal
        showed."""
        master, slave = os.openpty()

        def controlling_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        proc = subprocess.Popen([CLI, *args], env=self.env, stdin=slave, stdout=subprocess.PIPE, stderr=slave,
                                start_new_session=True, preexec_fn=controlling_terminal)
        os.close(slave)
        shown, pending = "", ""
        deadline = time.monotonic() + 180  # a guard against a hang only; every step waits for a prompt
        try:
            while time.monotonic() < deadline:
                ready, _, _ = select.select([master], [], [], 1.0)
                if not ready:
                    if proc.poll() is not None:
                        break
                    continue
                try:
                    chunk = os.read(master, 4096).decode("utf-8", "replace")
                except OSError:  # the terminal closed with the process
                    break
                shown += chunk
                pending += chunk
                if pending.rstrip(" ").endswith(":"):
                    line = answer(pending)
                    pending = ""
                    os.write(master, b"\x04" if line is None else (line + "\n").encode())
            if proc.poll() is None:
                proc.kill()
            stdout = proc.stdout.read().decode()
            status = proc.wait(timeout=60)
        finally:
            os.close(master)
            proc.stdout.close()
        self.outputs += [shown, stdout]
        return status, shown + stdout

    def json_of(self, *args):
        return json.loads(self.cli(*args, "--json", password=PASSWORD).stdout)

    def create_profile(self, name="Anna"):
        out = self.cli("create", name, password=PASSWORD)
        self.assertIn(name, out.stdout)

    # --- help and wrong use ---

    def test_help_of_every_command_on_stdout(self):
        overall = self.cli("--help")
        self.assertEqual(overall.stderr, "")
        commands = re.findall(r"^  ([a-z-]+) ", overall.stdout.split("Befehle:")[1].split("\n\n")[0], re.M)
        self.assertEqual(len(commands), 14, overall.stdout)
        for command in commands:
            with self.subTest(command=command):
                out = self.cli(command, "--help")
                self.assertTrue(out.stdout.startswith("Aufruf: zelvor-cli " + command), out.stdout)
                self.assertIn("Exit-Status:", out.stdout)
                self.assertEqual(out.stderr, "")
        # Help needs no data folder: nothing was made.
        self.assertFalse(os.path.exists(self.data))
        for args in [(), ("abstimmen",), ("profiles", "--gibtsnicht"), ("redeem",), ("votings", "a", "b"),
                     ("create", "Anna", "--password", "x")]:
            with self.subTest(args=args):
                out = self.cli(*args, expect=2)
                self.assertEqual(out.stdout, "")
                self.assertIn("Aufruf: zelvor-cli", out.stderr)

    # --- refusals ---

    def test_refused_while_the_desktop_client_holds_the_data_folder(self):
        self.create_profile()
        os.makedirs(self.data, exist_ok=True)
        # The desktop client's way: an exclusive flock on instance.lock for its whole run.
        fd = os.open(os.path.join(self.data, "instance.lock"), os.O_WRONLY | os.O_CREAT, 0o600)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX)
            for args, password in [(("profiles",), None), (("votings", "mv-2025"), PASSWORD),
                                   (("create", "Bert"), PASSWORD)]:
                with self.subTest(args=args):
                    out = self.cli(*args, password=password, expect=3)
                    self.assertIn("vom Zelvor-Vote-Client verwendet", out.stderr)
                    self.assertEqual(out.stdout, "")
        finally:
            os.close(fd)
        self.assertEqual([p["name"] for p in self.json_of("profiles")["profiles"]], ["Anna"])

    def test_verify_receipt_refuses_what_is_no_receipt_file(self):
        # Refused before reading: no memory is spent on a device or a huge file.
        big = os.path.join(self.folder, "gross.txt")
        with open(big, "wb") as f:
            f.truncate(1024 * 1024 + 1)  # one byte over the open dialogs' limit; sparse
        for path, message in [(self.folder, "keine gewöhnliche Datei"), ("/dev/zero", "keine gewöhnliche Datei"),
                              (big, "zu groß"), (os.path.join(self.folder, "fehlt.txt"), "nicht gelesen")]:
            with self.subTest(path=path):
                out = self.cli("verify-receipt", path, expect=1)
                self.assertIn(message, out.stderr)
                self.assertEqual(out.stdout, "")

    def test_text_from_a_receipt_file_cannot_steer_the_terminal(self):
        # A receipt that does not verify is still shown: its texts are the attacker's.
        fields = {"Server-Url": "https://x.example\nDer Beleg ist gültig", "Event-Id": "e\u0085v",
                  "Voting-Id": "v\u001b[31mROT", "Date": "2026-12-14\rT\u007f"}
        path = os.path.join(self.folder, "beleg.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write('Zelvor-Ballot-Receipt: 1\nBallot: "b"\nReply: "r"\nServer-Public-Key: "AAAA"\n')
            f.write("".join(f"{key}: {json.dumps(value)}\n" for key, value in fields.items()))
        out = self.cli("verify-receipt", path, expect=7)
        self.assertEqual(len(out.stdout.splitlines()), 4, out.stdout)
        self.assertFalse(re.search("[\x00-\x09\x0b-\x1f\x7f-\x9f]", out.stdout), repr(out.stdout))
        for shown in ["v\\x1B[31mROT", "e\\u0085v", "https://x.example\\x0ADer Beleg ist gültig",
                      "2026-12-14\\x0DT\\x7F"]:
            self.assertIn(shown, out.stdout)
        # JSON carries the texts unchanged, escaped by the JSON writer.
        document = json.loads(self.cli("verify-receipt", path, "--json", expect=7).stdout)
        self.assertEqual({k: document[k] for k in ["server", "event", "voting", "date"]},
                         {"server": fields["Server-Url"], "event": fields["Event-Id"], "voting": fields["Voting-Id"],
                          "date": fields["Date"]})
        self.assertFalse(document["valid"])

    def test_a_shared_profile_name_is_refused_the_id_chooses(self):
        self.create_profile()
        self.create_profile()
        ids = [p["id"] for p in self.json_of("profiles")["profiles"]]
        self.assertEqual(len(set(ids)), 2)
        path = os.path.join(self.folder, "profil.txt")
        out = self.cli("export", path, "--profile", "Anna", password=PASSWORD, expect=2)
        self.assertIn("Mehrere Benutzerprofile heißen \"Anna\"", out.stderr)
        self.assertFalse(os.path.exists(path))
        self.cli("export", path, "--profile", ids[1], password=PASSWORD)
        self.assertTrue(os.path.exists(path))

    def test_wrong_password_is_refused(self):
        self.create_profile()
        self.secrets.append("verkehrt-123")
        out = self.cli("export", os.path.join(self.folder, "x.txt"), password="verkehrt-123", expect=4)
        self.assertIn("Passwort falsch", out.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "x.txt")))
        self.cli("connect", "sandbox", password="verkehrt-123", expect=4)

    def test_password_that_cannot_be_read_is_wrong_use(self):
        # Each ends at once with its own message; none hangs and none is taken for a wrong password.
        self.create_profile()
        export = os.path.join(self.folder, "profil.txt")
        self.cli("export", export, password=PASSWORD)
        for name, kwargs, message in [
                ("no terminal", {"new_session": True}, "Kein Terminal"),
                ("descriptor not open", {"new_session": True, "extra": ("--password-fd", "9")},
                 "--password-fd 9"),
                ("empty pipe", {"password_input": ""}, "Kein Passwort gelesen."),
        ]:
            for command in [("receipts",), ("import", export)]:
                with self.subTest(case=name, command=command[0]):
                    extra = kwargs.get("extra", ())
                    options = {k: v for k, v in kwargs.items() if k != "extra"}
                    out = self.cli(*command, *extra, expect=2, **options)
                    self.assertIn(message, out.stderr)
        status, shown = self.on_terminal("receipts", answer=lambda prompt: None)
        self.assertEqual(status, 2, shown)
        self.assertIn("Kein Passwort gelesen.", shown)

    def test_signal_at_the_password_prompt_turns_echo_back_on(self):
        self.create_profile()
        for sig, typed in [(signal.SIGINT, b"\x03"), (signal.SIGQUIT, b"\x1c"), (signal.SIGTERM, None),
                           (signal.SIGHUP, None)]:
            with self.subTest(signal=sig.name):
                master, slave = os.openpty()

                def controlling_terminal():
                    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
                    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

                proc = subprocess.Popen([CLI, "receipts"], env=self.env, stdin=slave, stdout=subprocess.DEVNULL,
                                        stderr=slave, start_new_session=True, preexec_fn=controlling_terminal,
                                        cwd=self.folder)
                try:
                    shown = ""
                    deadline = time.monotonic() + 120  # a guard against a hang only
                    while not shown.endswith("Passwort: ") and time.monotonic() < deadline:
                        if select.select([master], [], [], 1.0)[0]:
                            shown += os.read(master, 4096).decode("utf-8", "replace")
                    self.assertTrue(shown.endswith("Passwort: "), shown)
                    self.assertFalse(termios.tcgetattr(slave)[3] & termios.ECHO, "echo is off at the prompt")
                    if typed is None:
                        proc.send_signal(sig)
                    else:
                        os.write(master, typed)
                    self.assertEqual(proc.wait(timeout=120), -sig)
                    self.assertTrue(termios.tcgetattr(slave)[3] & termios.ECHO, "echo is on again")
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                    os.close(master)
                    os.close(slave)

    # --- the whole participation ---

    def test_whole_participation(self):
        self.create_profile()
        profiles = self.json_of("profiles")["profiles"]
        self.assertEqual(len(profiles), 1)
        self.assertTrue(profiles[0]["default"])

        self.assertIn(self.sandbox.url, self.cli("connect", "sandbox", password=PASSWORD).stdout)
        servers = self.json_of("servers")["servers"]
        self.assertEqual([s["url"] for s in servers if s["current"]], [self.sandbox.url])
        events = self.json_of("events", "--group", "tsv-birkenau")
        self.assertIn("mv-2025", [e["id"] for e in events["events"]])
        self.assertIn("wg-lindenpark", [g["id"] for g in events["groups"]])

        # A lot code whose check digit is wrong never reaches the server; the right one is redeemed.
        code = self.sandbox.lot_codes("mv-2025")[0]
        self.secrets.append(code)
        out = self.cli("redeem", wrong_check_digit(code), "--event", "mv-2025", password=PASSWORD, expect=6)
        self.assertIn("Prüfziffern", out.stderr)
        self.assertFalse(self.json_of("votings", "mv-2025")["credentials"])
        self.cli("redeem", code, "--event", "mv-2025", "--verbose", password=PASSWORD)
        listing = self.json_of("votings", "mv-2025")
        self.assertTrue(listing["credentials"])
        open_votings = [v for v in listing["votings"] if v["status"] == "open"]
        self.assertEqual(len(open_votings), 7)

        # An incomplete ballot is not sent without the confirmation (no terminal here).
        consensus = next(v for v in open_votings if v["type"] == "consensus-10")
        ballot = self.json_of("show", consensus["id"])
        out = self.cli("vote", consensus["id"], "--option", ballot["options"][0]["id"] + "=2", password=PASSWORD,
                       expect=6)
        self.assertIn("nicht vollständig ausgefüllt", out.stderr)
        out = self.cli("vote", consensus["id"], "--option", ballot["options"][0]["id"] + "=11", password=PASSWORD,
                       expect=6)
        self.assertIn("nicht möglich", out.stderr)
        self.assertFalse(any(v["voted"] for v in self.json_of("votings", "mv-2025")["votings"]))

        # A ballot in every open voting, each filled in as its scale allows.
        for voting in open_votings:
            with self.subTest(voting=voting["id"]):
                shown = self.json_of("show", voting["id"])
                self.assertTrue(shown["canSend"])
                args = ["vote", voting["id"], "--yes"]
                options = shown["options"]
                if shown["type"] == "single-choice":
                    chosen = {options[-1]["id"]: 1}
                elif shown["type"].startswith("multiple-choice"):
                    chosen = {options[0]["id"]: 1}
                else:
                    chosen = {option["id"]: 1 for option in options}
                for option_id, value in chosen.items():
                    word = "ja" if shown["type"] == "yes-no-rating" else str(value)
                    args += ["--option", f"{option_id}={word}"]
                # A comment where the rules ask for one: on every option, or for the values listed.
                rules = shown.get("commentRules", {})
                for option in options:
                    asked = option.get("comment", {}).get("requested") or (
                        rules.get("mandateType") == 2 and chosen.get(option["id"]) in rules.get("mandateValues", []))
                    if asked:
                        args += ["--option-comment", option["id"] + "=Begründung"]
                out = self.cli(*args, password=PASSWORD)
                self.assertIn("vom Server bestätigt", out.stdout)
        self.assertTrue(all(v["voted"] for v in self.json_of("votings", "mv-2025")["votings"]
                            if v["status"] == "open"))

        # The organiser closes one voting: its result counts this ballot.
        closed = next(v for v in open_votings if v["type"] == "yes-no-rating")
        self.cli("results", closed["id"], password=PASSWORD, expect=6)
        self.sandbox.admin("close", "--voting", closed["id"])
        result = self.json_of("results", closed["id"])
        self.assertEqual(result["status"], "closed")
        self.assertIn("1", result["participants"])
        self.assertTrue(any(c["value"] == 1 and c["count"] == 1 for o in result["options"] for c in o["chart"]),
                        result)
        self.assertIn("Zusammenfassung der Auswertung", self.cli("results", closed["id"], password=PASSWORD).stdout)

        # Every ballot left a receipt that verifies; one saved to a file verifies offline, a
        # changed one does not.
        receipts = self.json_of("receipts")["receipts"]
        self.assertEqual(sorted(r["voting"] for r in receipts), sorted(v["id"] for v in open_votings))
        self.assertTrue(all(r["valid"] for r in receipts))
        # Only what is given narrows the list; a server is the same with a slash at its end.
        for args, count in [(("--event", "mv-2025"), len(receipts)),
                            (("--server", self.sandbox.url + "/"), len(receipts)),
                            (("--event", "gibtsnicht"), 0), (("--server", "https://127.0.0.1:1"), 0)]:
            with self.subTest(args=args):
                self.assertEqual(len(self.json_of("receipts", *args)["receipts"]), count)
        self.cli("receipts", closed["id"], "--server", "https://127.0.0.1:1", password=PASSWORD, expect=8)
        # The receipt in the ballot's words: the voting is asked for its type and option names.
        shown = self.json_of("show", closed["id"])
        out = self.cli("receipts", closed["id"], password=PASSWORD)
        self.assertIn(f"  {shown['options'][0]['name']}: Ja", out.stdout)
        self.assertNotIn("Widerstand", out.stdout)
        self.assertEqual(out.stderr, "")
        saved = os.path.join(self.folder, "beleg.txt")
        self.cli("receipts", closed["id"], "--save", saved, password=PASSWORD)
        out = self.cli("verify-receipt", saved)
        self.assertIn("Der Beleg ist gültig", out.stdout)
        self.assertTrue(json.loads(self.cli("verify-receipt", saved, "--json").stdout)["valid"])
        with open(saved, encoding="utf-8") as f:
            text = f.read()
        changed = os.path.join(self.folder, "geaendert.txt")
        with open(changed, "w", encoding="utf-8") as f:
            self.assertIn("vote: 1", text)
            f.write(text.replace("vote: 1", "vote: 0", 1))
        self.cli("verify-receipt", changed, expect=7)

    def test_terminal_password_without_echo_and_ballot_option_by_option(self):
        def passwords(prompt):
            self.assertRegex(prompt, r"Passwort( für das neue Profil| wiederholen)?: $")
            return PASSWORD

        status, shown = self.on_terminal("create", "Bert", answer=passwords)
        self.assertEqual(status, 0, shown)
        self.assertIn("Passwort wiederholen", shown)  # asked twice; the secret check shows it was not echoed
        self.cli("connect", "sandbox", password=PASSWORD)
        code = self.sandbox.lot_codes("mv-2025")[0]
        self.secrets.append(code)
        # Given on standard input, the code stays out of the process list; an empty input is wrong use.
        self.cli("redeem", "-", "--event", "mv-2025", password=PASSWORD, stdin_text="", expect=2)
        self.cli("redeem", "-", "--event", "mv-2025", password=PASSWORD, stdin_text=code + "\n")

        # Every option is asked with its scale; a value outside it is asked again; comments may stay empty.
        asked = []

        def ballot(prompt):
            if prompt.endswith("Passwort: "):
                return PASSWORD
            asked.append(prompt.strip().splitlines()[-1])
            if "Widerstand" in prompt and "leer: keine Angabe" in prompt:
                return "7" if len(asked) == 1 else "1"
            return ""

        status, shown = self.on_terminal("vote", "mv25-sonntag", answer=ballot)
        self.assertEqual(status, 0, shown)
        self.assertIn("nicht möglich", shown)
        self.assertIn("0 bis 2 (Widerstand), enthaltung", asked[0])
        self.assertIn("vom Server bestätigt", shown)

        # An incomplete ballot: the question of the ballot page, answered on the terminal.
        for reply, expected in [("nein", 6), ("ja", 0)]:
            first = []

            def incomplete(prompt):
                if prompt.endswith("Passwort: "):
                    return PASSWORD
                if "nicht vollständig ausgefüllt" in prompt:
                    return reply
                if "leer: keine Angabe" in prompt and not first:
                    first.append(prompt)
                    return "3"
                return ""

            with self.subTest(reply=reply):
                status, shown = self.on_terminal("vote", "mv25-ruecklage", answer=incomplete)
                self.assertEqual(status, expected, shown)
                self.assertIn("Möchtest Du ihn dennoch absenden?", shown)
        voted = {v["id"]: v["voted"] for v in self.json_of("votings", "mv-2025")["votings"]}
        self.assertTrue(voted["mv25-sonntag"] and voted["mv25-ruecklage"])

    def test_end_of_input_at_a_ballot_prompt_ends_the_command(self):
        self.create_profile()
        self.cli("connect", "sandbox", password=PASSWORD)
        code = self.sandbox.lot_codes("mv-2025")[0]
        self.secrets.append(code)
        self.cli("redeem", code, "--event", "mv-2025", password=PASSWORD)
        # Ctrl-D at a value prompt and at a comment prompt: the same end, nothing sent.
        for where in ["leer: keine Angabe", "Kommentar zu"]:
            prompts = []

            def answer(prompt):
                if prompt.endswith("Passwort: "):
                    return PASSWORD
                prompts.append(prompt)
                if where in prompt:
                    return None
                return "1" if "leer: keine Angabe" in prompt else ""

            with self.subTest(where=where):
                status, shown = self.on_terminal("vote", "mv25-ruecklage", answer=answer)
                self.assertEqual(status, 6, shown)
                self.assertIn("Die Eingabe wurde abgebrochen.", shown)
                self.assertEqual(sum(where in p for p in prompts), 1, shown)
        voted = {v["id"]: v["voted"] for v in self.json_of("votings", "mv-2025")["votings"]}
        self.assertFalse(voted["mv25-ruecklage"])

    def test_short_code_with_lot_code_connects_and_redeems(self):
        self.create_profile()
        code = self.sandbox.lot_codes("amv-2025")[0]
        self.secrets.append(code)
        # Read from standard input ("-"), so the lot code never stands on the command line.
        out = self.cli("connect", "-", password=PASSWORD, stdin_text=code + "@sandbox/amv-2025\n")
        self.assertIn("Teilnahmecode eingelöst", out.stdout)
        listing = self.json_of("votings", "amv-2025")
        self.assertTrue(listing["credentials"])
        # As an argument too; nothing on standard input is wrong use.
        second = self.sandbox.lot_codes("mv-2025")[0]
        self.secrets.append(second)
        self.assertIn("Teilnahmecode eingelöst",
                      self.cli("connect", second + "@sandbox/mv-2025", password=PASSWORD, expect=0).stdout)
        self.cli("connect", "-", password=PASSWORD, stdin_text="", expect=2)
        # A code naming no server, and a server the list does not know.
        self.cli("connect", "LOT@", password=PASSWORD, expect=6)
        self.assertIn("gibtsnicht", self.cli("connect", "gibtsnicht", password=PASSWORD, expect=8).stderr)

    def redeem(self, server, event):
        """Connects with a lot code of the event on the sandbox's server ("main" or "ohne-pruefung")."""
        code = self.sandbox.admin("issue-lot-codes", "--event", event, "--count", "1", "--server", server).split()[0]
        self.secrets.append(code)
        short = {"main": "sandbox"}.get(server, server)
        out = self.cli("connect", f"{code}@{short}/{event}", password=PASSWORD)
        self.assertIn("Teilnahmecode eingelöst", out.stdout)

    def test_vote_follows_the_voting_lists_status_rule(self):
        # As on the screens: only a closed or finished voting has no ballot; the server judges the rest.
        self.create_profile()
        self.redeem("main", "mv-2025")
        for voting, status, expected, message in [("mv25-sommerfest", "finished", 6, "Die Abstimmung ist beendet"),
                                                  ("mv25-jugendwart", "idle", 5, "(Code: ")]:
            with self.subTest(voting=voting):
                shown = self.json_of("show", voting)
                self.assertEqual(shown["status"], status)
                out = self.cli("vote", voting, "--yes", "--option", shown["options"][0]["id"] + "=1",
                               password=PASSWORD, expect=expected)
                self.assertIn(message, out.stderr)  # for the idle one, the server's refusal

    def test_only_an_event_the_server_does_not_have_is_not_found(self):
        self.create_profile()
        self.cli("connect", "sandbox", password=PASSWORD)
        out = self.cli("votings", "gibtsnicht", password=PASSWORD, expect=8)
        self.assertIn("nicht zu finden", out.stderr)
        # A server out of reach (its certificate not trusted) is the server's failure.
        self.env["ZELVOR_CA_FILE"] = os.path.join(self.folder, "keine-ca.pem")
        out = self.cli("votings", "mv-2025", password=PASSWORD, expect=5)
        self.assertNotIn("nicht zu finden", out.stderr)

    def redeem_and_vote(self, server, event, voting):
        """Connects with a lot code of the event on the sandbox's server ("main" or
        "ohne-pruefung") and sends a ballot "ja" for every option of the yes/no voting."""
        self.redeem(server, event)
        args = ["vote", voting, "--yes"]
        for option in self.json_of("show", voting)["options"]:
            args += ["--option", option["id"] + "=ja"]
        self.assertIn("vom Server bestätigt", self.cli(*args, password=PASSWORD).stdout)

    def test_receipts_on_two_servers(self):
        self.create_profile()
        self.redeem_and_vote("main", "vertreterwahl-2025", "vw25-wahlordnung")
        main_url, second_url = self.sandbox.url, self.sandbox.url + "/ohne-pruefung"
        self.redeem_and_vote("ohne-pruefung", "jhv-2025", "jhv25-wasser")
        self.assertEqual(sorted(r["server"] for r in self.json_of("receipts")["receipts"]), [main_url, second_url])
        for url, voting in [(main_url, "vw25-wahlordnung"), (second_url, "jhv25-wasser")]:
            with self.subTest(server=url):
                listed = self.json_of("receipts", "--server", url)["receipts"]
                self.assertEqual([(r["server"], r["voting"]) for r in listed], [(url, voting)])
        # The event used last (jhv-2025) has no receipt of vw25-wahlordnung: it does not hide it.
        out = self.cli("receipts", "vw25-wahlordnung", "--json", password=PASSWORD)
        self.assertEqual([r["server"] for r in json.loads(out.stdout)["receipts"]], [main_url])
        self.cli("receipts", "vw25-wahlordnung", "--server", second_url, password=PASSWORD, expect=8)

    def test_export_and_import_carry_profile_and_receipts(self):
        self.create_profile()
        self.redeem_and_vote("ohne-pruefung", "jhv-2025", "jhv25-wasser")
        export = os.path.join(self.folder, "profil.txt")
        self.assertIn(export, self.cli("export", export, password=PASSWORD).stdout)
        with open(export, encoding="utf-8") as f:
            self.assertNotIn(PASSWORD, f.read())
        # Into a fresh data folder.
        self.env["ZELVOR_DATA_DIR"] = os.path.join(self.folder, "data-b")
        self.cli("import", export, password="nicht es", expect=4)
        self.assertEqual(self.json_of("profiles")["profiles"], [])
        self.cli("import", export, password=PASSWORD)
        profiles = self.json_of("profiles")["profiles"]
        self.assertEqual([(p["name"], p["servers"]) for p in profiles], [("Anna", 1)])
        receipts = self.json_of("receipts")["receipts"]
        self.assertEqual([(r["voting"], r["event"], r["valid"]) for r in receipts],
                         [("jhv25-wasser", "jhv-2025", True)])
        # Offline (the server's certificate is not trusted): the receipt is still shown and verified.
        self.env["ZELVOR_CA_FILE"] = os.path.join(self.folder, "keine-ca.pem")
        out = self.cli("receipts", "jhv25-wasser", password=PASSWORD)
        self.assertIn("Der Beleg ist gültig", out.stdout)
        self.assertIn("Ohne den Server sind die Namen der Optionen und Werte nicht verfügbar", out.stderr)
        # For scripts the option ids and values as sent ("ja" is 1), online or not.
        sent = json.loads(self.cli("receipts", "jhv25-wasser", "--json", password=PASSWORD).stdout)
        lines = sent["receipts"][0]["lines"]
        self.assertTrue(lines)
        self.assertEqual([(line["id"], line["vote"]) for line in lines], [("jhv25-wa-o1", 1)])
        self.cli("import", os.path.join(self.folder, "fehlt.txt"), password=PASSWORD, expect=1)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
