#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end protocol test of zelvor_sandbox with raw signed requests.

An independent client built from Python's cryptography and yaml: it starts `init` and
`serve --port 0` in a temporary folder, speaks the protocol over HTTPS trusting the sandbox's
CA, and checks replies, signatures, refusals, counting and persistence across a restart; that
replayed signed requests are refused, that logins lock after failures, that an announced
oversized body is refused before it is read, that a request swelling through YAML aliases is
refused, and that replies read with text keys under a strict YAML reader. The second listed server (without key
service, under its own path, with its own keys and state), manual registration with an issued
participant id and verification code, and the key service's switchable faults.
"""
import base64
import hashlib
import http.client
import json
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import uuid
import zlib

import yaml
from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.asymmetric import ed25519, x25519
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else "build/sandbox/zelvor_sandbox"


# ---------------------------------------------------------------- a minimal client

def raw(pub):
    return pub.public_bytes(Encoding.Raw, PublicFormat.Raw)


def yaml_scalar(v):
    if v is None:
        return ""
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    return json.dumps(str(v), ensure_ascii=False)  # a double-quoted YAML scalar


def to_yaml(m, level=0):
    pad = "  " * level
    lines = []
    for k, v in m.items():
        if isinstance(v, list):
            lines.append(f"{pad}{k}:")
            for item in v:
                first = True
                for ik, iv in item.items():
                    prefix = f"{pad}  - " if first else f"{pad}    "
                    lines.append(f"{prefix}{ik}: {yaml_scalar(iv)}".rstrip())
                    first = False
        else:
            lines.append(f"{pad}{k}: {yaml_scalar(v)}".rstrip())
    return "\n".join(lines)


class Account:
    def __init__(self, user_id=None):
        self.ed = ed25519.Ed25519PrivateKey.generate()
        self.x = x25519.X25519PrivateKey.generate()
        self.user_id = user_id or str(uuid.uuid4())

    @property
    def public_keys(self):
        return base64.b64encode(raw(self.ed.public_key()) + raw(self.x.public_key())).decode()

    def _key(self, peer_x):
        return hashlib.sha256(self.x.exchange(x25519.X25519PublicKey.from_public_bytes(peer_x))).digest()

    def encrypt(self, text, peer_x):
        iv = os.urandom(16)
        padder = padding.PKCS7(128).padder()
        data = padder.update(text.encode()) + padder.finalize()
        enc = Cipher(algorithms.AES(self._key(peer_x)), modes.CBC(iv)).encryptor()
        return base64.b64encode(iv).decode() + ":" + base64.b64encode(enc.update(data) + enc.finalize()).decode()

    def decrypt(self, cipher_text, peer_x):
        iv_b64, ct_b64 = cipher_text.strip().split(":")
        dec = Cipher(algorithms.AES(self._key(peer_x)), modes.CBC(base64.b64decode(iv_b64))).decryptor()
        data = dec.update(base64.b64decode(ct_b64)) + dec.finalize()
        unpadder = padding.PKCS7(128).unpadder()
        return (unpadder.update(data) + unpadder.finalize()).decode()


def crc_digits(text):
    return str(zlib.crc32(text.encode()) & 0xFFFFFFFF)


def crc_pass(code, pattern, crc_length):
    if len(code) != len(pattern):
        return False
    d = crc_digits(code[:-1])
    return code[-crc_length:] == d[-crc_length:]


class Sandbox:
    def __init__(self, folder):
        self.data = os.path.join(folder, "data")
        self.proc = None
        self.port = None
        self.admin("init")
        self.ca = os.path.join(self.data, "ca.pem")

    def admin(self, *args):
        out = subprocess.run([BIN, args[0], "--data", self.data, *args[1:]], capture_output=True, text=True, timeout=120)
        if out.returncode != 0:
            raise AssertionError(f"{args} failed: {out.stderr}")
        return out.stdout

    def start(self):
        self.proc = subprocess.Popen([BIN, "serve", "--data", self.data, "--port", "0"], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        m = re.match(r"listening on https://127\.0\.0\.1:(\d+)$", line.strip())
        if not m:
            raise AssertionError("no listening line: " + line)
        self.port = int(m.group(1))
        self.context = ssl.create_default_context(cafile=self.ca)

    def stop(self):
        if self.proc:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(timeout=30)
            self.proc.stdout.close()
            self.proc = None

    def http(self, method, path, body=b"", headers=None, host="127.0.0.1"):
        conn = http.client.HTTPSConnection(host, self.port, context=self.context, timeout=30)
        conn.request(method, path, body=body, headers=headers or {})
        resp = conn.getresponse()
        data = resp.read()
        conn.close()
        return resp.status, resp.getheaders(), data.decode("utf-8", "replace")

    def post(self, text, path="/"):
        headers = {"X-Zelvor-Version": "1.0", "X-Zelvor-Kx-Method": "1", "content-type": "text/plain"}
        status, _, body = self.http("POST", path, text.encode(), headers)
        assert status == 200, (status, body)
        return body


class Client:
    """Builds requests the way the client does and verifies the sandbox's reply signatures."""

    def __init__(self, sandbox, path="/"):
        self.sb = sandbox
        self.path = path  # the server's address on the sandbox: "/" or "/ohne-pruefung"
        self.server_ed = None
        self.server_x = None

    def post(self, text):
        return self.sb.post(text, self.path)

    def details(self):
        body = self.post(to_yaml({"Message-Type": "server-details-request", "Include-Events": True,
                                     "Include-Subgroups": True, "Date": "2025-01-01T10:00:00+01:00"}) + "\n")
        reply = self.parse(body, verify=False)
        keys = base64.b64decode(reply["Public-Key"])
        self.server_ed = ed25519.Ed25519PublicKey.from_public_bytes(keys[:32])
        self.server_x = keys[32:]
        self.verify(body)
        return reply

    def verify(self, body):
        text = body.replace("\r\n", "\n").replace("\r", "\n").strip()
        first, _, signed = text.partition("\n")
        assert first.startswith("Signature"), body
        sig = base64.b64decode(yaml.load(first, Loader=yaml.BaseLoader)["Signature"].strip())
        self.server_ed.verify(sig, signed.encode())  # raises when invalid

    @staticmethod
    def parse(body, verify=True):
        return yaml.load(body, Loader=yaml.BaseLoader)

    def unsigned(self, m, account=None):
        if account:
            m["From"] = account.user_id + "@127.0.0.1"
        body = self.post(to_yaml(m) + "\n")
        self.verify(body)
        return self.parse(body)

    def signed_text(self, m, account):
        m = dict(m)
        m["To"] = "127.0.0.1"
        m["From"] = account.user_id + "@127.0.0.1"
        m["Public-Key"] = account.public_keys
        text = to_yaml(m).strip()
        sig = base64.b64encode(account.ed.sign(text.encode())).decode()
        return "Signature: '" + sig + "'\n" + text

    def signed(self, m, account):
        body = self.post(self.signed_text(m, account))
        self.verify(body)
        return self.parse(body)

    # -- flows
    def redeem(self, event_id, lot_code):
        """lot request -> credential -> key submission; returns (event account, credential)."""
        fresh = Account()
        reply = self.signed({"Message-Type": "lot-request", "Event-Id": event_id, "Date": "2025-01-01T10:00:00+01:00",
                             "Lot-Code~": fresh.encrypt(lot_code, self.server_x)}, fresh)
        assert reply["Message-Type"] != "rejection-notice", reply
        content = fresh.decrypt(reply["Lot-Content~"], self.server_x).replace("credential: ", "credential: A", 1)
        data = yaml.load(content, Loader=yaml.BaseLoader)
        credential = data["credential"][1:]
        account = Account(data["participant_id"])
        receipt = self.submit(account, credential, event_id)
        assert receipt["Message-Type"] not in ("rejection-notice", "failure-notice"), receipt
        return account, credential

    def submit(self, account, credential, event_id=None):
        m = {"Message-Type": "key-submission", "Credential~": account.encrypt(credential, self.server_x)}
        if event_id:
            m["Event-Id"] = event_id
        else:
            m["Date"] = "2025-01-01T10:00:00+01:00"
        return self.signed(m, account)

    def ballot(self, account, event_id, voting_id, votes, comment=None):
        """votes: (option id, vote) or (option id, vote, option comment)."""
        m = {"Message-Type": "ballot", "Event-Id": event_id, "Voting-Id": voting_id,
             "Votes": [dict(id=v[0], vote=v[1], **({"comment": v[2]} if len(v) > 2 else {})) for v in votes]}
        if comment is not None:
            m["Comment"] = comment
        return self.signed(m, account)

    def key_check(self, account):
        reply = self.signed({"Message-Type": "participant-details-request", "Participant-Id": account.user_id,
                             "Date": "2025-01-01T10:00:00+01:00"}, account)
        assert "Participant-Data" in reply, reply
        return reply["Participant-Data"]["public_key"].strip() == account.public_keys


MV = "mv-2025"
UA = "urabstimmung-2025"
MV24 = "mv-2024"  # every voting ended
VW = "vertreterwahl-2025"  # lot codes without pattern and check digits
ON_JHV = "ortsverein-nord/jahreshauptversammlung-2025"  # event ids of the long form
ON_VW = "ortsverein-nord/vorstandswahl-2025"
AMV = "amv-2025"  # open votings next to counted ones of every type


class SandboxProtocolTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.sb = Sandbox(cls.tmp.name)
        cls.sb.start()
        cls.c = Client(cls.sb)
        cls.c.details()
        cls.codes = cls.sb.admin("issue-lot-codes", "--event", MV, "--count", "8").split()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.tmp.cleanup()

    def assertRejected(self, reply, code):
        self.assertEqual(reply["Message-Type"], "rejection-notice", reply)
        self.assertEqual(int(reply["Rejection-Code"]), code, reply)
        self.assertTrue(reply["Rejection-Reason"].strip())

    def assertOk(self, reply):
        self.assertNotIn(reply.get("Message-Type"), ("rejection-notice", "failure-notice"), reply)

    def test_server_details_groups_and_events(self):
        reply = self.c.details()
        self.assertEqual(len(base64.b64decode(reply["Public-Key"])), 64)
        self.assertTrue(reply["Server-Data"]["community"])
        self.assertEqual(reply["Server-Data"]["key_manager"], f"https://127.0.0.1:{self.sb.port}/keys/status")
        self.assertEqual([g["id"] for g in reply["Groups"]], ["tsv-birkenau", "wg-lindenpark", "ortsverein-nord"])
        groups = self.c.unsigned({"Message-Type": "group-list-request", "Include-Admin-Info": False,
                                  "Include-Subgroups": True, "Date": "2025-01-01T10:00:00+01:00"})
        self.assertEqual(len(groups["Groups"]), 3)
        events = self.c.unsigned({"Message-Type": "event-list-request", "Group-Id": "tsv-birkenau",
                                  "Include-Voting-Count": True, "Include-Open-Votings": True,
                                  "Include-Admin-Info": False, "Date": "2025-01-01T10:00:00+01:00"})["Events"]
        mv = events[0]
        self.assertEqual(mv["id"], MV)
        self.assertEqual(mv["voting_count"], {"idle": "1", "open": "7", "closed": "0", "finished": "1"})
        types = {v["type"] for v in mv["open_votings"]}
        self.assertEqual(types, {"yes-no-rating", "single-choice", "multiple-choice-2", "multiple-choice-all",
                                 "consensus-3", "consensus-5", "consensus-10"})
        self.assertEqual(mv["lot_code_rules"]["pattern"], "####-####-####-####")
        client_data = yaml.load(mv["client_data"], Loader=yaml.BaseLoader)  # a YAML text inside the record
        self.assertIn("## ", client_data["description"])
        self.assertIn("<b>", client_data["description"])
        self.assertIn("](https://", client_data["description"])
        self.assertGreater(len(client_data["short-description"]), 200)
        self.assertEqual(mv["lot_code_deposited"], "false")
        acceptance = {v["comment_rules"]["acceptance"] for v in mv["open_votings"] if "comment_rules" in v}
        mandates = {v["comment_rules"]["mandate_type"] for v in mv["open_votings"] if "comment_rules" in v}
        self.assertEqual(acceptance, {"1", "2", "3"})
        self.assertEqual(mandates, {"1", "2"})
        # Event details: the short-code form of the id is understood, the reply names the real one.
        details = self.c.unsigned({"Message-Type": "event-details-request", "Event-Id": "'#mv-2025'",
                                   "Date": "2025-01-01T10:00:00+01:00"})
        self.assertEqual(details["Event-Data"]["id"], MV)
        self.assertEqual(len(details["Votings"]), 9)
        self.assertIn("lots_created", details["Participants"])
        finished = [v for v in details["Votings"] if v["status"] == "finished"][0]
        self.assertEqual(finished["voting_result"]["participants"], "7")

    def test_lot_codes_pass_check_digits(self):
        for code in self.codes:
            self.assertTrue(crc_pass(code, "####-####-####-####", 1), code)
        ua = self.sb.admin("issue-lot-codes", "--event", UA, "--count", "5").split()
        for code in ua:
            self.assertRegex(code, r"^\d{4}-\d{4}-\d{4}$")
            self.assertTrue(crc_pass(code, "0000-0000-0000", 2), code)
        # Every event with a pattern: the rules as the event list sends them, the codes as issued.
        for group, event_id, pattern, crc_length in (
                ("tsv-birkenau", MV24, "####-####-####-####", 1),
                ("ortsverein-nord", ON_JHV, "####-####-####", 1),
                ("ortsverein-nord", ON_VW, "#####-#####", 2)):
            with self.subTest(event=event_id):
                rules = self.event_of(group, event_id)["lot_code_rules"]
                self.assertEqual((rules["pattern"], rules["crc_length"]), (pattern, str(crc_length)))
                for code in self.sb.admin("issue-lot-codes", "--event", event_id, "--count", "20").split():
                    self.assertEqual(len(code), len(pattern), code)
                    self.assertTrue(all(p == c for p, c in zip(pattern, code) if p not in "#0"), code)
                    self.assertTrue(all(c in rules["char_list"] for p, c in zip(pattern, code) if p == "#"), code)
                    self.assertTrue(crc_pass(code, pattern, crc_length), code)
                    # A changed last character fails the check.
                    other = code[:-1] + ("1" if code[-1] != "1" else "2")
                    self.assertFalse(crc_pass(other, pattern, crc_length), other)

    # ------------------------------------------------ the event list's groups and filters

    def event_list(self, group_id, client=None):
        client = client or self.c
        return client.unsigned({"Message-Type": "event-list-request", "Group-Id": group_id,
                                "Include-Voting-Count": True, "Include-Open-Votings": True,
                                "Include-Admin-Info": False, "Date": "2025-01-01T10:00:00+01:00"})["Events"]

    def event_of(self, group_id, event_id):
        return [e for e in self.event_list(group_id) if e["id"] == event_id][0]

    def test_event_lists_of_the_groups(self):
        # group -> its events in order, with the voting counts the client's filters and tiles read
        expected = {
            "tsv-birkenau": [(MV, {"idle": "1", "open": "7", "closed": "0", "finished": "1"}),
                             (MV24, {"idle": "0", "open": "0", "closed": "1", "finished": "2"}),
                             (AMV, {"idle": "0", "open": "4", "closed": "3", "finished": "4"})],
            "wg-lindenpark": [(UA, {"idle": "0", "open": "2", "closed": "0", "finished": "0"}),
                              (VW, {"idle": "0", "open": "3", "closed": "0", "finished": "0"})],
            "ortsverein-nord": [(ON_JHV, {"idle": "0", "open": "2", "closed": "0", "finished": "0"}),
                                (ON_VW, {"idle": "0", "open": "2", "closed": "0", "finished": "0"})],
        }
        for group, events in expected.items():
            with self.subTest(group=group):
                listed = self.event_list(group)
                self.assertEqual([(e["id"], e["voting_count"]) for e in listed], events)
                for e in listed:
                    # the listed open votings are exactly those counted as open
                    self.assertEqual(len(e["open_votings"]), int(e["voting_count"]["open"]), e["id"])
                    self.assertTrue(all(v["status"] == "open" for v in e["open_votings"]))
        # The long ids: cut before their first "/", each names its group.
        for e in self.event_list("ortsverein-nord"):
            self.assertEqual(e["id"].split("/", 1)[0], "ortsverein-nord")

    def test_finished_event_shows_only_ended_votings_with_results(self):
        details = self.c.unsigned({"Message-Type": "event-details-request", "Event-Id": MV24,
                                   "Date": "2025-01-01T10:00:00+01:00"})
        self.assertEqual(details["Event-Data"]["id"], MV24)
        self.assertEqual(sorted((v["id"], v["status"]) for v in details["Votings"]),
                         [("mv24-entlastung", "finished"), ("mv24-hallenzeiten", "closed"),
                          ("mv24-satzung", "finished")])
        results = {v["id"]: v["voting_result"] for v in details["Votings"]}
        self.assertEqual({k: r["participants"] for k, r in results.items()},
                         {"mv24-entlastung": "6", "mv24-satzung": "5", "mv24-hallenzeiten": "4"})
        yes = results["mv24-entlastung"]["options"]["mv24-entlastung-o1"]
        self.assertEqual({k.rpartition(":")[2]: n for k, n in yes.items()}, {"1": "4", "0": "1", "-100": "1"})
        # ended: a ballot is refused
        account, _ = self.c.redeem(MV24, self.sb.admin("issue-lot-codes", "--event", MV24).strip())
        self.assertRejected(self.c.ballot(account, MV24, "mv24-satzung", [("mv24-sa-o1", 1)]), 301)

    # ------------------------------------------------ the extraordinary meeting: results and special votings

    # voting -> (type, status, participants, invalid, per option suffix: {vote value: count}), as
    # counted from the ballots the demo content holds.
    COUNTED = {
        "amv25-protokoll": ("yes-no-rating", "closed", 12, 0, {"pr-o1": {1: 9, 0: 2, -100: 1}}),
        "amv25-versammlungsleitung": ("single-choice", "closed", 10, 1, {
            "vl-o1": {1: 4, -100: 0}, "vl-o2": {1: 4, -100: 0}, "vl-o3": {1: 1, -100: 0}}),
        "amv25-beisitz": ("multiple-choice-2", "finished", 7, 0, {
            "bs-o1": {1: 5, -100: 0}, "bs-o2": {1: 5, -100: 0}, "bs-o3": {1: 2, -100: 0}, "bs-o4": {1: 0, -100: 3}}),
        "amv25-kurse": ("multiple-choice-all", "finished", 7, 0, {
            "ku-o1": {1: 6, -100: 0}, "ku-o2": {1: 4, -100: 0}, "ku-o3": {1: 2, -100: 0}, "ku-o4": {1: 0, -100: 1}}),
        "amv25-trainingszeiten": ("consensus-3", "closed", 5, 0, {
            "tz-o1": {0: 3, 1: 1, 2: 1, -100: 0}, "tz-o2": {0: 1, 1: 1, 2: 3, -100: 0},
            "tz-o3": {0: 0, 1: 0, 2: 0, -100: 5}}),
        "amv25-jahresbeitrag": ("consensus-5", "finished", 5, 0, {
            "jb-o1": {0: 1, 1: 2, 2: 1, 3: 0, 4: 1, -100: 0}, "jb-o2": {0: 1, 1: 2, 2: 1, 3: 0, 4: 1, -100: 0},
            "jb-o3": {0: 0, 1: 0, 2: 1, 3: 1, 4: 2, -100: 1}}),
        "amv25-rasenplatz": ("consensus-10", "finished", 4, 0, {
            "rp-o1": {**dict.fromkeys(range(11), 0), 0: 1, 1: 1, 2: 1, 3: 1, -100: 0},
            "rp-o2": {**dict.fromkeys(range(11), 0), -100: 4},
            "rp-o3": {**dict.fromkeys(range(11), 0), 7: 1, 8: 1, 9: 1, 10: 1, -100: 0}}),
    }

    def votings_of(self, event_id, status="all", client=None):
        client = client or self.c
        return client.unsigned({"Message-Type": "voting-list-request", "Date": "2025-01-01T10:00:00+01:00",
                                "Event-Id": event_id, "Voting-Status": status})["Votings"]

    @staticmethod
    def counts(result):
        """A voting_result as {option id: {vote value: count}}; vote keys must read "vote:<integer>"."""
        out = {}
        for option, votes in result["options"].items():
            for key in votes:
                assert re.fullmatch(r"vote:-?\d+", key), key
            out[option] = {int(k.rpartition(":")[2]): int(n) for k, n in votes.items()}
        return out

    def test_results_of_every_type_with_ties_and_abstentions_only(self):
        details = self.c.unsigned({"Message-Type": "event-details-request", "Event-Id": AMV,
                                   "Date": "2025-01-01T10:00:00+01:00"})
        listed = {v["id"]: v for v in self.votings_of(AMV)}
        for source, votings in (("event details", {v["id"]: v for v in details["Votings"]}), ("voting list", listed)):
            for voting_id, (vtype, status, participants, invalid, options) in self.COUNTED.items():
                with self.subTest(source=source, voting=voting_id):
                    v = votings[voting_id]
                    self.assertEqual((v["type"], v["status"]), (vtype, status))
                    result = v["voting_result"]
                    self.assertEqual((int(result["participants"]), int(result["invalid"])), (participants, invalid))
                    self.assertEqual(self.counts(result), {"amv25-" + k: c for k, c in options.items()})
                    # the vote keys come in the scale's order, the abstention last
                    first = next(iter(result["options"].values()))
                    self.assertEqual(list(first)[-1], "vote:-100")
        # Every type of the client is counted here.
        self.assertEqual({t for t, *_ in self.COUNTED.values()},
                         {"yes-no-rating", "single-choice", "multiple-choice-2", "multiple-choice-all",
                          "consensus-3", "consensus-5", "consensus-10"})

        def resistance(counts):
            pairs = [(k, n) for k, n in counts.items() if k != -100]
            total = sum(n for _, n in pairs)
            return sum(k * n for k, n in pairs) / total if total else None
        # Ties: two choices with the most votes; two consensus options with the same resistance.
        leitung = self.counts(listed["amv25-versammlungsleitung"]["voting_result"])
        top = max(c[1] for c in leitung.values())
        self.assertEqual(sorted(o for o, c in leitung.items() if c[1] == top),
                         ["amv25-vl-o1", "amv25-vl-o2"])
        beitrag = self.counts(listed["amv25-jahresbeitrag"]["voting_result"])
        self.assertAlmostEqual(resistance(beitrag["amv25-jb-o1"]), 1.6)
        self.assertAlmostEqual(resistance(beitrag["amv25-jb-o2"]), 1.6)
        # Abstentions only: counted, but nothing else.
        for voting_id, option in (("amv25-beisitz", "amv25-bs-o4"), ("amv25-trainingszeiten", "amv25-tz-o3"),
                                  ("amv25-rasenplatz", "amv25-rp-o2")):
            counts = self.counts(listed[voting_id]["voting_result"])[option]
            self.assertGreater(counts[-100], 0, option)
            self.assertEqual(sum(n for k, n in counts.items() if k != -100), 0, option)
        self.assertIsNone(resistance(self.counts(listed["amv25-rasenplatz"]["voting_result"])["amv25-rp-o2"]))
        # The operator's view of the same results.
        printed = self.sb.admin("results", "--voting", "amv25-versammlungsleitung")
        self.assertEqual(printed.count("meiste Stimmen"), 2, printed)
        self.assertIn("Teilnehmer: 10, ungültig: 1", printed)
        printed = self.sb.admin("results", "--voting", "amv25-rasenplatz")
        self.assertIn("nur Enthaltungen", printed)
        self.assertIn("Widerstand 8.50", printed)

    def test_closed_voting_listed_next_to_open_ones(self):
        event = self.event_of("tsv-birkenau", AMV)
        self.assertEqual(event["voting_count"], {"idle": "0", "open": "4", "closed": "3", "finished": "4"})
        self.assertEqual(len(event["open_votings"]), 4)
        closed = self.votings_of(AMV, "closed")
        self.assertEqual(sorted(v["id"] for v in closed),
                         ["amv25-protokoll", "amv25-trainingszeiten", "amv25-versammlungsleitung"])
        for v in closed:
            self.assertEqual(v["status"], "closed")
            self.assertTrue(v["voting_result"]["options"], v["id"])
        # the open votings carry no result
        self.assertTrue(all("voting_result" not in v for v in self.votings_of(AMV, "open")))

    def test_vote_keys_are_texts_under_a_strict_reader(self):
        def results(node):
            if isinstance(node, dict):
                if "voting_result" in node:
                    yield node["voting_result"]
                for v in node.values():
                    yield from results(v)
            elif isinstance(node, list):
                for v in node:
                    yield from results(v)
        for name, request in (
                ("event details", {"Message-Type": "event-details-request", "Event-Id": AMV}),
                ("voting list", {"Message-Type": "voting-list-request", "Event-Id": AMV, "Voting-Status": "all"}),
                ("event list", {"Message-Type": "event-list-request", "Group-Id": "tsv-birkenau",
                                "Include-Voting-Count": True, "Include-Open-Votings": True})):
            with self.subTest(reply=name):
                body = self.sb.post(to_yaml(dict(request, Date="2025-01-01T10:00:00+01:00")) + "\n")
                self.c.verify(body)
                found = list(results(yaml.safe_load(body)))
                if name != "event list":  # the event list carries only open votings
                    self.assertEqual(len(found), len(self.COUNTED))
                for result in found:
                    self.assertIsInstance(result["participants"], int)
                    for option, votes in result["options"].items():
                        self.assertIsInstance(option, str)
                        for key, count in votes.items():
                            self.assertIsInstance(key, str, option)
                            self.assertRegex(key, r"^vote:-?\d+$")
                            self.assertIsInstance(count, int)

    def test_options_only_in_the_votings_details(self):
        listings = {
            "voting list": self.votings_of(AMV),
            "event details": self.c.unsigned({"Message-Type": "event-details-request", "Event-Id": AMV,
                                              "Date": "2025-01-01T10:00:00+01:00"})["Votings"],
            "event list": self.event_of("tsv-birkenau", AMV)["open_votings"],
        }
        for name, votings in listings.items():
            with self.subTest(listing=name):
                farben = [v for v in votings if v["id"] == "amv25-vereinsfarben"][0]
                self.assertNotIn("options", farben)
                self.assertEqual(farben["type"], "single-choice")
                # the others keep theirs
                self.assertTrue(all(v.get("options") for v in votings if v["id"] != "amv25-vereinsfarben"))
        account, _ = self.c.redeem(AMV, self.sb.admin("issue-lot-codes", "--event", AMV).strip())
        details = self.c.signed({"Message-Type": "voting-details-request", "Event-Id": AMV,
                                 "Voting-Id": "amv25-vereinsfarben", "Date": "2025-01-01T10:00:00+01:00"}, account)
        options = details["Voting-Data"]["options"]
        self.assertEqual([(o["id"], o["name"]) for o in options],
                         [("amv25-vf-o1", "Grün-Weiß wie bisher"), ("amv25-vf-o2", "Blau-Weiß"),
                          ("amv25-vf-o3", "Grün-Gold")])
        self.assertOk(self.c.ballot(account, AMV, "amv25-vereinsfarben",
                                    [(o["id"], 1 if i == 2 else None) for i, o in enumerate(options)]))

    def test_unknown_type_is_listed_and_its_ballots_refused(self):
        ranking = [v for v in self.votings_of(AMV) if v["id"] == "amv25-prioritaeten"][0]
        self.assertEqual((ranking["type"], ranking["status"]), ("ranking", "open"))
        self.assertEqual(len(ranking["options"]), 3)
        self.assertIn("amv25-prioritaeten", [v["id"] for v in self.event_of("tsv-birkenau", AMV)["open_votings"]])
        account, _ = self.c.redeem(AMV, self.sb.admin("issue-lot-codes", "--event", AMV).strip())
        reply = self.c.ballot(account, AMV, "amv25-prioritaeten", [("amv25-pz-o1", 1)])
        self.assertRejected(reply, 302)
        self.assertIn("ranking", reply["Rejection-Reason"])

    def test_required_and_too_long_comments_are_refused(self):
        account, _ = self.c.redeem(AMV, self.sb.admin("issue-lot-codes", "--event", AMV).strip())
        hb, er = "amv25-hallenbau", "amv25-ehrenrat"  # max. 120 / 200 characters
        rest = [("amv25-hb-o2", 0), ("amv25-hb-o3", 3)]
        # voting, option votes, voting comment -> None (accepted) or (code, words of the reason)
        cases = [
            (hb, [("amv25-hb-o1", 9)] + rest, None, (306, "Kredit über 20 Jahre")),
            (hb, [("amv25-hb-o1", 10, "   ")] + rest, None, (306, "Kommentar")),
            (hb, [("amv25-hb-o1", 9, "Zu teuer")] + rest, None, None),
            (hb, [("amv25-hb-o1", 8)] + rest, None, None),  # 8 needs no word
            # counted in characters: 120 umlauts are 240 bytes and still fit
            (hb, [("amv25-hb-o1", 10, "ä" * 120)] + rest, "€" * 120, None),
            (hb, [("amv25-hb-o1", 10, "ä" * 121)] + rest, None, (305, "120 Zeichen")),
            (hb, [("amv25-hb-o1", 1)] + rest, "€" * 121, (305, "120 Zeichen")),
            # every chosen candidate needs a word; the others none
            (er, [("amv25-er-o1", 1, "Erfahren"), ("amv25-er-o2", 1), ("amv25-er-o3", None)], None,
             (306, "Ahmet Kaya")),
            (er, [("amv25-er-o1", 1, "Erfahren"), ("amv25-er-o2", 1, "Fair"), ("amv25-er-o3", None)], None, None),
            (er, [("amv25-er-o1", 1, "x" * 201)], None, (305, "200 Zeichen")),
        ]
        for voting, votes, comment, refused in cases:
            with self.subTest(voting=voting, votes=[v[:2] + (len(v[2]),) if len(v) > 2 else v for v in votes],
                              comment=len(comment or "")):
                reply = self.c.ballot(account, AMV, voting, votes, comment=comment)
                if refused is None:
                    self.assertOk(reply)
                else:
                    self.assertRejected(reply, refused[0])
                    self.assertIn(refused[1], reply["Rejection-Reason"])

    def test_finish_counts_the_ballots_for_the_client_and_the_operator(self):
        voting = "amv25-vereinsfarben"
        self.addCleanup(self.sb.admin, "open", "--voting", voting)
        # what earlier ballots of other tests already hold
        self.sb.admin("finish", "--voting", voting)
        before = [v for v in self.votings_of(AMV) if v["id"] == voting][0]["voting_result"]
        self.sb.admin("open", "--voting", voting)
        self.assertNotIn("voting_result", [v for v in self.votings_of(AMV) if v["id"] == voting][0])
        for choice in ("amv25-vf-o2", "amv25-vf-o2", "amv25-vf-o1"):
            account, _ = self.c.redeem(AMV, self.sb.admin("issue-lot-codes", "--event", AMV).strip())
            self.assertOk(self.c.ballot(account, AMV, voting, [(choice, 1)]))
        self.assertIn("finished", self.sb.admin("finish", "--voting", voting))
        after = [v for v in self.votings_of(AMV) if v["id"] == voting][0]
        self.assertEqual(after["status"], "finished")
        self.assertEqual(int(after["voting_result"]["participants"]), int(before["participants"]) + 3)
        old, new = self.counts(before), self.counts(after["voting_result"])
        self.assertEqual({o: new[o][1] - old[o][1] for o in new},
                         {"amv25-vf-o1": 1, "amv25-vf-o2": 2, "amv25-vf-o3": 0})
        printed = self.sb.admin("results", "--voting", voting)
        self.assertIn(f"Teilnehmer: {int(before['participants']) + 3}", printed)
        self.assertIn(f"Blau-Weiß: 1={new['amv25-vf-o2'][1]}", printed)
        # finished: a further ballot is refused
        account, _ = self.c.redeem(AMV, self.sb.admin("issue-lot-codes", "--event", AMV).strip())
        self.assertRejected(self.c.ballot(account, AMV, voting, [("amv25-vf-o1", 1)]), 301)

    def test_event_without_pattern_has_plain_codes_that_redeem(self):
        rules = self.event_of("wg-lindenpark", VW)["lot_code_rules"]
        self.assertNotIn("pattern", rules)
        self.assertEqual(rules["crc_length"], "0")
        codes = self.sb.admin("issue-lot-codes", "--event", VW, "--count", "4").split()
        for code in codes:
            self.assertRegex(code, r"^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$")
        self.assertEqual(len(set(codes)), 4)
        # as issued, and as typed without separators (the client offers no mask without a pattern)
        account, _ = self.c.redeem(VW, codes[0])
        self.assertOk(self.c.ballot(account, VW, "vw25-haus-c", [("vw25-c-o1", 1), ("vw25-c-o2", None)]))
        self.c.redeem(VW, " " + codes[1].replace("-", "") + " ")
        lot = {"Message-Type": "lot-request", "Event-Id": VW, "Date": "2025-01-01T10:00:00+01:00"}
        for entry, code in ((codes[0], 203), (codes[1], 203), ("ABCD-EFGH-JKL2", 202), ("-- -", 201)):
            with self.subTest(entry=entry):
                fresh = Account()
                self.assertRejected(self.c.signed(dict(lot, **{"Lot-Code~": fresh.encrypt(entry, self.c.server_x)}),
                                                  fresh), code)
        # A participant with keys gets a deposit of a plain code, which redeems as well.
        demo = self.sb.admin("deposit", "--event", VW, "--participant", account.user_id)
        self.assertIn(VW, demo)
        deposit = self.c.signed({"Message-Type": "lot-code-request", "Event-Id": VW,
                                 "Date": "2025-01-01T10:00:00+01:00"}, account)
        self.assertEqual(deposit["Message-Type"], "lot-code-deposit", deposit)
        depositor_x = base64.b64decode(deposit["Original-Public-Key"])[32:]
        deposited = account.decrypt(deposit["Lot-Code~"], depositor_x)
        self.assertRegex(deposited, r"^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$")
        self.c.redeem(VW, deposited)

    def test_long_event_ids_redeem_and_vote(self):
        code = self.sb.admin("issue-lot-codes", "--event", ON_JHV).strip()
        account, _ = self.c.redeem(ON_JHV, code)
        self.assertOk(self.c.ballot(account, ON_JHV, "on25-jhv-wanderfahrt",
                                    [("on25-jhv-wf-o1", None), ("on25-jhv-wf-o2", 1), ("on25-jhv-wf-o3", None)]))
        # The event account belongs to its event only, even within the group.
        self.assertRejected(self.c.ballot(account, ON_VW, "on25-vw-vorsitz", [("on25-vw-vo-o1", 1)]), 105)
        votings = self.c.unsigned({"Message-Type": "voting-list-request", "Date": "2025-01-01T10:00:00+01:00",
                                   "Event-Id": ON_VW, "Voting-Status": "all"})
        self.assertEqual(votings["Event-Id"], ON_VW)
        self.assertEqual([v["id"] for v in votings["Votings"]], ["on25-vw-vorsitz", "on25-vw-beisitz"])

    # ------------------------------------------------ a failing next lot request

    def lot_request(self, event_id, code, path="/"):
        """A lot request with a fresh account: (HTTP status, reply map or the plain body)."""
        client = self.c if path == "/" else self.second
        fresh = Account()
        text = client.signed_text({"Message-Type": "lot-request", "Event-Id": event_id,
                                   "Date": "2025-01-01T10:00:00+01:00",
                                   "Lot-Code~": fresh.encrypt(code, client.server_x)}, fresh)
        status, _, body = self.sb.http("POST", path, text.encode(), {"X-Zelvor-Version": "1.0"})
        if status != 200:
            return status, body
        client.verify(body)
        return status, client.parse(body)

    def test_lot_fault_fails_only_the_next_lot_request(self):
        self.second = Client(self.sb, "/ohne-pruefung")
        self.second.details()
        self.addCleanup(self.sb.admin, "lot-fault", "--mode", "none")
        self.addCleanup(self.sb.admin, "lot-fault", "--mode", "none", "--server", "ohne-pruefung")

        def refused(status, reply):
            self.assertEqual(status, 200)
            self.assertRejected(reply, 207)
            self.assertIn("Bitte versuche es", reply["Rejection-Reason"])

        def failed(status, reply):
            self.assertEqual(status, 200)
            self.assertEqual(reply["Message-Type"], "failure-notice", reply)
            self.assertIn("Teilnahmecode", reply["Failure-Description"])

        def http_500(status, body):
            self.assertEqual(status, 500, body)

        for server, path, event_id in (("main", "/", MV), ("ohne-pruefung", "/ohne-pruefung", "jhv-2025")):
            for mode, check in (("next-refused", refused), ("next-failure", failed), ("next-http-500", http_500)):
                with self.subTest(server=server, mode=mode):
                    code = self.sb.admin("issue-lot-codes", "--server", server, "--event", event_id).strip()
                    self.sb.admin("lot-fault", "--server", server, "--mode", mode)
                    check(*self.lot_request(event_id, code, path))
                    # used up: the same code is then accepted
                    status, reply = self.lot_request(event_id, code, path)
                    self.assertEqual(status, 200)
                    self.assertEqual(reply["Message-Type"], "lot-content", reply)

        # A fault is the named server's only, and "none" withdraws one that is still pending.
        self.sb.admin("lot-fault", "--server", "ohne-pruefung", "--mode", "next-http-500")
        status, reply = self.lot_request(MV, self.sb.admin("issue-lot-codes", "--event", MV).strip())
        self.assertEqual((status, reply["Message-Type"]), (200, "lot-content"))
        self.sb.admin("lot-fault", "--server", "ohne-pruefung", "--mode", "none")
        code = self.sb.admin("issue-lot-codes", "--server", "ohne-pruefung", "--event", "jhv-2025").strip()
        status, reply = self.lot_request("jhv-2025", code, "/ohne-pruefung")
        self.assertEqual((status, reply["Message-Type"]), (200, "lot-content"))

    # ------------------------------------------------ spoiled replies of deposited lot codes

    def registered_participant(self):
        """A participant with registered keys (manual registration): its account."""
        printed = dict(line.split(": ", 1) for line in self.sb.admin("issue-participant").strip().splitlines())
        account = Account(printed["Teilnehmerkennung"])
        self.assertOk(self.c.submit(account, printed["Verifizierungscode"]))
        return account

    def fetch_deposit(self, account, event_id):
        return self.c.signed({"Message-Type": "lot-code-request", "Event-Id": event_id,
                              "Date": "2025-01-01T10:00:00+01:00"}, account)

    @staticmethod
    def deposited_code(account, reply):
        return account.decrypt(reply["Lot-Code~"], base64.b64decode(reply["Original-Public-Key"])[32:])

    def test_deposit_fault_spoils_every_matching_reply_until_none(self):
        self.addCleanup(self.sb.admin, "deposit-fault", "--mode", "none")
        account, other = self.registered_participant(), self.registered_participant()
        for participant in (account, other):
            self.sb.admin("deposit", "--event", VW, "--participant", participant.user_id)
        normal = self.fetch_deposit(account, VW)
        code = self.deposited_code(account, normal)
        self.assertTrue(normal["Original-Sender"].strip())

        # no-sender: the code still decrypts, only the sender is missing; on every request.
        self.sb.admin("deposit-fault", "--mode", "no-sender", "--participant", account.user_id)
        for _ in range(2):
            reply = self.fetch_deposit(account, VW)  # still signed by the server
            self.assertEqual(reply["Message-Type"], "lot-code-deposit", reply)
            self.assertNotIn("Original-Sender", reply)
            self.assertEqual(self.deposited_code(account, reply), code)
        self.assertIn("Original-Sender", self.fetch_deposit(other, VW))  # narrowed to one participant

        # undecryptable: a well-formed cipher text the participant cannot read, the same each time.
        self.sb.admin("deposit-fault", "--mode", "undecryptable", "--event", VW)
        spoiled = [self.fetch_deposit(account, VW) for _ in range(2)]
        self.assertEqual(spoiled[0]["Lot-Code~"], spoiled[1]["Lot-Code~"])
        reply = spoiled[0]
        self.assertTrue(reply["Original-Sender"].strip())
        self.assertEqual(reply["Original-Public-Key"], normal["Original-Public-Key"])
        iv, _, cipher = reply["Lot-Code~"].partition(":")
        self.assertEqual(len(base64.b64decode(iv, validate=True)), 16)
        self.assertEqual(len(base64.b64decode(cipher, validate=True)) % 16, 0)
        self.assertNotEqual(reply["Lot-Code~"], normal["Lot-Code~"])
        with self.assertRaises(ValueError):  # bad padding or no UTF-8: either is a ValueError
            self.deposited_code(account, reply)
        # each participant's deposit its own cipher text, none of them readable
        with self.assertRaises(ValueError):
            self.deposited_code(other, self.fetch_deposit(other, VW))
        # Narrowed to another event or another participant, this deposit is answered normally.
        for narrowed in (("--event", MV), ("--participant", "demo")):
            with self.subTest(narrowed=narrowed):
                self.sb.admin("deposit-fault", "--mode", "undecryptable", *narrowed)
                self.assertEqual(self.fetch_deposit(account, VW)["Lot-Code~"], normal["Lot-Code~"])
        # A participant without a deposit is refused as without a fault.
        self.sb.admin("deposit-fault", "--mode", "no-sender")
        self.assertRejected(self.fetch_deposit(account, MV), 205)

        # none: the normal reply again, and the deposited code redeems.
        self.sb.admin("deposit-fault", "--mode", "none")
        reply = self.fetch_deposit(account, VW)
        self.assertEqual((reply["Lot-Code~"], reply["Original-Sender"]), (normal["Lot-Code~"], normal["Original-Sender"]))
        self.c.redeem(VW, self.deposited_code(account, reply))

    def test_deposit_fault_refuses_unknown_names(self):
        # argument -> what the error names
        for args, named in ((("--mode", "immer"), "immer"),
                            (("--mode", "no-sender", "--event", "gibt-es-nicht"), "gibt-es-nicht"),
                            (("--mode", "undecryptable", "--participant", "niemand"), "niemand")):
            with self.subTest(args=args):
                run = subprocess.run([BIN, "deposit-fault", "--data", self.sb.data, *args],
                                     capture_output=True, text=True, timeout=120)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(named, run.stderr)
        # nothing was stored: a deposit is answered normally
        with open(os.path.join(self.sb.data, "state.json")) as f:
            self.assertNotIn("deposit_fault", json.load(f))

    # ------------------------------------------------ demo-info's short codes

    def server_codes(self):
        """The server list: short code -> listed name."""
        status, _, body = self.sb.http("POST", "/server-list", b"", {"X-Zelvor-Version": "1.0"})
        self.assertEqual(status, 200)
        self.c.verify(body)
        return {e["short_code"]: e["name"] for e in self.c.parse(body)["Server-List"]}

    def test_demo_info_prints_short_codes_that_resolve_and_redeem(self):
        info = self.sb.admin("demo-info")
        codes = re.findall(r"^  Kurzcode[^:]*: (\S+)$", info, re.MULTILINE)
        self.assertEqual(len(codes), 4, info)
        servers = self.server_codes()
        self.assertEqual(len(servers), 2)
        second = Client(self.sb, "/ohne-pruefung")
        second.details()
        # How each code reads (as the client parses it): lot code, then server and event.
        seen = set()
        for text in codes:
            with self.subTest(code=text):
                lot, _, rest = text.rpartition("@")
                pieces = rest.split("/")
                if len(pieces) == 3:  # long form: the host and an event id "group/event"
                    form, host, event_id = "long", pieces[0], pieces[1] + "/" + pieces[2]
                    self.assertEqual(host, f"127.0.0.1:{self.sb.port}")
                    self.assertEqual(servers["sandbox"], host)  # it names the main server
                    self.assertIn(event_id, [e["id"] for e in self.event_list(pieces[1])])
                    client = self.c
                elif len(pieces) == 2:  # short new form: server code and event
                    form, (server_code, event_id) = "short", pieces
                    self.assertIn(server_code, servers)
                    client = self.c if server_code == "sandbox" else second
                else:  # old form: event and server code
                    form, (event_id, server_code) = "old", rest.split(".")
                    self.assertIn(server_code, servers)
                    client = self.c if server_code == "sandbox" else second
                seen.add((form, client is second))
                account, _ = client.redeem(event_id, lot)
                self.assertTrue(client.key_check(account))
        self.assertEqual(seen, {("short", False), ("long", False), ("old", False), ("short", True)})

        # The demo login's deposit: the line says whether it still waits, as the event list does.
        pid, state = re.search(r'für "demo" \(Teilnehmer (\S+)\) in urabstimmung-2025: (.+)$', info,
                               re.MULTILINE).groups()
        listed = {e["id"]: e["lot_code_deposited"] for e in self.c.unsigned(
            {"Message-Type": "event-list-request", "Group-Id": "wg-lindenpark", "Include-Voting-Count": True,
             "Include-Open-Votings": False, "Date": "2025-01-01T10:00:00+01:00"}, Account(pid))["Events"]}
        self.assertEqual(listed[UA], "true" if state == "liegt bereit" else "false")
        self.assertEqual(listed[VW], "false")
        stranger = self.c.unsigned({"Message-Type": "event-list-request", "Group-Id": "wg-lindenpark",
                                    "Date": "2025-01-01T10:00:00+01:00"}, Account())["Events"]
        self.assertEqual({e["lot_code_deposited"] for e in stranger}, {"false"})

    def test_demo_info_address_without_a_running_server(self):
        def long_code_host(*extra):
            info = self.sb.admin("demo-info", *extra)
            return re.search(r"^  Kurzcode lang[^:]*: [^@\s]+@([^/\s]+)/", info, re.MULTILINE).group(1), info
        self.assertEqual(long_code_host("--address", "localhost:8443")[0], "localhost:8443")
        with tempfile.TemporaryDirectory() as folder:
            idle = Sandbox(folder)  # never served
            for record in (None, "dead"):
                with self.subTest(record=record):
                    if record == "dead":  # left behind by a server that was killed
                        gone = subprocess.Popen(["true"])
                        gone.wait()
                        with open(os.path.join(idle.data, "serving.json"), "w") as f:
                            json.dump({"origin": "https://127.0.0.1:1", "pid": gone.pid}, f)
                    info = idle.admin("demo-info")
                    host = re.search(r"^  Kurzcode lang[^:]*: [^@\s]+@([^/\s]+)/", info, re.MULTILINE).group(1)
                    self.assertEqual(host, "127.0.0.1:PORT")
                    self.assertIn("kein serve", info)

    def test_lot_fault_rejects_an_unknown_mode(self):
        run = subprocess.run([BIN, "lot-fault", "--data", self.sb.data, "--mode", "immer"],
                             capture_output=True, text=True, timeout=120)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("immer", run.stderr)
        self.assertIn("lot-fault", subprocess.run([BIN, "--help"], capture_output=True, text=True,
                                                  timeout=120).stdout)

    def test_refusals(self):
        c = self.c
        stranger = Account()
        vd = {"Message-Type": "voting-details-request", "Event-Id": MV, "Voting-Id": "mv25-entlastung",
              "Include-Subgroups": True, "Date": "2025-01-01T10:00:00+01:00"}
        # unsigned where a signature is required
        self.assertRejected(c.unsigned(dict(vd), stranger), 101)
        # wrongly signed: the text was changed after signing
        tampered = c.signed_text(vd, stranger).replace("mv25-entlastung", "mv25-beitrag")
        body = self.sb.post(tampered)
        c.verify(body)
        self.assertRejected(c.parse(body), 102)
        # a signature by another key than the Public-Key carried
        other = Account(stranger.user_id)
        text = c.signed_text(vd, stranger)
        forged = "Signature: '" + base64.b64encode(other.ed.sign(text.split("\n", 1)[1].encode())).decode() + "'\n" + \
            text.split("\n", 1)[1]
        self.assertRejected(c.parse(self.sb.post(forged)), 102)
        # a sender whose keys are not registered
        self.assertRejected(c.signed(vd, stranger), 103)

        lot = {"Message-Type": "lot-request", "Event-Id": MV, "Date": "2025-01-01T10:00:00+01:00"}
        fresh = Account()
        # malformed: wrong check digit
        code = self.codes[0]
        bad = code[:-1] + str((int(code[-1]) + 1) % 10)
        self.assertRejected(c.signed(dict(lot, **{"Lot-Code~": fresh.encrypt(bad, c.server_x)}), fresh), 201)
        # unknown: well formed but never issued
        body = "zzzz" + code[4:-1]
        unknown = body + crc_digits(body)[-1]
        self.assertTrue(crc_pass(unknown, "####-####-####-####", 1))
        self.assertRejected(c.signed(dict(lot, **{"Lot-Code~": fresh.encrypt(unknown, c.server_x)}), fresh), 202)
        # a credential that does not match, then the right one; then the code is spent
        reply = c.signed(dict(lot, **{"Lot-Code~": fresh.encrypt(code, c.server_x)}), fresh)
        content = yaml.load(fresh.decrypt(reply["Lot-Content~"], c.server_x), Loader=yaml.BaseLoader)
        account = Account(content["participant_id"])
        self.assertRejected(c.submit(account, "falsch", MV), 204)
        self.assertRejected(c.submit(Account(content["participant_id"]), content["credential"], UA), 105)
        self.assertOk(c.submit(account, content["credential"], MV))
        again = Account()
        self.assertRejected(c.signed(dict(lot, **{"Lot-Code~": again.encrypt(code, c.server_x)}), again), 203)
        # ballots: voting not open, value outside the scale, too many choices, unknown option
        self.assertRejected(c.ballot(account, MV, "mv25-jugendwart", [("mv25-jw-o1", 1), ("mv25-jw-o2", None)]), 301)
        self.assertRejected(c.ballot(account, MV, "mv25-sommerfest", [("mv25-sf-o1", 1)]), 301)
        self.assertRejected(c.ballot(account, MV, "mv25-sonntag", [("mv25-so-o1", 3)]), 302)
        self.assertRejected(c.ballot(account, MV, "mv25-entlastung", [("mv25-entlastung-o1", 2)]), 302)
        self.assertRejected(c.ballot(account, MV, "mv25-beisitz",
                                     [("mv25-bs-o1", 1), ("mv25-bs-o2", 1), ("mv25-bs-o3", 1)]), 303)
        self.assertRejected(c.ballot(account, MV, "mv25-kassenpruefung", [("mv25-kp-o1", 1), ("mv25-kp-o2", 1)]), 303)
        self.assertRejected(c.ballot(account, MV, "mv25-sonntag", [("nicht-da", 1)]), 304)
        # an event account may not vote in another event
        self.assertRejected(c.ballot(account, UA, "ua25-variante", [("ua25-va-o1", 1)]), 105)
        # a message addressed to another server
        m = {"Message-Type": "participant-details-request", "Participant-Id": account.user_id, "Date": "x"}
        text = c.signed_text(m, account).replace("To: \"127.0.0.1\"", "To: \"voting.example.org\"")
        head, _, rest = text.partition("\n")
        text = "Signature: '" + base64.b64encode(account.ed.sign(rest.encode())).decode() + "'\n" + rest
        self.assertRejected(c.parse(self.sb.post(text)), 104)

    def test_malformed_requests_get_failure_notices(self):
        for body in ["::: kein yaml [", "- nur\n- eine Liste\n", "Message-Type: gibt-es-nicht\n",
                     "Date: 2025\n", "Message-Type: event-list-request\n", "Signature: 'abc'",
                     "Signature: [\nMessage-Type: ballot\n"]:
            reply = self.c.parse(self.sb.post(body))
            self.assertEqual(reply["Message-Type"], "failure-notice", body)
            self.assertTrue(reply["Failure-Description"].strip())
        account, _ = self.c.redeem(MV, self.codes[5])
        reply = self.c.signed({"Message-Type": "ballot", "Event-Id": MV, "Voting-Id": "mv25-sonntag",
                               "Votes": "keine Liste"}, account)
        self.assertEqual(reply["Message-Type"], "failure-notice")
        # An oversized body is refused by the transport and the sandbox goes on.
        status, _, _ = self.sb.http("POST", "/", b"Message-Type: x\n" + b"a" * (2 * 1024 * 1024))
        self.assertEqual(status, 413)
        self.c.details()

    def test_ballots_of_every_type_replacement_and_counting(self):
        c = self.c
        a, _ = c.redeem(MV, self.codes[1])
        b, _ = c.redeem(MV, self.codes[2])
        ballots = {
            "mv25-entlastung": [("mv25-entlastung-o1", 1)],
            # a vote of 1, 4 and 10 must be explained under these votings' rules
            "mv25-kassenpruefung": [("mv25-kp-o1", None), ("mv25-kp-o2", 1, "Erfahren"), ("mv25-kp-o3", None)],
            "mv25-beisitz": [("mv25-bs-o1", 1), ("mv25-bs-o2", None), ("mv25-bs-o3", 1), ("mv25-bs-o4", None)],
            "mv25-angebote": [(f"mv25-an-o{i}", 1, "Dafür") for i in range(1, 6)],  # each choice explained
            "mv25-sonntag": [("mv25-so-o1", 2), ("mv25-so-o2", 1), ("mv25-so-o3", 0)],
            "mv25-beitrag": [("mv25-be-o1", 4, "Reicht nicht"), ("mv25-be-o2", 0), ("mv25-be-o3", -100)],
            "mv25-ruecklage": [("mv25-rl-o1", 10, "Zu früh"), ("mv25-rl-o2", 5), ("mv25-rl-o3", 0)],
        }
        for voting, votes in ballots.items():
            self.assertOk(c.ballot(a, MV, voting, votes, comment="Gut vorbereitet." if voting == "mv25-entlastung" else None))
        # voting details for a registered participant
        vd = c.signed({"Message-Type": "voting-details-request", "Event-Id": MV, "Voting-Id": "mv25-sonntag",
                       "Include-Subgroups": True, "Date": "2025-01-01T10:00:00+01:00"}, a)
        self.assertEqual([o["id"] for o in vd["Voting-Data"]["options"]], ["mv25-so-o1", "mv25-so-o2", "mv25-so-o3"])

        # A's second ballot replaces the first; the restart in between loses nothing.
        self.sb.stop()
        self.sb.start()
        self.assertOk(c.ballot(a, MV, "mv25-sonntag", [("mv25-so-o1", 0), ("mv25-so-o2", 1), ("mv25-so-o3", 2)]))
        self.assertOk(c.ballot(b, MV, "mv25-sonntag", [("mv25-so-o1", 0), ("mv25-so-o2", 2), ("mv25-so-o3", -100)]))
        self.sb.admin("close", "--voting", "mv25-sonntag")
        votings = c.unsigned({"Message-Type": "voting-list-request", "Date": "2025-01-01T10:00:00+01:00",
                              "Event-Id": MV, "Voting-Status": "all"})["Votings"]
        result = [v for v in votings if v["id"] == "mv25-sonntag"][0]["voting_result"]
        self.assertEqual(result["participants"], "2")
        self.assertEqual(result["invalid"], "0")
        # Counts per vote value; a vote key names the value after its last ":".
        opts = {option: {key.rpartition(":")[2]: n for key, n in counts.items()}
                for option, counts in result["options"].items()}
        self.assertEqual(opts["mv25-so-o1"], {"0": "2", "1": "0", "2": "0", "-100": "0"})
        self.assertEqual(opts["mv25-so-o2"], {"0": "0", "1": "1", "2": "1", "-100": "0"})
        self.assertEqual(opts["mv25-so-o3"], {"0": "0", "1": "0", "2": "1", "-100": "1"})

        def resistance(counts):
            pairs = [(int(k), int(n)) for k, n in counts.items() if int(k) != -100]
            return sum(k * n for k, n in pairs) / sum(n for _, n in pairs)
        # by hand: o2 = (1*1 + 2*1) / 2 = 1.5; o3 = 2*1 / 1 = 2.0 (the abstention does not count)
        self.assertAlmostEqual(resistance(opts["mv25-so-o2"]), 1.5)
        self.assertAlmostEqual(resistance(opts["mv25-so-o3"]), 2.0)
        self.assertIn("Widerstand 1.50", self.sb.admin("results", "--voting", "mv25-sonntag"))
        # closed now: a further ballot is refused
        self.assertRejected(c.ballot(a, MV, "mv25-sonntag", [("mv25-so-o1", 1)]), 301)
        self.sb.admin("open", "--voting", "mv25-sonntag")
        self.assertOk(c.ballot(a, MV, "mv25-sonntag", [("mv25-so-o1", 1)]))

    def test_key_check_and_re_registration(self):
        c = self.c
        account, credential = c.redeem(MV, self.codes[3])
        self.assertTrue(c.key_check(account))
        other_device = Account(account.user_id)
        self.assertOk(c.submit(other_device, credential, MV))
        self.assertFalse(c.key_check(account))
        self.assertTrue(c.key_check(other_device))
        # the old keys no longer count as registered
        self.assertRejected(c.ballot(account, MV, "mv25-entlastung", [("mv25-entlastung-o1", 0)]), 103)
        # only one's own participant data
        reply = c.signed({"Message-Type": "participant-details-request", "Participant-Id": "jemand-anders",
                          "Date": "2025-01-01T10:00:00+01:00"}, other_device)
        self.assertRejected(reply, 105)

    def test_key_service_deposit_and_redemption(self):
        c = self.c
        info = self.sb.admin("demo-info")
        password = re.search(r'Benutzer "demo", Passwort "([^"]+)"', info).group(1)
        short = re.search(r"Kurzcode \S+: (\S+)@sandbox/mv-2025", info).group(1)
        self.assertTrue(crc_pass(short, "####-####-####-####", 1))

        def get_json(url):
            u = urllib.parse.urlsplit(url)
            status, _, body = self.sb.http("GET", u.path + ("?" + u.query if u.query else ""), host=u.hostname)
            self.assertEqual(status, 200, body)
            return json.loads(body)

        base = f"https://127.0.0.1:{self.sb.port}/keys/status"
        first = get_json(base)
        self.assertIn("redirect", first)
        self.assertNotIn("profile", first)
        login_url = urllib.parse.urlsplit(first["redirect"])
        session = urllib.parse.parse_qs(login_url.query)["session"][0]
        status, _, page = self.sb.http("GET", login_url.path + "?" + login_url.query)
        self.assertEqual(status, 200)
        self.assertIn("Benutzername", page)
        self.assertIn('lang="de"', page)
        form = {"Content-Type": "application/x-www-form-urlencoded"}
        status, _, page = self.sb.http("POST", "/keys/login", urllib.parse.urlencode(
            {"session": session, "username": "demo", "password": "falsch"}).encode(), form)
        self.assertEqual(status, 401)
        self.assertIn("falsch", page)
        status, headers, _ = self.sb.http("POST", "/keys/login", urllib.parse.urlencode(
            {"session": session, "username": "demo", "password": password}).encode(), form)
        self.assertEqual(status, 303)
        self.assertIn("success=1", dict(headers)["Location"])

        record = get_json(first["url_status"])
        self.assertEqual(record["participant_status"], "unregistered")
        self.assertIn("id", record["profile"])
        self.assertNotIn("credential", record)
        pid = record["participant_id"]
        registered = get_json(record["url_register"])
        self.assertEqual(registered["participant_status"], "complete")
        self.assertEqual(get_json(record["url_register"])["credential"], registered["credential"])
        own = Account(pid)
        self.assertOk(c.submit(own, registered["credential"]))
        self.assertTrue(c.key_check(own))

        # the deposited lot code of the second event
        events = c.unsigned({"Message-Type": "event-list-request", "Group-Id": "wg-lindenpark",
                             "Include-Voting-Count": True, "Include-Open-Votings": False,
                             "Include-Admin-Info": False, "Date": "2025-01-01T10:00:00+01:00"}, own)["Events"]
        self.assertEqual(events[0]["lot_code_deposited"], "true")
        deposit = c.signed({"Message-Type": "lot-code-request", "Event-Id": UA,
                            "Date": "2025-01-01T10:00:00+01:00"}, own)
        self.assertTrue(deposit["Original-Sender"])
        self.assertTrue(deposit["Date"])
        depositor_x = base64.b64decode(deposit["Original-Public-Key"])[32:]
        lot_code = own.decrypt(deposit["Lot-Code~"], depositor_x)
        self.assertTrue(crc_pass(lot_code, "0000-0000-0000", 2))
        event_account, _ = c.redeem(UA, lot_code)
        self.assertOk(c.ballot(event_account, UA, "ua25-variante", [("ua25-va-o1", None), ("ua25-va-o2", 1),
                                                                     ("ua25-va-o3", None)]))
        events = c.unsigned({"Message-Type": "event-list-request", "Group-Id": "wg-lindenpark",
                             "Include-Voting-Count": True, "Include-Open-Votings": False,
                             "Include-Admin-Info": False, "Date": "2025-01-01T10:00:00+01:00"}, own)["Events"]
        self.assertEqual(events[0]["lot_code_deposited"], "false")
        # a deposit for a participant with keys is encrypted at once
        self.sb.admin("deposit", "--event", MV, "--participant", pid)
        deposit = c.signed({"Message-Type": "lot-code-request", "Event-Id": MV, "Date": "x"}, own)
        self.assertTrue(crc_pass(own.decrypt(deposit["Lot-Code~"], depositor_x), "####-####-####-####", 1))
        self.assertRejected(c.signed({"Message-Type": "lot-code-request", "Event-Id": UA, "Date": "x"},
                                     Account()), 103)

        # renewal from a second device hands out a new credential; the first keys stop matching
        second = get_json(base)
        sess2 = urllib.parse.parse_qs(urllib.parse.urlsplit(second["redirect"]).query)["session"][0]
        self.sb.http("POST", "/keys/login", urllib.parse.urlencode(
            {"session": sess2, "username": "demo", "password": password}).encode(), form)
        record2 = get_json(second["url_status"])
        self.assertEqual(record2["participant_status"], "complete")
        renewed = get_json(record2["url_renewal"])
        self.assertNotEqual(renewed["credential"], registered["credential"])
        device2 = Account(pid)
        self.assertRejected(c.submit(device2, registered["credential"]), 204)
        self.assertOk(c.submit(device2, renewed["credential"]))
        self.assertFalse(c.key_check(own))
        # logout ends the session's login
        out = get_json(record2["url_logout"])
        self.assertIn("redirect", out)
        self.assertNotIn("profile", out)

    def test_signup_page_creates_a_login(self):
        first = json.loads(self.sb.http("GET", "/keys/status")[2])
        session = urllib.parse.parse_qs(urllib.parse.urlsplit(first["redirect"]).query)["session"][0]
        form = {"Content-Type": "application/x-www-form-urlencoded"}
        status, _, page = self.sb.http("GET", "/keys/signup?session=" + session)
        self.assertIn("Registrierung", page)
        status, _, page = self.sb.http("POST", "/keys/signup", urllib.parse.urlencode(
            {"session": session, "username": "<b>x", "email": "", "password": "kurz", "password2": "kurz"}).encode(), form)
        self.assertEqual(status, 400)
        self.assertNotIn("<b>x", page)
        status, _, _ = self.sb.http("POST", "/keys/signup", urllib.parse.urlencode(
            {"session": session, "username": "erika", "email": "erika@example.org", "password": "geheim123",
             "password2": "geheim123"}).encode(), form)
        self.assertEqual(status, 303)
        record = json.loads(self.sb.http("GET", urllib.parse.urlsplit(first["url_status"]).path + "?session=" + session)[2])
        self.assertEqual(record["profile"]["name"], "erika")
        self.assertEqual(record["participant_status"], "unregistered")

    def test_replayed_signed_requests_are_refused(self):
        c = self.c
        account, credential = c.redeem(MV, self.codes[6])
        # (below 8: no comment is required)
        a_votes = [("mv25-rl-o1", 7), ("mv25-rl-o2", 5), ("mv25-rl-o3", 0)]
        b_votes = [("mv25-rl-o1", 0), ("mv25-rl-o2", 5), ("mv25-rl-o3", 7)]
        m = {"Message-Type": "ballot", "Event-Id": MV, "Voting-Id": "mv25-ruecklage"}
        ballot_a = c.signed_text(dict(m, Votes=[dict(id=i, vote=v) for i, v in a_votes]), account)
        ballot_b = c.signed_text(dict(m, Votes=[dict(id=i, vote=v) for i, v in b_votes]), account)
        self.assertOk(c.parse(self.sb.post(ballot_a)))
        self.assertOk(c.parse(self.sb.post(ballot_b)))
        # The same bytes of A again: refused, also after a restart.
        self.sb.stop()
        self.sb.start()
        body = self.sb.post(ballot_a)
        c.verify(body)
        reply = c.parse(body)
        self.assertRejected(reply, 107)
        self.assertIn("bereits angenommen", reply["Rejection-Reason"])
        # B is the ballot that counts.
        with open(os.path.join(self.sb.data, "state.json")) as f:
            stored = json.load(f)["ballots"]["mv25-ruecklage"][account.user_id]
        self.assertEqual({o["id"]: o["vote"] for o in stored["votes"]}, dict(b_votes))
        # A key submission replayed after another device took over would register the old keys.
        second = Account(account.user_id)
        first_submission = c.signed_text({"Message-Type": "key-submission", "Event-Id": MV,
                                          "Credential~": account.encrypt(credential, c.server_x)}, account)
        self.assertOk(c.parse(self.sb.post(first_submission)))
        self.assertOk(c.submit(second, credential, MV))
        self.assertRejected(c.parse(self.sb.post(first_submission)), 107)
        self.assertTrue(c.key_check(second))
        # A replayed lot-request is refused: it would void the credential just handed out.
        fresh = Account()
        lot = c.signed_text({"Message-Type": "lot-request", "Event-Id": MV, "Date": "2025-01-01T10:00:00+01:00",
                             "Lot-Code~": fresh.encrypt(self.codes[7], c.server_x)}, fresh)
        self.assertEqual(c.parse(self.sb.post(lot))["Message-Type"], "lot-content")
        self.assertRejected(c.parse(self.sb.post(lot)), 107)

    def test_login_is_locked_after_failures(self):
        def new_session():
            first = json.loads(self.sb.http("GET", "/keys/status")[2])
            return first, urllib.parse.parse_qs(urllib.parse.urlsplit(first["redirect"]).query)["session"][0]
        form = {"Content-Type": "application/x-www-form-urlencoded"}
        _, signup_session = new_session()
        status, _, _ = self.sb.http("POST", "/keys/signup", urllib.parse.urlencode(
            {"session": signup_session, "username": "bruno", "email": "", "password": "geheim123",
             "password2": "geheim123"}).encode(), form)
        self.assertEqual(status, 303)
        first, session = new_session()

        def log_in(password):
            return self.sb.http("POST", "/keys/login", urllib.parse.urlencode(
                {"session": session, "username": "bruno", "password": password}).encode(), form)
        for _ in range(5):
            self.assertEqual(log_in("falsch")[0], 401)
        status, headers, page = log_in("geheim123")
        self.assertEqual(status, 429)
        self.assertIn("Zu viele fehlgeschlagene Anmeldeversuche", page)
        self.assertGreater(int(dict(headers)["Retry-After"]), 0)
        record = json.loads(self.sb.http("GET", urllib.parse.urlsplit(first["url_status"]).path + "?session=" + session)[2])
        self.assertNotIn("profile", record)

    def test_announced_oversized_body_is_refused_before_reading(self):
        def announce(path, expect_continue):
            """Sends only the headers of a 100 MB request; the first status line and headers."""
            with socket.create_connection(("127.0.0.1", self.sb.port), timeout=30) as raw_socket:
                with self.sb.context.wrap_socket(raw_socket, server_hostname="127.0.0.1") as tls:
                    tls.sendall((f"POST {path} HTTP/1.1\r\nHost: 127.0.0.1:{self.sb.port}\r\n"
                                 f"Content-Type: text/plain\r\nContent-Length: {100 * 1024 * 1024}\r\n" +
                                 ("Expect: 100-continue\r\n" if expect_continue else "") + "\r\n").encode())
                    head = b""
                    while b"\r\n\r\n" not in head:
                        chunk = tls.recv(4096)
                        if not chunk:
                            break
                        head += chunk
                    return head.decode("latin-1")
        for path in ("/", "/keys/login"):
            # Asked first, the server refuses instead of inviting the body ("100 Continue").
            self.assertTrue(announce(path, True).startswith("HTTP/1.1 413 "), path)
            # Not asked, it answers without waiting for the body, and closes the connection.
            head = announce(path, False)
            self.assertTrue(head.startswith("HTTP/1.1 413 "), head)
            self.assertIn("connection: close", head.lower())
        self.c.details()

    def test_alias_amplification_is_refused(self):
        # 60 KB behind one anchor, referred to 1000 times: about 60 MB once expanded. The request
        # is otherwise a valid one; only the reader's bound on what aliases expand to refuses it.
        big = "x" * 60000
        text = "Message-Type: group-list-request\nPad: &x \"" + big + "\"\nMore:\n" + "".join("  - *x\n" for _ in range(1000))
        self.assertLess(len(text), 80000)
        reply = self.c.parse(self.sb.post(text))
        self.assertEqual(reply["Message-Type"], "failure-notice", str(reply)[:200])
        self.assertTrue(reply["Failure-Description"].strip())
        self.c.details()

    def test_reply_map_keys_are_texts(self):
        # Read by a YAML reader that resolves plain scalars (as other clients do), every map key
        # of a reply is still a text: vote values as keys, for one, must not turn into numbers.
        body = self.sb.post(to_yaml({"Message-Type": "event-details-request", "Event-Id": MV,
                                     "Date": "2025-01-01T10:00:00+01:00"}) + "\n")
        self.c.verify(body)

        def keys(node, path="$"):
            if isinstance(node, dict):
                for k, v in node.items():
                    yield k, path
                    yield from keys(v, f"{path}.{k}")
            elif isinstance(node, list):
                for i, v in enumerate(node):
                    yield from keys(v, f"{path}[{i}]")
        reply = yaml.safe_load(body)
        finished = [v for v in reply["Votings"] if v["status"] == "finished"][0]
        self.assertTrue(finished["voting_result"]["options"])
        for key, path in keys(reply):
            self.assertIsInstance(key, str, path)

    def test_server_list_and_update_feed(self):
        status, _, body = self.sb.http("POST", "/server-list", b"", {"X-Zelvor-Version": "1.0"}, host="localhost")
        self.assertEqual(status, 200)
        self.c.verify(body)
        entry = self.c.parse(body)["Server-List"][0]
        self.assertEqual(entry["name"], f"localhost:{self.sb.port}")
        self.assertEqual(entry["short_code"], "sandbox")
        self.assertTrue(entry["description"])
        status, _, feed = self.sb.http("GET", "/revision/index.yaml.php?appClient=linux")
        self.assertEqual(status, 200)
        doc = yaml.load(feed, Loader=yaml.BaseLoader)
        self.assertRegex(doc["App-Revision"], r"^\d+\.\d+")
        self.assertTrue(doc["App-Filename"])
        self.assertTrue(doc["App-Dir"].startswith("/"))

    def test_init_keeps_existing_state(self):
        def state_text():
            with open(os.path.join(self.sb.data, "state.json")) as f:
                return f.read()
        before = json.loads(state_text())
        self.sb.admin("init")
        after = json.loads(state_text())
        self.assertEqual(before["lot_codes"].keys(), after["lot_codes"].keys())
        # lot codes are kept only as digests
        self.assertFalse(any(code in state_text() for code in self.codes))
        self.assertEqual(os.stat(os.path.join(self.sb.data, "keys.json")).st_mode & 0o077, 0)

    # ------------------------------------------------ the second server, manual registration

    def test_server_list_names_both_servers(self):
        for host in ("127.0.0.1", "localhost"):
            status, _, body = self.sb.http("POST", "/server-list", b"", {"X-Zelvor-Version": "1.0"}, host=host)
            self.assertEqual(status, 200)
            self.c.verify(body)
            main, second = self.c.parse(body)["Server-List"]
            origin = f"{host}:{self.sb.port}"
            self.assertEqual((main["name"], main["short_code"], main["key_manager"]),
                             (origin, "sandbox", f"https://{origin}/keys/status"))
            self.assertEqual((second["name"], second["short_code"], second["key_manager"]),
                             (origin + "/ohne-pruefung", "ohne-pruefung", ""))
            # Both show the same host name in the client: the descriptions tell them apart.
            self.assertTrue(second["description"].strip())
            self.assertNotEqual(main["description"], second["description"])
            self.assertIn("ohne", second["description"].lower())

    def test_second_server_has_its_own_keys_state_and_no_key_service(self):
        second = Client(self.sb, "/ohne-pruefung")
        reply = second.details()  # verified with the keys it names
        self.assertNotEqual(reply["Public-Key"], self.c.details()["Public-Key"])
        self.assertEqual(reply["Server-Data"]["key_manager"], "")
        self.assertEqual(reply["Server-Data"]["name"], f"127.0.0.1:{self.sb.port}/ohne-pruefung")
        self.assertEqual([g["id"] for g in reply["Groups"]], ["kgv-sonnenhang"])
        # A signed reply of the second server does not verify with the main server's key.
        body = second.post(to_yaml({"Message-Type": "group-list-request", "Date": "2025-01-01T10:00:00+01:00"}) + "\n")
        second.verify(body)
        with self.assertRaises(Exception):
            self.c.verify(body)

        events = second.unsigned({"Message-Type": "event-list-request", "Group-Id": "kgv-sonnenhang",
                                  "Include-Voting-Count": True, "Include-Open-Votings": True,
                                  "Include-Admin-Info": False, "Date": "2025-01-01T10:00:00+01:00"})["Events"]
        self.assertEqual([e["id"] for e in events], ["jhv-2025"])
        self.assertGreaterEqual(len(events[0]["open_votings"]), 2)
        pattern = events[0]["lot_code_rules"]["pattern"]
        codes = self.sb.admin("issue-lot-codes", "--server", "ohne-pruefung", "--event", "jhv-2025",
                              "--count", "2").split()
        for code in codes:
            self.assertTrue(crc_pass(code, pattern, 1), code)
        # Redeeming, registering keys and voting, every reply signed with the second server's key.
        account, _ = second.redeem("jhv-2025", codes[0])
        self.assertTrue(second.key_check(account))
        self.assertOk(second.ballot(account, "jhv-2025", "jhv25-wasser", [("jhv25-wa-o1", 1)]))
        self.sb.admin("close", "--server", "ohne-pruefung", "--voting", "jhv25-wasser")
        self.assertIn("Teilnehmer: 1", self.sb.admin("results", "--server", "ohne-pruefung", "--voting", "jhv25-wasser"))
        # Its participants and events are its own: the main server knows neither.
        self.assertRejected(self.c.signed({"Message-Type": "participant-details-request",
                                           "Participant-Id": account.user_id, "Date": "x"}, account), 106)
        fresh = Account()
        self.assertRejected(self.c.signed({"Message-Type": "lot-request", "Event-Id": "jhv-2025", "Date": "x",
                                           "Lot-Code~": fresh.encrypt(codes[1], self.c.server_x)}, fresh), 106)

    def test_manual_registration_with_an_issued_participant(self):
        for server, path in (("main", "/"), ("ohne-pruefung", "/ohne-pruefung")):
            with self.subTest(server=server):
                client = Client(self.sb, path)
                client.details()
                run = subprocess.run([BIN, "issue-participant", "--data", self.sb.data, "--server", server],
                                     capture_output=True, text=True, timeout=120)
                self.assertEqual(run.returncode, 0, run.stderr)
                printed = dict(line.split(": ", 1) for line in run.stdout.strip().splitlines())
                pid, code = printed["Teilnehmerkennung"], printed["Verifizierungscode"]
                self.assertGreaterEqual(min(len(pid), len(code)), 4)  # the client's fields need four
                self.assertNotIn(code, run.stderr)
                folder = self.sb.data if server == "main" else os.path.join(self.sb.data, "ohne-pruefung")
                with open(os.path.join(folder, "state.json")) as f:
                    state_text = f.read()
                self.assertIn(pid, state_text)
                self.assertNotIn(code, state_text)  # only its digest is kept

                account = Account(pid)
                self.assertRejected(client.submit(account, code[:-1] + ("A" if code[-1] != "A" else "B")), 204)
                self.assertRejected(client.submit(Account("tn-unbekannt"), code), 204)
                self.assertOk(client.submit(account, code))
                self.assertTrue(client.key_check(account))
                # The same code registers the participant's keys from another device.
                other_device = Account(pid)
                self.assertOk(client.submit(other_device, code))
                self.assertTrue(client.key_check(other_device))

    # ------------------------------------------------ the key service's faults

    def status_at(self, url):
        u = urllib.parse.urlsplit(url)
        return self.sb.http("GET", u.path + ("?" + u.query if u.query else ""), host=u.hostname)

    def fault(self, mode, *extra):
        self.sb.admin("key-service-fault", "--mode", mode, *extra)
        self.addCleanup(self.sb.admin, "key-service-fault", "--mode", "none")

    def test_key_service_faults_change_only_the_status_replies(self):
        # A session logged in through the sign-up page: its normal record carries a profile.
        first = json.loads(self.status_at(f"https://127.0.0.1:{self.sb.port}/keys/status")[2])
        login_page = first["redirect"]
        session = urllib.parse.parse_qs(urllib.parse.urlsplit(login_page).query)["session"][0]
        status, _, _ = self.sb.http("POST", "/keys/signup", urllib.parse.urlencode(
            {"session": session, "username": "greta", "email": "", "password": "geheim123",
             "password2": "geheim123"}).encode(), {"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(status, 303)
        normal = json.loads(self.status_at(first["url_status"])[2])
        self.assertIn("profile", normal)

        def not_json(status, body):
            self.assertEqual(status, 200)
            with self.assertRaises(ValueError):
                json.loads(body)

        def http_500(status, body):
            self.assertEqual(status, 500)

        def credential_without_profile(status, body):
            self.assertEqual(status, 200)
            record = json.loads(body)
            self.assertTrue(record["credential"])
            self.assertNotIn("profile", record)

        for mode, check in (("not-json", not_json), ("http-500", http_500),
                            ("credential-without-profile", credential_without_profile)):
            with self.subTest(mode=mode):
                self.sb.admin("key-service-fault", "--mode", mode)
                status, _, body = self.status_at(normal["url_status"])
                check(status, body)
                # The login pages stay usable.
                self.assertEqual(self.status_at(login_page)[0], 200)
        self.sb.admin("key-service-fault", "--mode", "none")
        self.assertEqual(json.loads(self.status_at(normal["url_status"])[2]).keys(), normal.keys())

    def test_slow_status_replies_come_late(self):
        self.fault("slow", "--seconds", "2")
        started = time.monotonic()
        status, _, body = self.status_at(f"https://127.0.0.1:{self.sb.port}/keys/status")
        self.assertGreaterEqual(time.monotonic() - started, 2.0)
        self.assertEqual(status, 200)
        self.assertIn("url_status", json.loads(body))

    def test_foreign_redirect_login_on_the_other_host_is_seen_on_the_first(self):
        form = {"Content-Type": "application/x-www-form-urlencoded"}
        # A login to use (made through the sign-up page, which logs its own session in).
        signup = json.loads(self.status_at(f"https://127.0.0.1:{self.sb.port}/keys/status")[2])
        signup_session = urllib.parse.parse_qs(urllib.parse.urlsplit(signup["redirect"]).query)["session"][0]
        status, _, _ = self.sb.http("POST", "/keys/signup", urllib.parse.urlencode(
            {"session": signup_session, "username": "frieda", "email": "", "password": "geheim123",
             "password2": "geheim123"}).encode(), form)
        self.assertEqual(status, 303)
        self.fault("foreign-redirect")
        for first, other in (("127.0.0.1", "localhost"), ("localhost", "127.0.0.1")):
            with self.subTest(first=first):
                record = json.loads(self.status_at(f"https://{first}:{self.sb.port}/keys/status")[2])
                redirect = urllib.parse.urlsplit(record["redirect"])
                self.assertEqual((redirect.scheme, redirect.hostname, redirect.port), ("https", other, self.sb.port))
                self.assertEqual(urllib.parse.urlsplit(record["url_status"]).hostname, first)
                session = urllib.parse.parse_qs(redirect.query)["session"][0]
                self.assertEqual(self.status_at(record["redirect"])[0], 200)
                status, headers, _ = self.sb.http("POST", "/keys/login", urllib.parse.urlencode(
                    {"session": session, "username": "frieda", "password": "geheim123"}).encode(), form, host=other)
                self.assertEqual(status, 303)
                seen = json.loads(self.status_at(record["url_status"])[2])
                self.assertEqual(seen["profile"]["name"], "frieda")
                self.assertEqual(seen["participant_status"], "unregistered")
                for key in ("url_register", "url_renewal", "url_logout", "url_status"):
                    self.assertTrue(seen[key].startswith(f"https://{first}:{self.sb.port}/keys/"), seen[key])
                self.status_at(seen["url_logout"])

    def test_key_service_addresses_follow_the_requested_host(self):
        for host in ("127.0.0.1", "localhost"):
            with self.subTest(host=host):
                record = json.loads(self.status_at(f"https://{host}:{self.sb.port}/keys/status")[2])
                self.assertEqual(set(record), {"redirect", "url_status"})
                for key in ("redirect", "url_status"):
                    self.assertTrue(record[key].startswith(f"https://{host}:{self.sb.port}/keys/"), record[key])


class OlderDataFolderTest(unittest.TestCase):
    """A data folder of an older sandbox is served: with both servers, and with the demo content
    added since, keeping what it held."""

    def test_serve_adds_the_missing_second_server(self):
        with tempfile.TemporaryDirectory() as folder:
            sb = Sandbox(folder)
            shutil.rmtree(os.path.join(sb.data, "ohne-pruefung"))
            sb.start()
            try:
                client = Client(sb)
                client.details()
                status, _, body = sb.http("POST", "/server-list", b"")
                self.assertEqual(status, 200)
                client.verify(body)
                self.assertEqual([e["short_code"] for e in client.parse(body)["Server-List"]],
                                 ["sandbox", "ohne-pruefung"])
                second = Client(sb, "/ohne-pruefung")
                self.assertEqual([g["id"] for g in second.details()["Groups"]], ["kgv-sonnenhang"])
                self.assertEqual(os.stat(os.path.join(sb.data, "ohne-pruefung", "keys.json")).st_mode & 0o077, 0)
            finally:
                sb.stop()

    def test_second_version_gains_the_extraordinary_meeting_with_its_results(self):
        with tempfile.TemporaryDirectory() as folder:
            sb = Sandbox(folder)
            path = os.path.join(sb.data, "state.json")
            with open(path) as f:
                state = json.load(f)
            state["version"] = 2
            state["events"] = [e for e in state["events"] if e["id"] != AMV]
            state["votings"] = [v for v in state["votings"] if v["event_id"] != AMV]
            state["ballots"] = {k: b for k, b in state["ballots"].items() if not k.startswith("amv25-")}
            # a voting of version 2 closed anew by the operator keeps its own result
            state["ballots"]["mv24-hallenzeiten"] = {}
            for v in state["votings"]:
                if v["id"] == "mv24-hallenzeiten":
                    v["result"] = {"participants": 0, "invalid": 0, "options": []}
            with open(path, "w") as f:
                json.dump(state, f)
            sb.start()
            try:
                client = Client(sb)
                client.details()
                events = client.unsigned({"Message-Type": "event-list-request", "Group-Id": "tsv-birkenau",
                                          "Include-Voting-Count": True, "Include-Open-Votings": False,
                                          "Date": "2025-01-01T10:00:00+01:00"})["Events"]
                self.assertEqual([e["id"] for e in events], [MV, MV24, AMV])
                self.assertEqual(events[2]["voting_count"], {"idle": "0", "open": "4", "closed": "3", "finished": "4"})
                votings = {v["id"]: v for v in client.unsigned({
                    "Message-Type": "event-details-request", "Event-Id": MV24,
                    "Date": "2025-01-01T10:00:00+01:00"})["Votings"] + client.unsigned({
                        "Message-Type": "event-details-request", "Event-Id": AMV,
                        "Date": "2025-01-01T10:00:00+01:00"})["Votings"]}
                self.assertEqual(votings["amv25-protokoll"]["voting_result"]["participants"], "12")
                self.assertEqual(votings["mv24-hallenzeiten"]["voting_result"]["participants"], "0")
                with open(path) as f:
                    self.assertEqual(json.load(f)["version"], 3)
            finally:
                sb.stop()

    def test_older_main_server_keeps_its_state_and_gains_the_new_events(self):
        with tempfile.TemporaryDirectory() as folder:
            sb = Sandbox(folder)
            code = sb.admin("issue-lot-codes", "--event", MV).strip()
            # The state as the first version wrote it: two groups, two events, no lot-request fault.
            path = os.path.join(sb.data, "state.json")
            with open(path) as f:
                state = json.load(f)
            state["version"] = 1
            state["groups"] = [g for g in state["groups"] if g["id"] in ("tsv-birkenau", "wg-lindenpark")]
            state["events"] = [e for e in state["events"] if e["id"] in (MV, UA)]
            state["votings"] = [v for v in state["votings"] if v["event_id"] in (MV, UA)]
            kept = {v["id"] for v in state["votings"]}
            state["ballots"] = {k: b for k, b in state["ballots"].items() if k in kept}
            # ...where a ballot had been cast.
            state["ballots"]["mv25-sonntag"] = {"frueher": {"votes": [{"id": "mv25-so-o1", "vote": 1, "comment": ""}],
                                                            "comment": ""}}
            with open(path, "w") as f:
                json.dump(state, f)
            sb.start()
            try:
                client = Client(sb)
                self.assertEqual([g["id"] for g in client.details()["Groups"]],
                                 ["tsv-birkenau", "wg-lindenpark", "ortsverein-nord"])
                events = client.unsigned({"Message-Type": "event-list-request", "Group-Id": "tsv-birkenau",
                                          "Include-Voting-Count": True, "Include-Open-Votings": False,
                                          "Date": "2025-01-01T10:00:00+01:00"})["Events"]
                self.assertEqual([(e["id"], e["voting_count"]["open"], e["voting_count"]["finished"]) for e in events],
                                 [(MV, "7", "1"), (MV24, "0", "2"), (AMV, "4", "4")])
                # what the older state held is kept: the code issued before, the counted ballot
                account, _ = client.redeem(MV, code)
                self.assertTrue(client.key_check(account))
                sb.admin("close", "--voting", "mv25-sonntag")
                self.assertIn("Teilnehmer: 1", sb.admin("results", "--voting", "mv25-sonntag"))
                with open(path) as f:
                    upgraded = json.load(f)
                self.assertEqual(upgraded["version"], 3)
            finally:
                sb.stop()
            # Once brought up to date nothing is added twice.
            sb.admin("init")
            with open(path) as f:
                again = json.load(f)
            for key in ("groups", "events", "votings"):
                ids = [item["id"] for item in again[key]]
                self.assertEqual(len(ids), len(set(ids)), key)


if __name__ == "__main__":
    unittest.main(verbosity=2)
