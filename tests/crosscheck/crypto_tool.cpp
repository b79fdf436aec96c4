// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line access to the key and cipher primitives for the cross-check against an
// independent implementation. Every value on stdin and stdout is one line of Base64 (or a
// plain word). Only throwaway keys made for the run pass through it.
//
//   sign            in: text                    out: Ed25519 public key, signature
//   verify          in: text, signature, key    out: "true" / "false"
//   wrap            in: password, clear bytes   out: wrapped key
//   unwrap          in: password, wrapped key   out: SHA-256 of the clear bytes, or "error: ..."
//   encrypt-message in: remote X25519 key, text out: own X25519 public key, cipher text
//   decrypt-message in: own X25519 seed, remote X25519 key, cipher text
//                                               out: clear text, or "error: ..."
// (text and password lines are the Base64 of their UTF-8 bytes; cipher text lines are the
// message cipher text as it is.)
#include <iostream>
#include <string>
#include <vector>

#include "tool_support.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/crypt/utf16_units.h"

using namespace zelvor;

namespace {

using crosscheck::decode;
using crosscheck::readLines;
using crosscheck::text;

Utf16Units password(const std::string& b64) {
  return crosscheck::passwordUnits(text(b64));
}

int run(const std::string& cmd) {
  if (cmd == "sign") {
    auto in = readLines(1);
    auto pair = MyEcCrypt::createKeyPairEd();
    if (!pair) return 1;
    auto sig = MyEcCrypt::createSignatureString(text(in[0]), *pair);
    if (!sig) return 1;
    std::cout << crypto::base64Encode(pair->publicKey.bytes) << "\n" << *sig << "\n";
  } else if (cmd == "verify") {
    auto in = readLines(3);
    const bool ok =
        MyEcCrypt::verifySignature(text(in[0]), in[1], MyEcCrypt::createPublicKeyEdFromSeed(decode(in[2])));
    std::cout << (ok ? "true" : "false") << "\n";
  } else if (cmd == "wrap") {
    auto in = readLines(2);
    auto blob = MyAesCrypt::encryptKey(decode(in[1]), password(in[0]));
    if (!blob) return 1;
    std::cout << crypto::base64Encode(*blob) << "\n";
  } else if (cmd == "unwrap") {
    auto in = readLines(2);
    auto clear = MyAesCrypt::decryptKey(decode(in[1]), password(in[0]));
    if (!clear) {
      std::cout << "error: " << clear.error() << "\n";
    } else {
      std::cout << crypto::base64Encode(crypto::sha256(*clear)) << "\n";
    }
  } else if (cmd == "encrypt-message") {
    auto in = readLines(2);
    auto own = MyEcCrypt::createKeyPairX();
    if (!own) return 1;
    auto ct =
        MyAesCrypt::encryptMessage(*own, text(in[1]), MyEcCrypt::createPublicKeyXFromSeed(decode(in[0])));
    if (!ct) return 1;
    std::cout << crypto::base64Encode(own->publicKey.bytes) << "\n" << *ct << "\n";
  } else if (cmd == "decrypt-message") {
    auto in = readLines(3);
    auto own = MyEcCrypt::createKeyPairXFromSeed(decode(in[0]));
    if (!own) return 1;
    auto clear = MyAesCrypt::decryptMessage(*own, in[2], MyEcCrypt::createPublicKeyXFromSeed(decode(in[1])));
    if (!clear) {
      std::cout << "error: " << clear.error() << "\n";
    } else {
      std::cout << crypto::base64Encode(crypto::asBytes(*clear)) << "\n";
    }
  } else {
    std::cerr << "unknown command: " << cmd << "\n";
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zelvor_crypto_tool <command>\n";
    return 2;
  }
  try {
    return run(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "zelvor_crypto_tool: " << e.what() << "\n";
    return 1;
  }
}
