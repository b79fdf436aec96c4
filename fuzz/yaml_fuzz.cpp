// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the YAML reader with hostile text, and the writer with whatever the reader accepts:
// a map that was read must be written so that it reads back to the same tree (empty texts,
// lists and maps read back as absent, as the text form defines).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "utils/yaml/yaml_converter.h"
#include "utils/yaml/yaml_writer.h"

namespace {

using zelvor::Value;

// A YAML reader takes an implicit key of at most 1024 characters; a key whose written form
// (escapes included: one byte can become six characters) is longer cannot read back.
bool writtenKeyTooLong(const std::string& key) {
  Value::Map one;
  one.append(key, Value(1));
  return zelvor::YamlWriter::write(one).size() > 1000 + std::string_view(": 1\n").size();
}

// Empty texts, lists and maps become absent (they are written as nothing); keys too long for
// an implicit YAML key make the check moot.
bool normalise(Value& v) {
  if (v.isList())
    for (auto& item : v.asList())
      if (!normalise(item)) return false;
  if (v.isMap())
    for (auto& [key, item] : v.asMap()) {
      if (writtenKeyTooLong(key)) return false;
      if (!normalise(item)) return false;
    }
  if ((v.isText() && v.asText().empty()) || (v.isList() && v.asList().empty()) ||
      (v.isMap() && v.asMap().empty()))
    v = Value();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zelvor::fuzz::silenceLogs();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto value = zelvor::YamlConverter::parse(text, &error);
  if (!value) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (!value->isMap()) return 0;
  const std::string written = zelvor::YamlWriter::write(value->asMap());
  auto again = zelvor::YamlConverter::parse(written, &error);
  Value want = *value;
  if (!normalise(want)) return 0;
  if (want.isNull()) return 0;  // an empty top map is written as nothing
  if (!again || !again->isMap()) __builtin_trap();
  if (!(*again == want)) __builtin_trap();
  return 0;
}
