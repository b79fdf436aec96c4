// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/comment_rules.h"

#include "objects/record_reader.h"
#include "utils/log.h"

namespace zelvor {

std::optional<CommentRules> CommentRules::fromMap(const Value& map, std::string* error) {
  if (Log::debugEnabled()) Log::d(tag, "fromMap: " + map.toString());
  RecordReader r(map, "comment_rules");
  r.requireMap();
  CommentRules rules;
  // A missing key gives -1 whatever `unreadable` is; a present value without an integer written
  // form gives `unreadable` (max_length "abc" gives 299, a missing max_length gives -1).
  auto readInt = [&](const char* key, int64_t unreadable) -> int64_t {
    const Value* v = r.raw(key);
    if (!v) return -1;  // looked up with the default text "-1"
    auto text = RecordReader::writtenForm(*v);
    auto parsed = text ? RecordReader::parseInt(*text) : std::nullopt;
    return parsed.value_or(unreadable);
  };
  rules.acceptance = readInt("acceptance", -1);
  rules.maxLength = readInt("max_length", 299);
  rules.mandateType = readInt("mandate_type", -1);
  if (const Value::List* values = r.list("mandate_values")) {
    rules.mandateValues.reserve(values->size());
    for (const Value& item : *values) {
      // Unlike the scalar fields, each item here must be a real integer: the text "3" fails.
      if (!item.isInt()) {
        r.fail("comment_rules: every item of 'mandate_values' must be an integer");
        break;
      }
      rules.mandateValues.push_back(item.asInt());
    }
  }
  if (!r.passOn(tag, error)) return std::nullopt;
  return rules;
}

}  // namespace zelvor
