# SPDX-License-Identifier: GPL-3.0-or-later
"""Helpers shared by the cross-check scripts: running a zelvor tool, recording checks, and the
password-wrapped key format as Python's cryptography computes it.

Every key these helpers see is made for the run and thrown away; nothing secret is printed.
"""
import base64
import hashlib
import hmac
import json
import os
import subprocess
import sys

from cryptography.hazmat.primitives import padding, serialization
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

failures = []


def b64(data: bytes) -> str:
    return base64.b64encode(data).decode("ascii")


def run_lines(tool_path, command, *lines):
    """Runs the tool with one input line per value; returns its output lines."""
    out = subprocess.run([tool_path, command], input="".join(l + "\n" for l in lines), capture_output=True,
                         text=True, check=True, timeout=60)
    return out.stdout.splitlines()


def run_json(tool_path, command, request):
    """Runs the tool with one JSON object on stdin; returns the JSON object it answers."""
    out = subprocess.run([tool_path, command], input=json.dumps(request), capture_output=True, text=True,
                         check=True, timeout=60)
    return json.loads(out.stdout)


def check(name, condition):
    print(("ok   " if condition else "FAIL ") + name)
    if not condition:
        failures.append(name)


def finish():
    """Exits with 1 when a check failed, else 0."""
    if failures:
        print(f"{len(failures)} cross-check(s) failed", file=sys.stderr)
        sys.exit(1)
    print("all cross-checks passed")
    sys.exit(0)


def raw_public(key) -> bytes:
    return key.public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)


def password_key(password: str) -> bytes:
    units = password.encode("utf-16-le")
    low = bytes(units[i] for i in range(0, len(units), 2))  # low 8 bits of each UTF-16 unit
    return hashlib.sha256(low).digest()


def aes_encrypt(key, iv, clear):
    padder = padding.PKCS7(128).padder()
    enc = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return enc.update(padder.update(clear) + padder.finalize()) + enc.finalize()


def aes_decrypt(key, iv, cipher):
    dec = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
    unpadder = padding.PKCS7(128).unpadder()
    return unpadder.update(dec.update(cipher) + dec.finalize()) + unpadder.finalize()


def wrap(clear: bytes, password: str) -> bytes:
    """A password-wrapped key: nonce, HMAC-SHA256 of the cipher text, AES-256-CBC cipher text."""
    key = password_key(password)
    nonce = os.urandom(16)
    cipher = aes_encrypt(key, nonce, clear)
    return nonce + hmac.new(key, cipher, hashlib.sha256).digest() + cipher


def unwrap(blob: bytes, password: str) -> bytes:
    """The clear bytes of a wrapped key; ValueError("MAC") when the password does not fit."""
    key = password_key(password)
    nonce, mac, cipher = blob[:16], blob[16:48], blob[48:]
    if not hmac.compare_digest(mac, hmac.new(key, cipher, hashlib.sha256).digest()):
        raise ValueError("MAC")
    return aes_decrypt(key, nonce, cipher)
