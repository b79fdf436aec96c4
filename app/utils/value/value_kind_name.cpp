// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/value/value_kind_name.h"

namespace zelvor {

// Only Null and Double take the caller's words. For example, valueKindName(Value(2.5), "nothing",
// "a real") gives "a real", and a null gives "nothing".
std::string_view valueKindName(const Value& v, std::string_view absent, std::string_view real) {
  switch (v.kind()) {
    case Value::Kind::Null:
      return absent;
    case Value::Kind::Bool:
      return "a boolean";
    case Value::Kind::Int:
      return "an integer";
    case Value::Kind::Double:
      return real;
    case Value::Kind::Text:
      return "a text";
    case Value::Kind::List:
      return "a list";
    case Value::Kind::Map:
      return "a map";
  }
  return "?";
}

}  // namespace zelvor
