#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Cross-checks stored profiles of zelvor_wallet_tool against Python's cryptography and yaml.

Usage: wallet_crosscheck.py PATH_TO_zelvor_wallet_tool

(a) A profile our code wrote is read here: both private keys are unwrapped with the password,
    their public keys match the ones our code reports, and the profile id is the MD5 of the
    X25519 public key. (b) A profile written here is unlocked by our code.
PyYAML speaks YAML 1.1, so profiles are loaded with BaseLoader: every scalar stays a text.
Every key is made for this run and thrown away; nothing secret is printed.
"""
import base64
import hashlib
import os
import sys
from functools import partial

import yaml
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey

import crosscheck_support
from crosscheck_support import b64, check, finish, password_key, raw_public, run_json

tool = partial(run_json, sys.argv[1])


def wrap(clear: bytes, password: str) -> str:
    return b64(crosscheck_support.wrap(clear, password))


def unwrap(text: str, password: str) -> bytes:
    return crosscheck_support.unwrap(base64.b64decode(text, validate=True), password)


def concat_of(x_seed: bytes, ed_seed: bytes) -> str:
    ed = raw_public(Ed25519PrivateKey.from_private_bytes(ed_seed).public_key())
    x = raw_public(X25519PrivateKey.from_private_bytes(x_seed).public_key())
    return b64(ed + x)


def lot_hash(code: str) -> str:
    return b64(password_key(code))  # SHA-256 of the low 8 bits of each UTF-16 unit, as a password


# (a) Profiles written by our code.
CASES = [("Sommer 2024!", "Anna Maier"), ("Päss€wört ¬", "0o17"), ("geheim-1", "true"), ("geheim-2", "a: b"),
         ("geheim-3", 'say "hi"'), ("geheim-4", "back\\slash"), ("\U0001F511 Schlüssel", "Jürgen")]
for password, name in CASES:
    label = f"{name!r}"
    written = tool("write", {"password": password, "name": name, "userId": "participant-4711",
                             "eventId": "17", "lotCode": "ABC-123"})
    doc = yaml.load(written["yaml"], Loader=yaml.BaseLoader)
    check(label + ": top keys in order", list(doc.keys()) == ["WALLET", "SERVER"])
    own = doc["WALLET"]
    check(label + ": own account keys in order",
          list(own.keys()) == ["PRIVATE_KEY_X_ENC", "PRIVATE_KEY_ED_ENC", "USER_ID", "NAME", "DATE_C", "DATE_U",
                               "MODE"])
    check(label + ": name reads back", own["NAME"] == name)
    check(label + ": mode", own["MODE"] == "Mode.wallet")
    x_seed = unwrap(own["PRIVATE_KEY_X_ENC"], password)
    ed_seed = unwrap(own["PRIVATE_KEY_ED_ENC"], password)
    check(label + ": X25519 private key is clamped",
          len(x_seed) == 32 and x_seed[0] & 7 == 0 and x_seed[31] & 0xC0 == 0x40)
    check(label + ": own public keys", concat_of(x_seed, ed_seed) == written["own"])
    x_pub = base64.b64decode(written["own"])[32:]
    check(label + ": profile id is MD5 of the X25519 public key", hashlib.md5(x_pub).hexdigest() == written["walletId"])
    try:
        unwrap(own["PRIVATE_KEY_X_ENC"], password + "x")
        check(label + ": wrong password fails the MAC", False)
    except ValueError:
        check(label + ": wrong password fails the MAC", True)
    server = doc["SERVER"][0]
    check(label + ": server keys in order",
          list(server.keys()) == ["URL", "NAME", "SHORT_CODE", "COMMUNITY", "PUBLIC_KEY_CONCAT_B64", "ACCOUNTS"])
    check(label + ": server name is the host", server["NAME"] == "127.0.0.1")
    acc = server["ACCOUNTS"][0]
    check(label + ": account keys in order",
          list(acc.keys()) == ["USER_ID~", "PRIVATE_KEY_X_ENC", "PRIVATE_KEY_ED_ENC", "DATE_C", "DATE_U", "MODE",
                               "LOT_CODE_HASH", "EVENT_ID", "VOTINGS"])
    check(label + ": user id unwraps", unwrap(acc["USER_ID~"], password) == b"participant-4711")
    check(label + ": event account keys",
          concat_of(unwrap(acc["PRIVATE_KEY_X_ENC"], password), unwrap(acc["PRIVATE_KEY_ED_ENC"], password))
          == written["event"])
    check(label + ": lot code hash", acc["LOT_CODE_HASH"] == lot_hash("ABC-123"))
    check(label + ": event id and votings", acc["EVENT_ID"] == "17" and acc["VOTINGS"] == ["3"])
    check(label + ": no plain secret in the text",
          all(s not in written["yaml"] for s in (password, "participant-4711", "ABC-123")))


# (b) Profiles written here, unlocked by our code.
def python_profile(password, name, user_id, style):
    x_seed, ed_seed = os.urandom(32), os.urandom(32)
    ex_seed, eed_seed = os.urandom(32), os.urandom(32)
    server_keys = b64(os.urandom(64))
    own = {"PRIVATE_KEY_X_ENC": wrap(x_seed, password), "PRIVATE_KEY_ED_ENC": wrap(ed_seed, password),
           "USER_ID": None, "NAME": name, "DATE_C": "2024-03-05T14:07:00.123456", "DATE_U": "2024-03-06T09:00:01.002",
           "MODE": "Mode.wallet"}
    account = {"USER_ID~": wrap(user_id.encode(), password), "PRIVATE_KEY_X_ENC": wrap(ex_seed, password),
               "PRIVATE_KEY_ED_ENC": wrap(eed_seed, password), "DATE_C": "2024-03-06T09:00:00.500",
               "DATE_U": "2024-03-06T09:00:01.002", "MODE": "Mode.event", "LOT_CODE_HASH": lot_hash("Lot-9"),
               "EVENT_ID": "17", "VOTINGS": ["3", "0x10"]}
    doc = {"WALLET": own, "SERVER": [{"URL": "https://127.0.0.1:8443", "NAME": "127.0.0.1", "SHORT_CODE": "",
                                     "COMMUNITY": "Gemeinde", "PUBLIC_KEY_CONCAT_B64": server_keys,
                                     "ACCOUNTS": [account]}]}
    if style == "block":
        text = yaml.safe_dump(doc, sort_keys=False, allow_unicode=True, default_flow_style=False)
    else:
        text = yaml.safe_dump(doc, sort_keys=False, allow_unicode=False, default_flow_style=True, width=60)
    # Our key pairs clamp the X25519 seed; the public key does not change by it.
    return text, concat_of(x_seed, ed_seed), concat_of(ex_seed, eed_seed), hashlib.md5(
        raw_public(X25519PrivateKey.from_private_bytes(x_seed).public_key())).hexdigest()


for style in ("block", "flow"):
    # (PyYAML writes YAML 1.1 and would leave a YAML 1.2 number such as 0o17 unquoted.)
    for password, name in [("pw-1", "Anna"), ("Päss€wört", "0x1F"), ("pw", "123"), ("pw", 'x "q" \\ y: z')]:
        label = f"python {style} {name!r}"
        text, own, event, wallet_id = python_profile(password, name, "participant-0815", style)
        got = tool("unlock", {"password": password, "yaml": text, "lotCode": "Lot-9"})
        check(label + ": unlocks", got.get("ok") is True)
        if not got.get("ok"):
            continue
        check(label + ": name", got["name"] == name)
        check(label + ": own keys", got["own"] == own)
        check(label + ": profile id", got["walletId"] == wallet_id)
        acc = got["servers"][0]["accounts"][0]
        check(label + ": event account", acc["keys"] == event and acc["eventId"] == "17"
              and acc["userId"] == "participant-0815" and acc["votings"] == ["3", "0x10"] and acc["lotCodeOk"])
        wrong = tool("unlock", {"password": password + "!", "yaml": text})
        check(label + ": wrong password stays locked", wrong.get("ok") is False)

finish()
