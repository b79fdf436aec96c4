// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operator's commands on a data folder: issuing lot codes, depositing one for a
// participant, changing a voting's status (closing counts it), printing results, issuing a
// participant for manual registration, switching the key service's status replies to a fault,
// failing the next lot request, spoiling the replies that hand out deposited lot codes,
// and what a newcomer needs to try the client. The verbs that act on one server's state take
// that server's folder (ListedServer::folder).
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

  // Each verb prints to out (errors to err) and returns the process exit code.
  static int issueLotCodes(const std::filesystem::path& dir, const std::string& eventId, int count,
                           std::ostream& out, std::ostream& err);
  static int deposit(const std::filesystem::path& dir, const std::string& eventId,
                     const std::string& participantId, std::ostream& out, std::ostream& err);
  static int setStatus(const std::filesystem::path& dir, const std::string& votingId,
                       const std::string& status, std::ostream& out, std::ostream& err);
  static int results(const std::filesystem::path& dir, const std::string& votingId, std::ostream& out,
                     std::ostream& err);
  // dir: the data folder (both servers are named). address: "HOST:PORT" for the short code of
  // the long form; "" takes the address of the serve running on dir (ServingAddress), or a
  // placeholder when none runs.
  static int demoInfo(const std::filesystem::path& dir, const std::string& address, std::ostream& out,
                      std::ostream& err);
  // A new participant with a verification code, for manual registration: prints
  // "Teilnehmerkennung: <id>" and "Verifizierungscode: <code>" (the code only there, never
  // into a log line; the state keeps its SHA-256).
  static int issueParticipant(const std::filesystem::path& folder, std::ostream& out, std::ostream& err);
  // dir: the data folder (the key service is the main server's). mode: a KeyServiceFault name.
  static int keyServiceFault(const std::filesystem::path& dir, const std::string& mode, int seconds,
                             std::ostream& out, std::ostream& err);

  // folder: the server's folder. mode: a LotRequestFault name; the fault answers that server's
  // next lot request.
  // Switches the update feed the sandbox serves ("same", "newer", "broken", "http-500", "malicious").
  static int updateFeed(const std::filesystem::path& dir, const std::string& mode, std::ostream& out,
                        std::ostream& err);
  static int lotFault(const std::filesystem::path& folder, const std::string& mode, std::ostream& out,
                      std::ostream& err);
  // folder: the server's folder. mode: a DepositFault name; the fault answers every lot-code
  // request of that server (narrowed to eventId and/or participant when not "") until "none".
  // participant: a participant id or the name of a key-service login (e.g. "demo").
  static int depositFault(const std::filesystem::path& folder, const std::string& mode,
                          const std::string& eventId, const std::string& participant, std::ostream& out,
                          std::ostream& err);

  // The state operations behind the verbs (also used by the demo data).
  static std::optional<std::vector<std::string>> issueInto(nlohmann::json& state, const std::string& eventId,
                                                           int count, std::string* error);
  // The participant id named by text: a participant id, or the name of a key-service login
  // (whose participant it is); absent when it names neither.
  static std::optional<std::string> participantNamed(const nlohmann::json& state, const std::string& text);
  // Issues a new lot code for the event and deposits it for the participant (replacing an
  // earlier deposit there): encrypted by the depositor key for the participant's registered
  // key, or sealed for the server until the participant has keys.
  static bool depositInto(nlohmann::json& state, const SandboxKeys& keys, const std::string& eventId,
                          const std::string& participantId, std::string* error);
  // Sets the status; "closed" and "finished" count the ballots into the voting's result.
  static bool setStatusInto(nlohmann::json& state, const std::string& votingId, const std::string& status,
                            std::string* error);
  // Adds a participant who registers with the verification code (as with a credential of the
  // key service); sets *participantId and *code. False when no random text could be made.
  static bool issueParticipantInto(nlohmann::json& state, std::string* participantId, std::string* code);
};

}  // namespace zelvor::sandbox
