// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line access to the signed request envelope and the reply check, for the cross-check
// against an independent implementation. Values on stdin/stdout are one line of Base64 each.
// Only throwaway keys and values made for the run pass through it.
//
//   lot-request   in: server URL, server X25519 public key, lot code
//                 out: the signed message text of a lot request from a new account
//   verify-reply  in: server Ed25519 public key, reply text
//                 out: "true" / "false"
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "controller/http_controller.h"
#include "message_type/lot_request.h"
#include "tool_support.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"
#include "utils/s_util.h"

using namespace zelvor;

namespace {

using crosscheck::decode;
using crosscheck::readLines;
using crosscheck::text;

int run(const std::string& cmd) {
  if (cmd == "lot-request") {
    auto in = readLines(3);
    const std::string url = text(in[0]);
    const PublicKey serverX = MyEcCrypt::createPublicKeyXFromSeed(decode(in[1]));
    auto ed = MyEcCrypt::createKeyPairEd();
    auto x = MyEcCrypt::createKeyPairX();
    if (!ed || !x) return 1;
    auto code = MyAesCrypt::encryptMessage(*x, text(in[2]), serverX);
    if (!code) return 1;
    const RequestSender account{SUtil::createUuid(), *ed,
                                MyEcCrypt::concatPublicKeys(ed->publicKey, x->publicKey)};
    Value::Map map = lotRequest("42", *code);
    map.set("To", HttpController::hostOf(url));
    auto message = HttpController::buildServerRequest(RequestServer{url, std::nullopt}, account, map);
    if (!message) return 1;
    std::cout << crypto::base64Encode(crypto::asBytes(*message)) << "\n";
  } else if (cmd == "verify-reply") {
    auto in = readLines(2);
    const PublicKey key = MyEcCrypt::createPublicKeyEdFromSeed(decode(in[0]));
    std::cout << (HttpController::_verifyResponseSignature(text(in[1]), key) ? "true" : "false") << "\n";
  } else {
    throw std::runtime_error("unknown command " + cmd);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Log::setSink([](Log::Level, const std::string&) {});  // stdout carries only the answers
  if (argc != 2) {
    std::cerr << "usage: zelvor_envelope_tool lot-request|verify-reply\n";
    return 2;
  }
  try {
    return run(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
}
