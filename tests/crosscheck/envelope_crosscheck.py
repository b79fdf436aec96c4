#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Cross-checks the signed request envelope and the reply signature check against Python's
cryptography and yaml (independent implementations).

Usage: envelope_crosscheck.py PATH_TO_zelvor_envelope_tool

Every key and lot code used here is made for this run and thrown away; nothing secret is printed.
"""
import base64
import hashlib
import os
import sys
from functools import partial

import yaml
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey, Ed25519PublicKey
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey

from crosscheck_support import aes_decrypt, b64, check, finish, raw_public, run_lines

tool = partial(run_lines, sys.argv[1])


# (a) A lot request our code signed: Python checks the envelope, the signature and the code.
for url, host in [("https://vote.example.org", "vote.example.org"), ("https://127.0.0.1:8443/api", "127.0.0.1")]:
    server_x = X25519PrivateKey.generate()
    lot_code = "LC-" + os.urandom(6).hex().upper()
    (message_b64,) = tool("lot-request", b64(url.encode()), b64(raw_public(server_x.public_key())),
                          b64(lot_code.encode()))
    message = base64.b64decode(message_b64).decode("utf-8")
    first, _, signed = message.partition("\n")
    check(f"{host}: signature line form", first.startswith("Signature: '") and first.endswith("'")
          and len(first) == len("Signature: ''") + 88)
    check(f"{host}: signed text has no final line break", not signed.endswith("\n"))
    fields = yaml.safe_load(signed)
    check(f"{host}: field order", list(fields) == ["Message-Type", "Event-Id", "Date", "Lot-Code~", "To", "From",
                                                    "Public-Key"])
    check(f"{host}: values", fields["Message-Type"] == "lot-request" and fields["Event-Id"] == "42"
          and fields["To"] == host and fields["From"].endswith("@" + host))
    keys = base64.b64decode(fields["Public-Key"])
    check(f"{host}: Public-Key holds 64 bytes", len(keys) == 64)
    ed = Ed25519PublicKey.from_public_bytes(keys[:32])
    try:
        ed.verify(base64.b64decode(first[len("Signature: '"):-1]), signed.encode("utf-8"))
        verified = True
    except InvalidSignature:
        verified = False
    check(f"{host}: Python verifies our request signature", verified)
    # The whole message reads as YAML too, with the signature as an ordinary key.
    whole = yaml.safe_load(message)
    check(f"{host}: message reads as YAML with Signature first", list(whole)[0] == "Signature")
    iv_text, ct_text = fields["Lot-Code~"].split(":")
    secret = server_x.exchange(X25519PublicKey.from_public_bytes(keys[32:]))
    clear = aes_decrypt(hashlib.sha256(secret).digest(), base64.b64decode(iv_text), base64.b64decode(ct_text))
    check(f"{host}: Python decrypts the Lot-Code~", clear.decode("utf-8") == lot_code)

# (b) Replies Python signed: our code verifies them on the raw text.
server_ed = Ed25519PrivateKey.generate()
server_public = b64(raw_public(server_ed.public_key()))
other_ed = Ed25519PrivateKey.generate()


def signed_reply(text: str, key=server_ed) -> str:
    return "Signature: '" + b64(key.sign(text.encode("utf-8"))) + "'\n" + text


bodies = [
    "Message-Type: event-list\nEvents:\n  - id: \"1\"\n    title: Wahl zum Vorstand",
    yaml.safe_dump({"Message-Type": "voting-list", "Votings": [{"id": "7", "title": "Grüße – Ä"}]},
                   sort_keys=False, allow_unicode=True).strip(),
    yaml.safe_dump({"Message-Type": "server-details", "Server-Data": {"community": "Verein\nzweite Zeile"}},
                   sort_keys=False, default_style='"').strip(),
]
for i, body in enumerate(bodies):
    reply = signed_reply(body)
    cases = [
        ("as signed", reply, True),
        ("with CRLF line ends", reply.replace("\n", "\r\n"), True),
        ("with a final line break", reply + "\n", True),
        ("tampered", reply[:-1] + ("x" if reply[-1] != "x" else "y"), False),
        ("signed by another key", signed_reply(body, other_ed), False),
        ("without signature line", body, False),
    ]
    for name, text, expected in cases:
        (result,) = tool("verify-reply", server_public, b64(text.encode("utf-8")))
        check(f"reply {i} {name}: {expected}", result == ("true" if expected else "false"))

finish()
