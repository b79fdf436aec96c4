#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Cross-checks the key and cipher formats of zelvor_crypto_tool against Python's cryptography.

Usage: crypto_crosscheck.py PATH_TO_zelvor_crypto_tool

Every key used here is made for this run and thrown away; nothing secret is printed.
"""
import base64
import hashlib
import os
import sys
from functools import partial

from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey, Ed25519PublicKey
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.exceptions import InvalidSignature

from crosscheck_support import aes_decrypt, aes_encrypt, b64, check, finish, raw_public, run_lines, unwrap, wrap

tool = partial(run_lines, sys.argv[1])


TEXTS = ["", "a", "KEY: value\nlist:\n  - 1\n", "Grüße – Wahl 2024 \U0001F5F3\r\n"]
PASSWORDS = ["pw", "Päss€wört ¬", "\U0001F511 Schlüssel"]

# (a) What our code makes, Python reads.
for text in TEXTS:
    public, signature = tool("sign", b64(text.encode()))
    key = Ed25519PublicKey.from_public_bytes(base64.b64decode(public))
    try:
        key.verify(base64.b64decode(signature), text.encode())
        good = len(signature) == 88
    except InvalidSignature:
        good = False
    check(f"Python verifies our signature of {text!r}", good)

for password in PASSWORDS:
    clear = os.urandom(32)
    (blob,) = tool("wrap", b64(password.encode()), b64(clear))
    raw = base64.b64decode(blob)
    check(f"our wrapped key is 96 bytes ({password!r})", len(raw) == 96 and len(blob) == 128)
    try:
        check(f"Python unwraps our blob ({password!r})", unwrap(raw, password) == clear)
    except ValueError:
        check(f"Python unwraps our blob ({password!r})", False)

for text in TEXTS:
    python_key = X25519PrivateKey.generate()
    our_public, message = tool("encrypt-message", b64(raw_public(python_key.public_key())), b64(text.encode()))
    iv_text, ct_text = message.split(":")
    secret = python_key.exchange(X25519PublicKey.from_public_bytes(base64.b64decode(our_public)))
    clear = aes_decrypt(hashlib.sha256(secret).digest(), base64.b64decode(iv_text), base64.b64decode(ct_text))
    check(f"Python decrypts our message {text!r}", len(iv_text) == 24 and clear == text.encode())

# (b) What Python makes, our code reads.
for text in TEXTS:
    key = Ed25519PrivateKey.generate()
    signature = b64(key.sign(text.encode()))
    public = b64(raw_public(key.public_key()))
    check(f"we verify Python's signature of {text!r}", tool("verify", b64(text.encode()), signature, public) == ["true"])
    check(f"we reject Python's signature for other text ({text!r})",
          tool("verify", b64((text + ".").encode()), signature, public) == ["false"])

for password in PASSWORDS:
    clear = os.urandom(32)
    blob = b64(wrap(clear, password))
    expected = b64(hashlib.sha256(clear).digest())
    check(f"we unwrap Python's blob ({password!r})", tool("unwrap", b64(password.encode()), blob) == [expected])
    check(f"a wrong password fails with the MAC error ({password!r})",
          tool("unwrap", b64((password + "x").encode()), blob)
          == ["error: SecretBox has wrong message authentication code (MAC)"])

for text in TEXTS:
    our_seed = os.urandom(32)
    our_key = X25519PrivateKey.from_private_bytes(our_seed)
    python_key = X25519PrivateKey.generate()
    secret = python_key.exchange(our_key.public_key())
    iv = os.urandom(16)
    message = b64(iv) + ":" + b64(aes_encrypt(hashlib.sha256(secret).digest(), iv, text.encode()))
    result = tool("decrypt-message", b64(our_seed), b64(raw_public(python_key.public_key())), message)
    check(f"we decrypt Python's message {text!r}", result == [b64(text.encode())])

finish()
