// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fault for the next lot request of one server (set by the admin verb lot-fault; the state is
// read again for every request), so that the client's handling of a failed redemption can be
// tried by hand and in tests. Each fault is used up by the one lot request it answers; the
// requests after it are served normally.
//   none            no fault
//   next-refused    a rejection notice with a German reason (code LotRequestsSuspended)
//   next-failure    a failure notice with a German description
//   next-http-500   HTTP 500 with a plain text body instead of a message
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zelvor::sandbox {

class LotRequestFault {
 public:
  enum class Mode { None, NextRefused, NextFailure, NextHttp500 };

  // "none", "next-refused", ...; absent for an unknown name.
  static std::optional<Mode> modeNamed(std::string_view name);
  static std::string nameOf(Mode mode);
  // The fault a state document holds (none when it holds none or an unreadable one).
  static Mode pending(const nlohmann::json& state);
  // Stores it (none removes the entry).
  static void store(nlohmann::json& state, Mode mode);
  // The pending fault, removed from the state: the caller answers one request with it.
  static Mode take(nlohmann::json& state);
};

}  // namespace zelvor::sandbox
