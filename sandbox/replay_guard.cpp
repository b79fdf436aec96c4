// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay_guard.h"

#include "utils/crypt/crypto_primitives.h"

namespace zelvor::sandbox {

// Base64 that decodes is hashed as bytes. Otherwise the raw signature text is hashed, so every
// signed request gets a digest. Keeping 32 hex characters keeps 128 of the 256 bits.
std::string ReplayGuard::digestOf(const SignedRequest& req) {
  if (!req.isSigned) return "";
  auto bytes = crypto::base64Decode(req.signature);
  const std::string hex =
      crypto::hex(bytes ? crypto::sha256(*bytes) : crypto::sha256(crypto::asBytes(req.signature)));
  return hex.substr(0, 32);
}

bool ReplayGuard::accepted(const nlohmann::json& state, const std::string& participant,
                           const std::string& digest) {
  // This is a pure lookup. An empty digest, a missing section or a malformed entry counts as not
  // accepted and never throws.
  if (digest.empty() || !state.contains(kSection)) return false;
  const auto& section = state[kSection];
  if (!section.is_object() || !section.contains(participant)) return false;
  const auto& digests = section[participant];
  if (!digests.is_array()) return false;
  for (const auto& d : digests)
    if (d.is_string() && d.get_ref<const std::string&>() == digest) return true;
  return false;
}

void ReplayGuard::remember(nlohmann::json& state, const std::string& participant, const std::string& digest) {
  if (digest.empty()) return;
  // A section that is not an object, or a list that is not an array, is replaced, and whatever it
  // held is dropped.
  auto& section = state[kSection];
  if (!section.is_object()) section = nlohmann::json::object();
  auto& digests = section[participant];
  if (!digests.is_array()) digests = nlohmann::json::array();
  digests.push_back(digest);
  // Trimming removes from the front, where the oldest digests are. With 512 kept, a 513th push
  // erases exactly one.
  if (digests.size() > kPerParticipant)
    digests.erase(digests.begin(),
                  digests.begin() + static_cast<std::ptrdiff_t>(digests.size() - kPerParticipant));
}

}  // namespace zelvor::sandbox
