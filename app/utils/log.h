// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Console logger. Each call writes one line; colours follow the house escape sequences.
// Never pass passwords, keys, shared secrets, credentials or lot codes in a message.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace zelvor {

class Log {
 public:
  enum class Level { Debug, Info, Warning, Error, Spacer };

  static void d(std::string_view tag, std::string_view message);
  static void i(std::string_view tag, std::string_view message);
  static void w(std::string_view tag, std::string_view message);
  static void e(std::string_view tag, std::string_view message);
  static void spacer();

  // A received or sent text made safe for a log line: control characters other than line break
  // and tab escaped (\xNN, \r), cut after maxBytes with "… (N bytes)" naming the full size.
  static constexpr size_t kExcerptBytes = 4096;
  static std::string excerpt(std::string_view text, size_t maxBytes = kExcerptBytes);

  // The exact console line for a call (without the trailing newline).
  static std::string format(Level level, std::string_view tag, std::string_view message);

  // Replaces the console as destination (tests capture lines with it); nullptr restores it.
  using Sink = std::function<void(Level, const std::string& line)>;
  static void setSink(Sink sink);

  // Whether debug lines are written (on unless turned off). A caller whose debug line is costly
  // to build asks first, so nothing is built while debug output is off.
  static bool debugEnabled();
  static void setDebugEnabled(bool enabled);

 private:
  static void write(Level level, std::string_view tag, std::string_view message);
};

}  // namespace zelvor
