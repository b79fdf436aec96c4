// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ShortCode: the compact text an organiser hands out to reach a server, an event on it and,
// optionally, a lot code in one step: "[LOTCODE@]SERVERCODE/EVENT" (short form),
// "[LOTCODE@]HOST[:PORT]/GROUP/EVENT" (long form) or "[LOTCODE@]EVENT.SERVERCODE" (old form).
// A code that does not name a server and an event in one of these forms sets neither server
// field, and so is invalid.
#include <string>
#include <string_view>

namespace zelvor {

struct ShortCode {
  static constexpr const char* tag = "ShortCode";

  // The short name of a server in the list of known servers.
  std::string serverCode;
  // "https://" followed by the host (and port) of the long form.
  std::string serverUrl;
  // The event's id: "#" and the event part, or "group/event" in the long form.
  std::string eventCode;
  // A lot code to redeem for the event.
  std::string lotCode;

  ShortCode() = default;
  explicit ShortCode(std::string_view text);

  bool namesServer() const { return !serverCode.empty() || !serverUrl.empty(); }

  // "host" or "host:port" with a port of 1 to 65535; the host is made of letters, digits, "-"
  // and "." (no empty label), so a code cannot point a signed request anywhere else.
  static bool validHost(std::string_view host);
};

}  // namespace zelvor
