// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one tree that YAML and JSON are read into and request maps are built from.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zelvor {

class Value;
class ValueMap;

class Value {
 public:
  enum class Kind { Null, Bool, Int, Double, Text, List, Map };
  using List = std::vector<Value>;
  using Map = ValueMap;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(int i) : data_(static_cast<int64_t>(i)) {}
  Value(long i) : data_(static_cast<int64_t>(i)) {}
  Value(long long i) : data_(static_cast<int64_t>(i)) {}
  Value(unsigned i) : data_(static_cast<int64_t>(i)) {}
  Value(double d) : data_(d) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(List l) : data_(std::make_shared<List>(std::move(l))) {}
  Value(Map m);

  Value(const Value& other);
  Value& operator=(const Value& other);
  Value(Value&&) noexcept = default;
  Value& operator=(Value&&) noexcept = default;

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isInt() const { return kind() == Kind::Int; }
  bool isDouble() const { return kind() == Kind::Double; }
  bool isNumber() const { return isInt() || isDouble(); }
  bool isText() const { return kind() == Kind::Text; }
  bool isList() const { return kind() == Kind::List; }
  bool isMap() const { return kind() == Kind::Map; }

  // Accessors assume the kind was checked; a wrong kind throws std::bad_variant_access.
  bool asBool() const { return std::get<bool>(data_); }
  int64_t asInt() const { return std::get<int64_t>(data_); }
  double asDouble() const { return std::get<double>(data_); }
  double asNumber() const { return isInt() ? static_cast<double>(asInt()) : asDouble(); }
  const std::string& asText() const { return std::get<std::string>(data_); }
  std::string& asText() { return std::get<std::string>(data_); }
  const List& asList() const { return *std::get<std::shared_ptr<List>>(data_); }
  List& asList() { return *std::get<std::shared_ptr<List>>(data_); }
  const Map& asMap() const;
  Map& asMap();

  // Map lookup that tolerates any kind: nullptr when this is no map or lacks the key.
  const Value* get(std::string_view key) const;

  // Readable form for log lines, e.g. {a: 1, b: [x, y]}.
  std::string toString() const;

  bool operator==(const Value& other) const;
  bool operator!=(const Value& other) const { return !(*this == other); }

 private:
  // Lists and maps are held through pointers so that Value stays small and copyable.
  std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<List>,
               std::shared_ptr<Map>>
      data_;
};

// Text-keyed map that keeps insertion order (the wire format depends on it).
class ValueMap {
 public:
  using Entry = std::pair<std::string, Value>;
  using iterator = std::vector<Entry>::iterator;
  using const_iterator = std::vector<Entry>::const_iterator;

  ValueMap() = default;
  ValueMap(std::initializer_list<Entry> entries);

  // Sets the value under key; an existing key keeps its position.
  void set(std::string_view key, Value value);
  Value& operator[](std::string_view key);
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  bool erase(std::string_view key);
  // Appends without looking for the key; the caller guarantees it is new. Readers that check
  // duplicates themselves use it so that building a large map stays linear.
  void append(std::string key, Value value);

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  bool operator==(const ValueMap& other) const;

 private:
  std::vector<Entry> entries_;
};

inline Value::Value(Map m) : data_(std::make_shared<Map>(std::move(m))) {}
inline const Value::Map& Value::asMap() const { return *std::get<std::shared_ptr<Map>>(data_); }
inline Value::Map& Value::asMap() { return *std::get<std::shared_ptr<Map>>(data_); }

}  // namespace zelvor
