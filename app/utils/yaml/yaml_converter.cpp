// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/yaml/yaml_converter.h"

#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "utils/log.h"
#include "utils/utf8.h"

namespace zelvor {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// An empty text fails, so a lone sign "+" or a bare prefix "0x" never counts as digits.
bool allOf(std::string_view s, bool (*pred)(char)) {
  if (s.empty()) return false;
  for (char c : s)
    if (!pred(c)) return false;
  return true;
}

bool isOctDigit(char c) {
  return c >= '0' && c <= '7';
}
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool isCoreReal(std::string_view s) {
  // This accepts "5", ".5", "5.", "1e3" and "-2.5E-3". It rejects ".", "e3" and "1e", and anything
  // with characters left after the exponent.
  size_t p = 0;
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) ++p;
  size_t intDigits = 0, fracDigits = 0;
  while (p < s.size() && isDigit(s[p])) ++p, ++intDigits;
  if (p < s.size() && s[p] == '.') {
    ++p;
    while (p < s.size() && isDigit(s[p])) ++p, ++fracDigits;
    // A lone "." with no digits on either side is rejected.
    if (intDigits == 0 && fracDigits == 0) return false;
  } else if (intDigits == 0) {
    return false;
  }
  if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
    ++p;
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) ++p;
    size_t expDigits = 0;
    while (p < s.size() && isDigit(s[p])) ++p, ++expDigits;
    if (expDigits == 0) return false;
  }
  return p == s.size();
}

std::optional<int64_t> parseUnsigned(std::string_view digits, int base) {
  uint64_t v = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
  // from_chars also reports an error when the number overflows 64 bits, so that case returns
  // absent too.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  // Values between INT64_MAX and UINT64_MAX also give absent. The caller then keeps the scalar as
  // text.
  if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
  return static_cast<int64_t>(v);
}

std::string describeError(const yaml_parser_t& parser) {
  std::string out = parser.problem ? parser.problem : "unknown YAML error";
  if (parser.context) out = std::string(parser.context) + ": " + out;
  const yaml_mark_t& mark = parser.problem_mark;
  // libyaml counts lines and columns from zero, hence the +1. The result reads "<context>:
  // <problem> (line L, column C)".
  out += " (line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1) + ")";
  return out;
}

// Whether the text is white space only (what trimming would leave empty), looking no further
// than its first other character.
bool isBlank(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // decode advances i by at least one byte, so the loop always ends. A malformed byte decodes to
    // kInvalid, which is not white space.
    if (!utf8::isWhitespace(utf8::decode(text, i))) return false;
  }
  return true;
}

std::string cutForError(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "…";
}

// What an alias expands to. A collection is not copied when its anchor is defined: the anchor
// points at the collection inside the tree being built (lists and maps live on the heap, so
// moving their Value into the parent keeps them in place), and only an alias makes a copy.
struct Anchor {
  Value scalar;
  const Value::List* list = nullptr;
  const Value::Map* map = nullptr;
  // nodes and bytes are what one expansion costs, in nodes counted and in bytes, subtree included.
  // Aliases within the anchored collection are part of those figures.
  size_t nodes = 1;
  size_t bytes = 0;                    // what one expansion costs, see Builder::kNodeBytes
  std::optional<std::string> keyText;  // a scalar's text, so that an alias can serve as key

  // Value(*list) and Value(*map) copy the whole collection through Value's deep copy. A scalar is
  // returned as stored.
  Value expand() const {
    if (list) return Value(*list);
    if (map) return Value(*map);
    return scalar;
  }
};

struct Frame {
  // Maps with fewer keys are searched for a duplicate key directly; larger ones keep the hashes
  // of their keys (a matching hash is confirmed by a search, so a collision costs time only).
  static constexpr size_t kHashedFrom = 16;

  Value value;
  bool isMap = false;
  std::optional<std::string> pendingKey;
  std::unordered_set<size_t> keyHashes;
  std::string anchor;
  size_t nodesAtStart = 0;
  size_t bytesAtStart = 0;

  // Whether the map already holds key; a new key's hash is remembered.
  bool hasKey(std::string_view key) {
    // Below kHashedFrom keys, the map is searched directly. The hash set is filled from every key
    // the first time the map holds 16 keys.
    const Value::Map& map = value.asMap();
    if (map.size() < kHashedFrom) return map.find(key) != nullptr;
    const std::hash<std::string_view> hash;
    if (keyHashes.empty()) {
      for (const auto& entry : map) keyHashes.insert(hash(entry.first));
    }
    // When the key's hash is new, insert succeeds and the answer is false with no search. Only a
    // repeated hash pays for a real search, so a collision costs time but never a false duplicate.
    return !keyHashes.insert(hash(key)).second && map.find(key) != nullptr;
  }
};

// A plain scalar that cannot resolve to anything but a text: its first character starts none of
// the core schema's absent values, booleans or numbers.
bool plainIsSurelyText(std::string_view s) {
  // An empty scalar returns false because it resolves to null. "hello" is known to be text at
  // once, while "no", "12" and "-x" go to resolvePlain, which still returns text for "no" and
  // "-x".
  if (s.empty()) return false;
  switch (s.front()) {
    case '~':
    case 'n':
    case 'N':
    case 't':
    case 'T':
    case 'f':
    case 'F':
    case '-':
    case '+':
    case '.':
      return false;
    default:
      return !isDigit(s.front());
  }
}

// Turns libyaml events into one Value, enforcing the limits.
class Builder {
 public:
  // Memory a node costs beyond its text: the Value itself plus allocator overhead.
  static constexpr size_t kNodeBytes = sizeof(Value) + 16;

  explicit Builder(size_t aliasBudget) : aliasBudget_(aliasBudget) {}

  // Stream start, document end and stream end fall to default and are ignored. A second document
  // start fails, so only one document is read.
  bool handle(const yaml_event_t& e) {
    switch (e.type) {
      case YAML_DOCUMENT_START_EVENT:
        if (++documents_ > 1) return fail("more than one document");
        return true;
      case YAML_SCALAR_EVENT:
        return scalar(e);
      case YAML_ALIAS_EVENT:
        return alias(reinterpret_cast<const char*>(e.data.alias.anchor));
      case YAML_SEQUENCE_START_EVENT:
        return open(false, e.data.sequence_start.anchor);
      case YAML_MAPPING_START_EVENT:
        return open(true, e.data.mapping_start.anchor);
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        return close();
      default:
        return true;
    }
  }

  // The root is null when no node was ever added.
  Value takeRoot() { return root_ ? std::move(*root_) : Value(); }
  const std::string& error() const { return error_; }

 private:
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  bool charge(size_t n) {
    nodes_ += n;
    // Every node counts, and an alias counts the full node count of its anchor's subtree.
    if (nodes_ > YamlConverter::kMaxNodes)
      return fail("document too large: more than " + std::to_string(YamlConverter::kMaxNodes) +
                  " nodes (aliases included)");
    return true;
  }

  // Copies made by aliases count against the alias budget, which grows with the input, so a
  // small reply cannot expand into gigabytes.
  bool chargeAlias(size_t n) {
    bytes_ += n;
    // bytes_ grows with each alias too. An anchor that encloses aliases therefore carries their
    // cost, and each alias of it is charged that cost again. Nesting aliases that double at every
    // level thus uses up the budget after a few levels.
    aliasBytes_ += n;
    if (aliasBytes_ > aliasBudget_)
      return fail("document too large: aliases expand to more than " + std::to_string(aliasBudget_) +
                  " bytes");
    return true;
  }

  // The next node is a key exactly when the top frame is a map with no key waiting.
  bool expectsKey() const { return !stack_.empty() && stack_.back().isMap && !stack_.back().pendingKey; }

  bool scalar(const yaml_event_t& e) {
    if (!charge(1)) return false;
    const auto& s = e.data.scalar;
    std::string text(reinterpret_cast<const char*>(s.value), s.length);
    const char* tag = reinterpret_cast<const char*>(s.tag);
    const bool forcedText =
        tag && (std::strcmp(tag, "!") == 0 || std::strcmp(tag, "tag:yaml.org,2002:str") == 0);
    const bool resolve = s.style == YAML_PLAIN_SCALAR_STYLE && !forcedText;
    const size_t bytes = kNodeBytes + text.size();
    bytes_ += bytes;
    if (s.anchor) {
      if (!charge(1)) return false;  // the anchor keeps a copy of the scalar
      // The anchor's value is resolved here because the text is moved away below. An alias of "&n
      // 12" thus yields the integer 12.
      Value value = resolve ? YamlConverter::resolvePlain(text) : Value(text);
      // The raw text is kept as keyText so that an alias of this scalar can serve as a map key.
      anchors_[reinterpret_cast<const char*>(s.anchor)] = Anchor{value, nullptr, nullptr, 1, bytes, text};
    }
    // A key is the scalar as written; the text is moved, not copied, into the key or value.
    if (expectsKey()) return addKey(std::move(text));
    if (!resolve || plainIsSurelyText(text)) return add(Value(std::move(text)), nullptr);
    return add(YamlConverter::resolvePlain(text), nullptr);
  }

  bool addKey(std::string key) {
    Frame& top = stack_.back();
    // A repeated key fails the whole parse instead of overwriting the earlier value.
    if (top.hasKey(key)) return fail("duplicate key \"" + cutForError(key, 100) + "\"");
    top.pendingKey = std::move(key);
    return true;
  }

  bool alias(const char* name) {
    // Anchors are registered only as they complete. An alias before its anchor fails, and so does
    // "&a [*a]", unless an earlier anchor named a exists.
    const auto it = anchors_.find(name ? name : "");
    if (it == anchors_.end()) return fail(std::string("unknown alias *") + (name ? name : ""));
    if (!charge(it->second.nodes) || !chargeAlias(it->second.bytes)) return false;
    // Only scalar anchors carry keyText. An alias of a list or map used as a key therefore fails
    // in add.
    const std::string* keyText = it->second.keyText ? &*it->second.keyText : nullptr;
    return add(it->second.expand(), keyText);
  }

  bool open(bool isMap, const yaml_char_t* anchor) {
    if (!charge(1)) return false;
    // A stack already holding kMaxDepth frames means this collection would be one level too deep.
    if (stack_.size() >= YamlConverter::kMaxDepth)
      return fail("nesting deeper than " + std::to_string(YamlConverter::kMaxDepth) + " levels");
    // A list or map where a key is expected fails at once, because keys must be texts.
    if (expectsKey()) return fail("a map key must be a text, not a " + std::string(isMap ? "map" : "list"));
    Frame f;
    f.isMap = isMap;
    f.value = isMap ? Value(Value::Map{}) : Value(Value::List{});
    if (anchor) f.anchor = reinterpret_cast<const char*>(anchor);
    // nodesAtStart is taken after this collection's own charge, so close adds 1 to count itself.
    // bytesAtStart is taken before its kNodeBytes, so that cost is included. For "&l [1, 2]",
    // nodes is 3 and bytes is 3·kNodeBytes+2.
    f.nodesAtStart = nodes_;
    f.bytesAtStart = bytes_;
    bytes_ += kNodeBytes;
    stack_.push_back(std::move(f));
    return true;
  }

  bool close() {
    if (stack_.empty()) return fail("unbalanced end of collection");
    // The frame is moved out before add. The anchor's pointer still targets the heap map or list,
    // which stays in place as the Value moves into its parent.
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    if (!f.anchor.empty()) {
      Anchor a;
      a.nodes = nodes_ - f.nodesAtStart + 1;
      a.bytes = bytes_ - f.bytesAtStart;
      if (f.isMap)
        a.map = &f.value.asMap();
      else
        a.list = &f.value.asList();
      // A reused anchor name replaces the earlier one, so later aliases expand the newest
      // definition.
      anchors_[f.anchor] = std::move(a);
    }
    return add(std::move(f.value), nullptr);
  }

  bool add(Value value, const std::string* keyText) {
    // With no open collection, the value becomes the root.
    if (stack_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Frame& top = stack_.back();
    if (!top.isMap) {
      top.value.asList().push_back(std::move(value));
      return true;
    }
    if (!top.pendingKey) {
      // Scalars reach addKey inside scalar(), and collections are rejected in open(). So this path
      // is taken only by an alias, and keyText is its scalar text.
      if (!keyText) return fail("a map key must be a text");
      return addKey(*keyText);
    }
    // append skips the search because hasKey has already ruled out a duplicate.
    top.value.asMap().append(std::move(*top.pendingKey), std::move(value));
    top.pendingKey.reset();
    return true;
  }

  std::vector<Frame> stack_;
  std::optional<Value> root_;
  std::unordered_map<std::string, Anchor> anchors_;
  size_t nodes_ = 0;
  size_t bytes_ = 0;  // text bytes plus kNodeBytes per node, of everything built so far
  size_t aliasBytes_ = 0;
  size_t aliasBudget_;
  int documents_ = 0;
  std::string error_;
};

}  // namespace

Value YamlConverter::resolvePlain(std::string_view s) {
  // An empty plain scalar, such as the value in "a:", resolves to null.
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return Value();
  if (s == "true" || s == "True" || s == "TRUE") return Value(true);
  if (s == "false" || s == "False" || s == "FALSE") return Value(false);
  const char first = s[0];
  if (isDigit(first) || first == '-' || first == '+' || first == '.') {
    const bool sign = first == '-' || first == '+';
    const std::string_view body = sign ? s.substr(1) : s;
    // Digits with an optional sign become an integer: "-12" gives -12. from_chars takes no leading
    // '+', so "+12" is parsed without it. "99999999999999999999" does not fit 64 bits and stays
    // text.
    if (allOf(body, isDigit)) {
      int64_t v = 0;
      std::string_view digits = first == '+' ? body : s;
      const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      if (ec == std::errc() && ptr == digits.data() + digits.size()) return Value(v);
      return Value(std::string(s));  // beyond 64 bits: keep every digit
    }
    // "0o17" gives 15 and "0x1F" gives 31. With a sign these prefixes are not numbers, so "-0x1F"
    // stays text.
    if (!sign && s.size() > 2 && s[0] == '0' && s[1] == 'o' && allOf(s.substr(2), isOctDigit)) {
      if (auto v = parseUnsigned(s.substr(2), 8)) return Value(*v);
      return Value(std::string(s));
    }
    if (!sign && s.size() > 2 && s[0] == '0' && s[1] == 'x' && allOf(s.substr(2), isHexDigit)) {
      if (auto v = parseUnsigned(s.substr(2), 16)) return Value(*v);
      return Value(std::string(s));
    }
    // The body is compared, so "+.inf" and "-.inf" are both accepted. NaN below is accepted only
    // without a sign.
    if (body == ".inf" || body == ".Inf" || body == ".INF")
      return Value(first == '-' ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity());
    if (s == ".nan" || s == ".NaN" || s == ".NAN") return Value(std::numeric_limits<double>::quiet_NaN());
    if (isCoreReal(s)) {
      double d = 0;
      const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), d);
      // When from_chars reports out of range, a negative exponent is taken as underflow and gives
      // 0.0, while anything else gives infinity. Thus "1e400" gives infinity and "-1e400" gives
      // minus infinity once the sign is applied below.
      if (ec == std::errc::result_out_of_range) {
        const size_t e = body.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-';
        d = tiny ? 0.0 : std::numeric_limits<double>::infinity();
      } else if (ec != std::errc() || ptr != body.data() + body.size()) {
        return Value(std::string(s));
      }
      // The sign is applied last because only the body was parsed. Because "-0" is caught earlier
      // as an integer, -0.0 comes only from forms like "-0.0".
      return Value(first == '-' ? -d : d);
    }
  }
  // Everything else stays text, for example "yes", "1_000" or "12:30".
  return Value(std::string(s));
}

size_t YamlConverter::aliasBudget(size_t inputBytes) {
  // Checking against max/factor before multiplying keeps the product from overflowing size_t. The
  // result is input size times kAliasBytesPerInputByte, held between kMinAliasBytes and
  // kMaxAliasBytes.
  const size_t scaled = inputBytes > kMaxAliasBytes / kAliasBytesPerInputByte
                            ? kMaxAliasBytes
                            : inputBytes * kAliasBytesPerInputByte;
  return std::clamp(scaled, kMinAliasBytes, kMaxAliasBytes);
}

std::optional<Value> YamlConverter::parse(std::string_view text, std::string* error) {
  auto failWith = [&](std::string message) -> std::optional<Value> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  // Oversized input fails before libyaml sees any of it.
  if (text.size() > kMaxInputBytes)
    return failWith("input larger than " + std::to_string(kMaxInputBytes) + " bytes (" +
                    std::to_string(text.size()) + ")");

  // Empty or white-space-only text, a lone byte order mark included, gives null without starting
  // the parser.
  if (isBlank(text)) return Value();

  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) return failWith("cannot initialise the YAML parser");
  // The guard deletes the parser on every return path after a successful initialisation.
  std::unique_ptr<yaml_parser_t, void (*)(yaml_parser_t*)> guard(&parser, yaml_parser_delete);
  yaml_parser_set_encoding(&parser, YAML_UTF8_ENCODING);
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());

  Builder builder(aliasBudget(text.size()));
  while (true) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) return failWith(describeError(parser));
    // The event is freed at the end of each pass. The Builder copies scalar text and anchor names
    // into its own strings, so nothing refers to the freed event.
    std::unique_ptr<yaml_event_t, void (*)(yaml_event_t*)> eventGuard(&event, yaml_event_delete);
    if (!builder.handle(event)) return failWith(builder.error());
    // The stream end goes through handle before the loop stops, so the parse ends only at the
    // stream end.
    if (event.type == YAML_STREAM_END_EVENT) break;
  }
  return builder.takeRoot();
}

Value::Map YamlConverter::toMap(std::string_view text) {
  std::string error;
  auto value = parse(text, &error);
  // Blank or null text gives an empty map without a log line. A non-map or a parse failure is
  // logged with the text cut to kMaxLoggedText bytes, and also gives an empty map.
  if (value && value->isNull()) return {};
  if (value && !value->isMap()) {
    value.reset();
    error = "the document is not a map";
  }
  if (!value) {
    Log::e(tag, "toMap(" + cutForError(text, kMaxLoggedText) + ") => ERROR: " + error);
    return {};
  }
  return std::move(value->asMap());
}

}  // namespace zelvor
