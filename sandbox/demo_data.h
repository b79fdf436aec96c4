#pragma once
// The German demo content of a new sandbox: two groups, an association's general meeting
// with votings of every type (one finished with a counted result, one idle), and a
// cooperative's ballot that needs identity verification, with a lot code deposited for the
// demo login.
#include <nlohmann/json.hpp>

#include "sandbox_keys.h"

namespace zelvor::sandbox {

class DemoData {
 public:
  static constexpr const char* tag = "DemoData";
  // Fills an empty state document. False on failure.
  static bool install(nlohmann::json& state, const SandboxKeys& keys);
};

}  // namespace zelvor::sandbox
