// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/participant_data.h"

#include "objects/record_reader.h"

namespace zelvor {

std::optional<ParticipantData> ParticipantData::fromMap(const Value& map, std::string* error) {
  RecordReader r(map, "Participant-Data");
  r.requireMap();
  ParticipantData data;
  // A missing, absent or non-text `public_key` fails the reader and leaves an empty text here,
  // which passOn below turns into nothing.
  data.publicKey = r.requiredText("public_key");
  if (!r.passOn(tag, error)) return std::nullopt;
  return data;
}

}  // namespace zelvor
