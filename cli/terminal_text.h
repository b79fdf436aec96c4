// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text from a server, a receipt file or a store on its way to the terminal. Plain output shows
// control characters (C0, DEL, C1) and bytes that are no UTF-8 as escapes (\x1B, \u0085), so a
// name or a date can neither move the cursor, recolour the terminal nor forge a line of its own.
// JSON output is escaped by the JSON writer; text that is no UTF-8 becomes U+FFFD there instead
// of ending the command.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace zelvor::cli {

class TerminalText {
 public:
  // One line of plain output: every control character escaped, line breaks included.
  static std::string plain(std::string_view text);
  // A message of several lines (an error, a question): its line breaks kept, the rest as plain.
  static std::string lines(std::string_view text);
  // The JSON document as the commands print it (indented by two).
  static std::string json(const nlohmann::json& document);
  // ASCII letters in lower case (answers like "Ja", option words like "Enthaltung").
  static std::string lower(std::string text);

 private:
  static std::string escaped(std::string_view text, bool keepLineBreaks);
};

}  // namespace zelvor::cli
