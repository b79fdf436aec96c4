// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/server_user_manager/key_data.h"

namespace zelvor {

namespace {
// A present key must hold a text; absent stays absent.
bool optionalText(const Value::Map& record, const char* key, std::optional<std::string>& out) {
  // Returns true both when the key is absent or null (out left untouched) and when it holds a
  // text; false only for another type.
  const Value* v = record.find(key);
  if (!v || v->isNull()) return true;
  if (!v->isText()) return false;
  out = v->asText();
  return true;
}
}  // namespace

std::optional<KeyData> KeyData::fromMap(const Value::Map& record, bool* wrongType) {
  // Cleared first, so a nullopt with wrongType false means the required fields were missing.
  if (wrongType) *wrongType = false;
  const Value* participant = record.find("participant_id");
  const Value* profile = record.find("profile");
  if (!participant || !participant->isText() || !profile || !profile->isMap()) return std::nullopt;
  KeyData data;
  data.participantId = participant->asText();
  const Value* id = profile->get("id");
  if (!id || id->isNull()) {
    // An absent or null id becomes the literal text "null".
    data.profileId = "null";
  } else if (id->isText()) {
    data.profileId = id->asText();
  } else if (id->isInt()) {
    // An integer id becomes its decimal text: 42 gives "42".
    data.profileId = std::to_string(id->asInt());
  } else {
    if (wrongType) *wrongType = true;
    return std::nullopt;
  }
  // The && stops at the first malformed field; fields read before it are discarded along with
  // data.
  const bool ok = optionalText(record, "participant_status", data.participantStatus) &&
                  optionalText(record, "url_logout", data.urlLogout) &&
                  optionalText(record, "url_register", data.urlRegister) &&
                  optionalText(record, "url_renewal", data.urlRenewal);
  if (!ok) {
    if (wrongType) *wrongType = true;
    return std::nullopt;
  }
  return data;
}

}  // namespace zelvor
