// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/yaml/yaml_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "utils/s_utils.h"
#include "utils/utf8.h"
#include "utils/yaml/yaml_converter.h"

namespace zelvor {
namespace {

std::string indent(int level) {
  return std::string(static_cast<size_t>(2 * level), ' ');
}

// A character that may stand unescaped in a one-line scalar (plain, quoted or a block line):
// printable for YAML and not one of its line breaks (LF, CR, NEL, LS, PS) nor the BOM.
bool safeChar(char32_t c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xD7FF && c != 0x2028 && c != 0x2029) ||
         (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool allSafe(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const char32_t c = utf8::decode(s, i);
    if (c == utf8::kInvalid || !safeChar(c)) return false;
  }
  return true;
}

// --- Number test of the quoting rule: an integer (decimal or "0x" hexadecimal, with sign) or a
// real with optional exponent, "NaN" or "Infinity", with white space around allowed.

bool looksLikeInteger(std::string_view s) {
  size_t p = 0;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
  if (p + 2 <= s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) {
    p += 2;
    if (p == s.size()) return false;
    size_t significant = 0;
    bool leading = true;
    for (; p < s.size(); ++p) {
      const char c = s[p];
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex) return false;
      if (leading && c == '0') continue;
      leading = false;
      ++significant;
    }
    return significant <= 16;  // a 64-bit integer
  }
  if (p == s.size()) return false;
  for (; p < s.size(); ++p)
    if (s[p] < '0' || s[p] > '9') return false;
  return true;
}

bool looksLikeReal(std::string_view s) {
  size_t p = 0;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
  const std::string_view rest = s.substr(p);
  if (rest == "NaN" || rest == "Infinity") return true;
  size_t intDigits = 0, fracDigits = 0;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p, ++intDigits;
  if (p < s.size() && s[p] == '.') {
    ++p;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p, ++fracDigits;
  }
  if (intDigits + fracDigits == 0) return false;
  if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
    ++p;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
    size_t expDigits = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p, ++expDigits;
    if (expDigits == 0) return false;
  }
  return p == s.size();
}

bool readsAsNumber(std::string_view text) {
  const std::string t = SUtils::trim(text);
  return !t.empty() && (looksLikeInteger(t) || looksLikeReal(t));
}

// The quoting triggers of rule 6 (for a non-empty text).
bool rulesQuote(std::string_view s) {
  if (readsAsNumber(s)) return true;
  static const char* const words[] = {"true",  "false", "True", "TRUE", "False",
                                      "FALSE", "null",  "Null", "NULL", "~"};
  for (const char* w : words)
    if (s == w) return true;
  // Any of ": ", "[", "]", "{", "}", ">", "!", "*", "&", "|", "%", " #", "`", "@", ",", "?".
  for (size_t i = 0; i < s.size(); ++i) {
    switch (s[i]) {
      case '[':
      case ']':
      case '{':
      case '}':
      case '>':
      case '!':
      case '*':
      case '&':
      case '|':
      case '%':
      case '`':
      case '@':
      case ',':
      case '?':
        return true;
      case ':':
        if (i + 1 < s.size() && s[i + 1] == ' ') return true;
        break;
      case ' ':
        if (i + 1 < s.size() && s[i + 1] == '#') return true;
        break;
      default:
        break;
    }
  }
  const char first = s.front();
  return first == '-' || first == '#' || first == '\'' || first == '"' || s.back() == ':';
}

// Whether a one-line plain scalar is read by the YAML scanner as exactly these characters (its
// type aside): no indicator at the start, no ": " or " #" inside, no white space at its ends.
bool plainSyntaxOk(std::string_view s, bool atLineStart) {
  if (s.empty() || !allSafe(s)) return false;
  const char first = s.front();
  const char last = s.back();
  if (first == ' ' || first == '\t' || last == ' ' || last == '\t') return false;
  if (SUtils::trimRight(s).size() != s.size()) return false;  // line clean-up would cut it
  const char second = s.size() > 1 ? s[1] : ' ';
  const bool blankNext = second == ' ' || second == '\t';
  switch (first) {
    case '-':
    case '?':
    case ':':
      if (blankNext) return false;
      break;
    case ',':
    case '[':
    case ']':
    case '{':
    case '}':
    case '#':
    case '&':
    case '*':
    case '!':
    case '|':
    case '>':
    case '\'':
    case '"':
    case '%':
    case '@':
    case '`':
      return false;
    default:
      break;
  }
  // No ": ", ":\t", " #" or "\t#".
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    const char a = s[i];
    const char b = s[i + 1];
    if ((a == ':' && (b == ' ' || b == '\t')) || ((a == ' ' || a == '\t') && b == '#')) return false;
  }
  if (last == ':') return false;
  if (atLineStart && (s.starts_with("---") || s.starts_with("...")) &&
      (s.size() == 3 || s[3] == ' ' || s[3] == '\t'))
    return false;
  return true;
}

bool plainReadsBack(std::string_view s) {
  if (!plainSyntaxOk(s, false)) return false;
  const Value v = YamlConverter::resolvePlain(s);
  return v.isText() && v.asText() == s;
}

// Whether the quoted form of rule 6 (only \ and " escaped) reads back: it must stay on one line
// and hold only characters YAML allows unescaped.
bool simpleQuotedReadsBack(std::string_view s) {
  return allSafe(s);
}

std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = s.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(s.substr(start));
      return lines;
    }
    lines.push_back(s.substr(start, nl - start));
    start = nl + 1;
  }
}

// Whether the literal block of rule 5 reads back after rule 7: every line non-blank, without
// trailing white space and with safe characters; the first line not indented (the block's
// indentation is taken from it); at most the one final line break that "|" keeps.
bool literalReadsBack(std::string_view s) {
  std::vector<std::string_view> lines = splitLines(s);
  if (s.back() == '\n') lines.pop_back();
  if (lines.empty()) return false;
  if (lines.front().front() == ' ' || lines.front().front() == '\t') return false;
  for (std::string_view line : lines) {
    if (line.empty() || !allSafe(line)) return false;
    if (SUtils::trimRight(line).size() != line.size()) return false;
  }
  return true;
}

std::string quoteSimple(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string quoteEscaped(std::string_view s) {
  std::string out = "\"";
  char buf[16];
  for (size_t i = 0; i < s.size();) {
    const char32_t c = utf8::decode(s, i);
    switch (c) {
      case '\\':
        out += "\\\\";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case 0:
        out += "\\0";
        continue;
      default:
        break;
    }
    if (c == utf8::kInvalid) {
      out += "\\uFFFD";
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
      out += buf;
    } else if (!safeChar(c)) {
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    } else {
      utf8::append(out, c);
    }
  }
  return out + "\"";
}

std::string writeReal(double d) {
  if (std::isnan(d)) return ".nan";
  if (std::isinf(d)) return d > 0 ? ".inf" : "-.inf";
  if (d == 0) return std::signbit(d) ? "-0.0" : "0.0";
  char buf[64];
  const double a = std::fabs(d);
  if (a >= 1e-6 && a < 1e21) {
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    std::string out(buf, r.ptr);
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
  }
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string out(buf, r.ptr);
  // "1.5e-07" -> "1.5e-7"
  const size_t e = out.find('e');
  size_t digits = e + 2;
  while (digits + 1 < out.size() && out[digits] == '0') out.erase(digits, 1);
  return out;
}

std::string writeKey(const std::string& key) {
  return plainSyntaxOk(key, true) ? key : quoteEscaped(key);
}

void appendIndent(std::string& out, int level) {
  out.append(static_cast<size_t>(2 * level), ' ');
}

void appendValue(std::string& out, const Value& value, int level);

// Each part is appended to one text (no text per entry).
void appendMap(std::string& out, const Value::Map& map, int level) {
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) {
      out += '\n';
      appendIndent(out, level);
    }
    out += writeKey(key);
    out += ':';
    if (value.isMap()) {
      out += '\n';
      appendIndent(out, level + 1);
    } else {
      out += ' ';
    }
    appendValue(out, value, level + 1);
    if (first) out += '\n';
    first = false;
  }
}

void appendList(std::string& out, const Value::List& list, int level) {
  if (list.empty()) return;
  out += '\n';
  bool first = true;
  for (const auto& item : list) {
    if (!first) out += '\n';
    appendIndent(out, level);
    out += "- ";
    appendValue(out, item, level + 1);
    first = false;
  }
  out += '\n';
}

void appendValue(std::string& out, const Value& value, int level) {
  switch (value.kind()) {
    case Value::Kind::Null:
      return;
    case Value::Kind::Bool:
      out += value.asBool() ? "true" : "false";
      return;
    case Value::Kind::Int:
      out += std::to_string(value.asInt());
      return;
    case Value::Kind::Double:
      out += writeReal(value.asDouble());
      return;
    case Value::Kind::Text:
      out += YamlWriter::writeText(value.asText(), level);
      return;
    case Value::Kind::List:
      appendList(out, value.asList(), level);
      return;
    case Value::Kind::Map:
      appendMap(out, value.asMap(), level);
      return;
  }
}

// Rule 7.
std::string cleanLines(std::string_view text) {
  std::string out;
  for (std::string_view line : splitLines(text)) {
    const std::string trimmed = SUtils::trimRight(line);
    if (trimmed.empty()) continue;
    out += trimmed;
    out += '\n';
  }
  return out;
}

}  // namespace

std::string YamlWriter::writeText(const std::string& text, int level) {
  if (text.empty()) return {};
  // A text without a line break cannot have one inside its trimmed form.
  if (text.find('\n') != std::string::npos && SUtils::trim(text).find('\n') != std::string::npos) {
    if (!literalReadsBack(text)) return quoteEscaped(text);
    std::string out = text.back() == '\n' ? "|\n" : "|-\n";
    bool first = true;
    for (std::string_view line : splitLines(text)) {
      if (!first) out += "\n";
      out += indent(level);
      out += line;
      first = false;
    }
    return out;
  }
  if (rulesQuote(text)) return simpleQuotedReadsBack(text) ? quoteSimple(text) : quoteEscaped(text);
  return plainReadsBack(text) ? text : quoteEscaped(text);
}

std::string YamlWriter::write(const Value::Map& map) {
  // A list or map given directly as the top would need a key; the top is always a map.
  std::string text;
  appendMap(text, map, 0);
  return cleanLines(text);
}

}  // namespace zelvor
