// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application's update feed (revision/index.yaml.php) as the sandbox serves it, switchable
// by the admin verb update-feed while the sandbox runs (read again for every request), so that
// the client's update check can be tried against each kind of answer:
//   same       the version the sandbox was built with (nothing new)
//   newer      the same version with its patch number raised by one
//   broken     200 with a body that is not a YAML map
//   http-500   HTTP 500
//   malicious  values a hostile host might send: a revision that is no version, a folder and
//              file name that would lead the download address off the application host
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zelvor::sandbox {

class UpdateFeed {
 public:
  enum class Mode { Same, Newer, Broken, Http500, Malicious };

  // What the feed address answers.
  struct Reply {
    int status = 200;
    std::string body;
  };

  Mode mode = Mode::Same;

  // "same", "newer", ...; absent for an unknown name.
  static std::optional<Mode> modeNamed(std::string_view name);
  static std::string nameOf(Mode mode);
  // The mode stored in a state document (same when none or an unreadable one is stored).
  static UpdateFeed fromState(const nlohmann::json& state);
  // Stores it (mode same removes the entry).
  void storeInto(nlohmann::json& state) const;
  // The reply for a client of the given built version ("0.1.0").
  Reply reply(std::string_view builtVersion) const;
  // "1.4.2" → "1.4.3"; a version without a readable patch number gets ".1" appended.
  static std::string nextPatch(std::string_view version);
};

}  // namespace zelvor::sandbox
