// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fault the key service's status replies can be switched to while the sandbox runs (by the
// admin verb key-service-fault; the state is read again for every status request), so that the
// client's handling of a broken or odd key service can be tried by hand and in tests. Only the
// status address is affected: the login pages stay usable.
//   not-json                    200 with a body that is not JSON
//   http-500                    HTTP 500
//   slow                        the normal reply, `seconds` late (the client gives up after 10)
//   credential-without-profile  the record carries a credential but no profile
//   foreign-redirect            the redirect names the sandbox's other host name (localhost for
//                               127.0.0.1 and the reverse), so the login page lies on another host
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zelvor::sandbox {

class KeyServiceFault {
 public:
  enum class Mode { None, NotJson, Http500, Slow, CredentialWithoutProfile, ForeignRedirect };
  static constexpr int kDefaultSlowSeconds = 12;
  static constexpr int kLongestSlowSeconds = 600;

  Mode mode = Mode::None;
  int seconds = kDefaultSlowSeconds;

  // "none", "not-json", ...; absent for an unknown name.
  static std::optional<Mode> modeNamed(std::string_view name);
  static std::string nameOf(Mode mode);
  // The fault stored in a state document (none when it stores none or an unreadable one).
  static KeyServiceFault fromState(const nlohmann::json& state);
  // Stores it (mode none removes the entry).
  void storeInto(nlohmann::json& state) const;
  // The same origin on the sandbox's other host name: "https://localhost:P" for
  // "https://127.0.0.1:P", and "https://127.0.0.1:P" for any other.
  static std::string otherHostOrigin(const std::string& origin);
};

}  // namespace zelvor::sandbox
