// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// IcuLibrary: the two locale-aware formatters the client needs (a German decimal number and a
// short date), backed by ICU's C interface, loaded the first time one of them is used. Start-up
// maps no ICU; the output is ICU's own, as before.
#include <optional>
#include <string>
#include <string_view>

namespace zelvor {

class IcuLibrary {
 public:
  static constexpr const char* tag = "IcuLibrary";

  // `number` with the decimal pattern `pattern` (e.g. "##0.0#") in `locale`, halves rounded
  // up; absent (logged) when ICU is missing or refuses.
  static std::optional<std::string> formatDecimal(double number, std::u16string_view pattern,
                                                  const char* locale);
  // The best pattern for the date skeleton `skeleton` (e.g. "yMd") in `locale`, applied to
  // `epochMillis` read in UTC; absent (logged) when ICU is missing or refuses.
  static std::optional<std::string> formatSkeleton(double epochMillis, std::u16string_view skeleton,
                                                   const char* locale);
  // Whether a formatter has loaded ICU.
  static bool isLoaded();
};

}  // namespace zelvor
