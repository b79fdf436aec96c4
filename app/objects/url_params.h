// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UrlParams: what the application takes from a deep link, today only the short code. A link
// is an address whose query carries the short code as "c" (an invitation
// "zelvor-vote://join?c=LOTCODE@server/event", or a web address "https://…/?c=…#/"), or the
// bare short code itself.
#include <string>
#include <string_view>

namespace zelvor {

class UrlParams {
 public:
  static constexpr const char* tag = "UrlParams";

  std::string shortCode;

  // Parses a link text:
  // 1. trims it;
  // 2. cuts it before the first "%23/", then before the first "#/" (a web address's route
  //    fragment);
  // 3. reads the query after the first "?": pairs split at "&", names and values decoded as in
  //    an HTML form (percent escapes, "+" as a space); any other "#" stays in the value;
  // 4. shortCode = the value of "c" (the last one when repeated); when it is absent or empty,
  //    the whole text of step 2, so a bare code is taken as it is.
  // Logs the link and the result with the lot code masked.
  static UrlParams fromString(std::string_view text);

  // Steps 1 and 2 of fromString.
  static std::string _cleanUriParams(std::string_view text);
  // What precedes the first separator; the whole text when it holds none.
  static std::string _removeFromParamsBy(std::string_view text, std::string_view separator);
  // A form-encoded query component decoded: "+" is a space, "%XX" the byte XX. A "%" that
  // starts no escape stays as it is; a decoded text that is no UTF-8 gives the component
  // unchanged.
  static std::string decodeFormComponent(std::string_view component);

  // The text form for logs, "{shortCode: …}", with the lot code masked.
  std::string forLog() const;

  bool operator==(const UrlParams&) const = default;
};

}  // namespace zelvor
