// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads YAML into plain Value trees (maps, lists, texts, numbers, booleans, absent values).
//
// Typing follows the YAML 1.2 core schema for plain scalars:
//   absent:   "", "~", null, Null, NULL
//   bool:     true, True, TRUE, false, False, FALSE
//   integer:  [-+]?[0-9]+, 0o[0-7]+, 0x[0-9a-fA-F]+; a value outside 64 bits stays a text
//             (so long identifiers keep every digit)
//   real:     [-+]?(.[0-9]+|[0-9]+(.[0-9]*)?)([eE][-+]?[0-9]+)?, [-+]?.inf/.Inf/.INF,
//             .nan/.NaN/.NAN; a real beyond the double range becomes +-inf (or 0 when tiny)
//   text:     everything else.
// Quoted and block scalars are always texts, as is a plain scalar tagged !!str or "!". Other
// tags are ignored. Map keys are always texts: a key is the scalar as written (`17: x` gives
// the key "17"); a map or list as key is an error. A key that appears twice in one map is an
// error (two readers of a signed document must never see different values). Merge keys
// ("<<") have no special meaning. Anchors and aliases work; an alias expands to a copy.
//
// Limits that keep hostile input harmless: at most kMaxInputBytes of text, kMaxDepth nested
// maps and lists, kMaxNodes nodes in the result counting every alias expansion, and at most
// aliasBudget(input size) bytes made by alias expansions (text bytes plus a fixed cost per
// node), so that neither a "billion laughs" document nor one long anchored text repeated by
// many aliases can make a small reply take much memory; such a document fails with
// "document too large: aliases expand to more than N bytes". More than one document is an
// error.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "utils/value/value.h"

namespace zelvor {

class YamlConverter {
 public:
  static constexpr const char* tag = "YamlConverter";
  static constexpr size_t kMaxInputBytes = 8 * 1024 * 1024;
  static constexpr size_t kMaxDepth = 64;
  static constexpr size_t kMaxNodes = 500000;
  static constexpr size_t kMaxLoggedText = 2000;
  static constexpr size_t kAliasBytesPerInputByte = 4;
  static constexpr size_t kMinAliasBytes = 64 * 1024;
  static constexpr size_t kMaxAliasBytes = 8 * 1024 * 1024;

  // Bytes that alias expansions may add for an input of inputBytes: four times the input,
  // at least kMinAliasBytes, at most kMaxAliasBytes.
  static size_t aliasBudget(size_t inputBytes);

  // The document's top map. A blank text (or one with no document, or an absent top) gives an
  // empty map. A text that does not parse, or whose top is not a map, gives an empty map and
  // the error line "toMap(<text>) => ERROR: <error>" (text cut after kMaxLoggedText bytes).
  static Value::Map toMap(std::string_view text);

  // The whole document (absent Value for a blank text), or nullopt with *error set.
  static std::optional<Value> parse(std::string_view text, std::string* error = nullptr);

  // The core-schema value of a plain scalar (see above).
  static Value resolvePlain(std::string_view text);
};

}  // namespace zelvor
