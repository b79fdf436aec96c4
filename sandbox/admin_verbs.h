#pragma once
// The operator's commands on a data folder: issuing lot codes, depositing one for a
// participant, changing a voting's status (closing counts it), printing results, and what a
// newcomer needs to try the client.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sandbox_keys.h"

namespace zelvor::sandbox {

class AdminVerbs {
 public:
  static constexpr const char* tag = "AdminVerbs";
  static constexpr const char* kServerShortCode = "sandbox";

  // Each verb prints to out (errors to err) and returns the process exit code.
  static int issueLotCodes(const std::filesystem::path& dir, const std::string& eventId, int count,
                           std::ostream& out, std::ostream& err);
  static int deposit(const std::filesystem::path& dir, const std::string& eventId,
                     const std::string& participantId, std::ostream& out, std::ostream& err);
  static int setStatus(const std::filesystem::path& dir, const std::string& votingId,
                       const std::string& status, std::ostream& out, std::ostream& err);
  static int results(const std::filesystem::path& dir, const std::string& votingId, std::ostream& out,
                     std::ostream& err);
  static int demoInfo(const std::filesystem::path& dir, std::ostream& out, std::ostream& err);

  // The state operations behind the verbs (also used by the demo data).
  static std::optional<std::vector<std::string>> issueInto(nlohmann::json& state, const std::string& eventId,
                                                           int count, std::string* error);
  // Issues a new lot code for the event and deposits it for the participant (replacing an
  // earlier deposit there): encrypted by the depositor key for the participant's registered
  // key, or sealed for the server until the participant has keys.
  static bool depositInto(nlohmann::json& state, const SandboxKeys& keys, const std::string& eventId,
                          const std::string& participantId, std::string* error);
  // Sets the status; "closed" and "finished" count the ballots into the voting's result.
  static bool setStatusInto(nlohmann::json& state, const std::string& votingId, const std::string& status,
                            std::string* error);
};

}  // namespace zelvor::sandbox
