// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the verification of a reply's signature line on hostile reply texts: with a fixed key
// and with a key taken from the input; and signs the input as a server would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controller/http_controller.h"
#include "objects/server_response.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelvor;
  static const KeyPairEd key = [] {
    Log::setSink([](Log::Level, const std::string&) {});
    return MyEcCrypt::createKeyPairEdFromSeed(Bytes(32, 0x5a)).value();
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)HttpController::_verifyResponseSignature(text, key.publicKey);
  if (size >= 32) {
    const PublicKey other = MyEcCrypt::createPublicKeyEdFromSeed(std::span<const uint8_t>(data, 32));
    (void)HttpController::_verifyResponseSignature(text.substr(32), other);
  }

  // Sign the normalised text the way a server does and take the reply the way the client does:
  // read into its map on arrival, then judged by its signature. Accepted replies must read as a
  // map whose Signature is that signature; a reply that reads so is refused only when reading it
  // on arrival refused it (a Public-Key that is no text) or the signed text starts with white
  // space or names a Signature itself (the raw check's refusals).
  const std::string body = HttpController::normaliseLineEnds(text);
  auto signature = MyEcCrypt::createSignatureString(body, key);
  if (!signature) return 0;
  const std::string reply = "Signature: '" + *signature + "'\n" + body;
  ServerResponse response;
  response.statusCode = 200;
  response.body = reply;
  const bool read = response.fillBodyMap(response.body).has_value();
  const bool ok = HttpController::_verifyServerResponse(response, key.publicKey);
  const auto parsed = YamlConverter::parse(reply);
  const Value* value = parsed && parsed->isMap() ? parsed->get("Signature") : nullptr;
  const bool readable =
      !body.empty() && value && value->isText() && SUtils::trim(value->asText()) == *signature;
  if (ok && !readable) __builtin_trap();
  const bool refusedOnPurpose = !read || body.empty() || static_cast<unsigned char>(body.front()) <= ' ' ||
                                body.find("Signature") != std::string::npos;
  if (readable && !ok && !refusedOnPurpose) __builtin_trap();
  return 0;
}
