// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/value/value.h"

#include <cmath>
#include <cstdio>

namespace zelvor {

// Entries go through set, so a repeated key keeps its first position and its last value:
// {{"a",1},{"b",2},{"a",3}} gives a:3, b:2.
ValueMap::ValueMap(std::initializer_list<Entry> entries) {
  for (const auto& e : entries) set(e.first, e.second);
}

void ValueMap::set(std::string_view key, Value value) {
  // This is a linear search, so building n keys with set costs O(n²). That cost is why append
  // exists.
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.emplace_back(std::string(key), std::move(value));
}

void ValueMap::append(std::string key, Value value) {
  // No search is made here. A duplicate key added this way is shadowed, because find and erase
  // both stop at the first match.
  entries_.emplace_back(std::move(key), std::move(value));
}

Value& ValueMap::operator[](std::string_view key) {
  // A missing key is inserted as null at the end, so even reading through operator[] adds the key.
  if (Value* existing = find(key)) return *existing;
  entries_.emplace_back(std::string(key), Value());
  return entries_.back().second;
}

const Value* ValueMap::find(std::string_view key) const {
  for (const auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

Value* ValueMap::find(std::string_view key) {
  for (auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

// Removes only the first entry with the key and keeps the order of the rest. Returns false when
// the key was absent.
bool ValueMap::erase(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

// Equality is order-sensitive, so {a:1, b:2} differs from {b:2, a:1}.
bool ValueMap::operator==(const ValueMap& other) const { return entries_ == other.entries_; }

// Copies are deep so that a copied request map or record never aliases the original.
Value::Value(const Value& other) { *this = other; }

Value& Value::operator=(const Value& other) {
  if (this == &other) return *this;
  // A list or map gets a new copy of its contents, and each element is copied through this same
  // operator, so the copy is deep at every level. Other kinds are copied by the variant itself.
  switch (other.kind()) {
    case Kind::List:
      data_ = std::make_shared<List>(other.asList());
      break;
    case Kind::Map:
      data_ = std::make_shared<Map>(other.asMap());
      break;
    default:
      data_ = other.data_;
  }
  return *this;
}

const Value* Value::get(std::string_view key) const {
  if (!isMap()) return nullptr;
  return asMap().find(key);
}

bool Value::operator==(const Value& other) const {
  // Values of different kinds are never equal, so the integer 1 and the real 1.0 compare unequal.
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return asBool() == other.asBool();
    case Kind::Int:
      return asInt() == other.asInt();
    case Kind::Double:
      // Unlike plain ==, a NaN here equals a NaN, so a tree holding .nan still compares equal to
      // its copy.
      return asDouble() == other.asDouble() || (std::isnan(asDouble()) && std::isnan(other.asDouble()));
    case Kind::Text:
      return asText() == other.asText();
    case Kind::List:
      return asList() == other.asList();
    case Kind::Map:
      return asMap() == other.asMap();
  }
  return false;
}

std::string Value::toString() const {
  switch (kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return asBool() ? "true" : "false";
    case Kind::Int:
      return std::to_string(asInt());
    case Kind::Double: {
      char buf[40];
      // Seventeen significant digits make the text round-trip to the same double: 0.1 prints as
      // "0.10000000000000001".
      std::snprintf(buf, sizeof buf, "%.17g", asDouble());
      return buf;
    }
    case Kind::Text:
      // Texts are written without quotes, so the text "1" and the integer 1 look the same in a log
      // line.
      return asText();
    case Kind::List: {
      std::string out = "[";
      bool first = true;
      for (const auto& v : asList()) {
        if (!first) out += ", ";
        first = false;
        out += v.toString();
      }
      return out + "]";
    }
    case Kind::Map: {
      std::string out = "{";
      bool first = true;
      for (const auto& [k, v] : asMap()) {
        if (!first) out += ", ";
        first = false;
        out += k + ": " + v.toString();
      }
      return out + "}";
    }
  }
  return {};
}

}  // namespace zelvor
