// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/short_code.h"

#include <vector>

#include "utils/log.h"
#include "utils/s_utils.h"

namespace zelvor {
namespace {

// Every separator starts a new piece and empty pieces are kept, so the result always has at least
// one piece: "a.b" gives {"a","b"}, "a//b" gives {"a","","b"} and "ab" gives {"ab"}.
std::vector<std::string> splitAt(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Only ASCII letters, digits and "-" pass; "." never reaches this check, because validHost splits
// the name into labels at each dot first.
bool isHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

ShortCode::ShortCode(std::string_view input) {
  std::string text = SUtils::trim(input);
  // The lot code is the text before the first "@" and the rest is the text after the last one:
  // "L@S/E" gives lotCode "L" and text "S/E". Pieces between two "@" are dropped.
  if (text.find('@') != std::string::npos) {
    const auto pieces = splitAt(text, '@');
    lotCode = pieces.front();
    text = pieces.back();
  }
  // Nothing follows the "@" (or the input was blank), so no server field is set and the code is
  // invalid.
  if (text.empty()) return;
  if (text.find('/') != std::string::npos) {
    const auto pieces = splitAt(text, '/');
    // Short form: "S/E" gives serverCode "S" and eventCode "#E".
    if (pieces.size() == 2) {
      if (pieces[0].empty() || pieces[1].empty()) return;
      serverCode = pieces[0];
      eventCode = "#" + pieces[1];
      Log::d(tag, "Neue Schreibweise kurz; serverCode:" + serverCode + ", eventCode:" + eventCode);
    } else if (pieces.size() == 3) {
      if (!validHost(pieces[0]) || pieces[1].empty() || pieces[2].empty()) return;
      serverUrl = "https://" + pieces[0];
      eventCode = pieces[1] + "/" + pieces[2];
      Log::d(tag, "Neue Schreibweise lang; serverUrl:" + serverUrl + ", eventCode:" + eventCode);
    }
    return;
  }
  // The old form is tried only when there is no "/". At least two pieces exist, because a dot was
  // found. In "E.S.x" only "E" and "S" are used.
  if (text.find('.') != std::string::npos) {
    const auto pieces = splitAt(text, '.');
    if (pieces[0].empty() || pieces[1].empty()) return;
    eventCode = "#" + pieces[0];
    serverCode = pieces[1];
    Log::d(tag, "Alte Schreibweise; serverCode:" + serverCode + ", eventCode:" + eventCode);
  }
}

bool ShortCode::validHost(std::string_view host) {
  std::string_view name = host;
  // The port is the text after the last colon. At most five digits keeps value within long.
  // "host:0" and "host:65536" are refused.
  if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    name = host.substr(0, colon);
  }
  // A trailing dot gives an empty last label and is refused. A second colon stays in name and
  // fails the character check.
  if (name.empty() || name.size() > 253) return false;
  for (const auto& label : splitAt(name, '.')) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!isHostCharacter(c)) return false;
  }
  return true;
}

}  // namespace zelvor
