#pragma once
// The German demo content of a new sandbox. The main server: two groups, an association's
// general meeting with votings of every type (one finished with a counted result, one idle),
// and a cooperative's ballot that needs identity verification, with a lot code deposited for
// the demo login. The second server (without a key service): one allotment association with
// its annual meeting and three open votings.
#include <nlohmann/json.hpp>

#include "sandbox_keys.h"

namespace zelvor::sandbox {

class DemoData {
 public:
  static constexpr const char* tag = "DemoData";
  // Fills an empty state document. False on failure.
  static bool install(nlohmann::json& state, const SandboxKeys& keys);
  // The same for the second server's empty state document.
  static bool installUnverified(nlohmann::json& state, const SandboxKeys& keys);
};

}  // namespace zelvor::sandbox
