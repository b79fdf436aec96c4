// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_support.h"

#include "utils/crypt/crypto_primitives.h"
#include "utils/date_time.h"
#include "utils/s_util_date.h"

namespace zelvor::sandbox {

std::string MessageSupport::nameOf(const std::string& origin) {
  auto p = origin.find("://");
  return p == std::string::npos ? origin : origin.substr(p + 3);
}

std::string MessageSupport::now() {
  return SUtilDate::convertToMessageDate(DateTime::now());
}

bool MessageSupport::equalDigest(const std::string& a, const std::string& b) {
  // Compares the bytes in time that does not depend on where the first difference lies.
  return crypto::equalConstantTime(crypto::asBytes(a), crypto::asBytes(b));
}

std::optional<Refusal> MessageSupport::requireRegistered(const SignedRequest& req,
                                                         const nlohmann::json& state) {
  auto refuse = std::make_pair(RejectionCode::SenderNotRegistered,
                               std::string("Der Absender ist bei diesem Server nicht registriert oder seine "
                                           "Schlüssel sind hier nicht hinterlegt."));
  // An empty sender id, a missing participants object and an unknown id all give the same refusal.
  if (req.fromId.empty() || !state.contains("participants") || !state["participants"].contains(req.fromId))
    return refuse;
  const auto& p = state["participants"][req.fromId];
  std::string registered = p.value("public_key", "");
  // A participant who redeemed a lot code but never submitted keys has no public_key and is
  // refused here.
  if (registered.empty() || !equalDigest(registered, req.publicKeyText)) return refuse;
  return std::nullopt;
}

}  // namespace zelvor::sandbox
