// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes reading and judging a server reply: fillBodyMap, isOk and the display form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "objects/error_message.h"
#include "objects/server_response.h"
#include "utils/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelvor;
  // The lambda runs once per process, so every later input reuses the sink that drops all log
  // lines.
  static const bool quiet = [] {
    Log::setSink([](Log::Level, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ServerResponse response;
  response.statusCode = 200;
  response.body = text;
  const auto map = response.fillBodyMap(text);
  const bool ok = response.isOk("fuzz");
  // The harness demands that an unreadable body makes isOk fail and leaves statusCode at 999.
  if (!map && (ok || response.statusCode != 999)) __builtin_trap();
  // A body that reads must also be the map the response keeps in bodyMap.
  if (map && map != response.bodyMap) __builtin_trap();
  // A rejected reply must carry an error message and a non-empty display text.
  if (!ok && !response.errorMessage()) __builtin_trap();
  const ErrorMessage display(response);
  if (!ok && display.displayText.empty()) __builtin_trap();
  return 0;
}
