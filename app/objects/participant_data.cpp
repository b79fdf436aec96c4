#include "objects/participant_data.h"

#include "objects/record_reader.h"
#include "utils/log.h"

namespace zelvor {

std::optional<ParticipantData> ParticipantData::fromMap(const Value& map, std::string* error) {
  RecordReader r(map, "Participant-Data");
  if (!map.isMap()) r.fail("Participant-Data: must be a map");
  ParticipantData data;
  data.publicKey = r.requiredText("public_key");
  if (!r.ok()) {
    if (error)
      *error = r.error();
    else
      Log::e(tag, "fromMap; error: " + r.error());
    return std::nullopt;
  }
  return data;
}

}  // namespace zelvor
