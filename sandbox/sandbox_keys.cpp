// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandbox_keys.h"

#include <nlohmann/json.hpp>

#include "sandbox_state.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"

namespace zelvor::sandbox {

namespace {
// Anything other than a string that decodes to exactly 32 bytes is rejected, and load then fails.
std::optional<SecureBytes> seedOf(const nlohmann::json& doc, const char* key) {
  if (!doc.contains(key) || !doc[key].is_string()) return std::nullopt;
  auto bytes = crypto::base64DecodeSecret(doc[key].get<std::string>());
  if (!bytes || bytes->size() != 32) return std::nullopt;
  return bytes;
}

std::string seedText(const SecureBytes& seed) {
  auto b64 = crypto::base64EncodeSecret(seed.span());
  return std::string(b64.view());
}
}  // namespace

// All four seeds must be present and valid. One bad seed fails the whole load, with a log line. A
// missing file returns nullopt without a log line here.
std::optional<SandboxKeys> SandboxKeys::load(const std::filesystem::path& dir) {
  auto text = SandboxState::readFile(dir / kFileName);
  if (!text) return std::nullopt;
  auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Log::e(tag, "load; keys.json is not a JSON object");
    return std::nullopt;
  }
  auto se = seedOf(doc, "server_ed");
  auto sx = seedOf(doc, "server_x");
  auto de = seedOf(doc, "depositor_ed");
  auto dx = seedOf(doc, "depositor_x");
  if (!se || !sx || !de || !dx) {
    Log::e(tag, "load; keys.json lacks a key");
    return std::nullopt;
  }
  // The key pairs are derived from the stored seeds, so every start yields the same keys.
  auto a = MyEcCrypt::createKeyPairEdFromSeed(se->span());
  auto b = MyEcCrypt::createKeyPairXFromSeed(sx->span());
  auto c = MyEcCrypt::createKeyPairEdFromSeed(de->span());
  auto d = MyEcCrypt::createKeyPairXFromSeed(dx->span());
  if (!a || !b || !c || !d) return std::nullopt;
  SandboxKeys keys;
  keys.serverEd = std::move(*a);
  keys.serverX = std::move(*b);
  keys.depositorEd = std::move(*c);
  keys.depositorX = std::move(*d);
  return keys;
}

std::optional<SandboxKeys> SandboxKeys::loadOrCreate(const std::filesystem::path& dir) {
  std::error_code ec;
  // An existing file is never replaced. If it is malformed, load's failure is returned.
  if (std::filesystem::exists(dir / kFileName, ec)) return load(dir);
  auto a = MyEcCrypt::createKeyPairEd();
  auto b = MyEcCrypt::createKeyPairX();
  auto c = MyEcCrypt::createKeyPairEd();
  auto d = MyEcCrypt::createKeyPairX();
  if (!a || !b || !c || !d) return std::nullopt;
  // Only the private seeds are stored; the public keys are derived again on each load.
  nlohmann::json doc = {{"server_ed", seedText(a->privateKey)},
                        {"server_x", seedText(b->privateKey)},
                        {"depositor_ed", seedText(c->privateKey)},
                        {"depositor_x", seedText(d->privateKey)}};
  std::string text = doc.dump(1) + "\n";
  bool written = SandboxState::writeFileDurably(dir / kFileName, text, 0600);
  // The serialized secrets are zeroed after the write, whether or not it succeeded.
  std::fill(text.begin(), text.end(), '\0');
  if (!written) return std::nullopt;
  // Reading the file back through load returns exactly the keys the next start will derive. It
  // also confirms the written file parses.
  return load(dir);
}

std::string SandboxKeys::serverPublicKeys() const {
  return MyEcCrypt::concatPublicKeys(serverEd.publicKey, serverX.publicKey);
}

std::string SandboxKeys::depositorPublicKeys() const {
  return MyEcCrypt::concatPublicKeys(depositorEd.publicKey, depositorX.publicKey);
}

}  // namespace zelvor::sandbox
