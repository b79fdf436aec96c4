// SPDX-License-Identifier: GPL-3.0-or-later
#include "admin_verbs.h"

#include <algorithm>
#include <iomanip>

#include "deposit_fault.h"
#include "key_service.h"
#include "key_service_fault.h"
#include "listed_server.h"
#include "lot_codes.h"
#include "lot_request_fault.h"
#include "sandbox_records.h"
#include "sandbox_state.h"
#include "serving_address.h"
#include "update_feed.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/date_time.h"
#include "utils/s_util_date.h"
#include "voting_counter.h"

namespace zelvor::sandbox {

namespace {
// Used for the demo login's 12-character password: no I, O, l, 0 or 1, so a printed password can
// be typed back.
constexpr const char* kPasswordChars = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
// Typed by hand into the client's fields: no characters that are easily confused.
constexpr const char* kParticipantIdChars = "abcdefghijkmnpqrstuvwxyz23456789";
constexpr const char* kVerificationCodeChars = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// The characters of plain lot codes when the event's rules name none.
constexpr const char* kPlainLotCodeChars = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Every public verb calls this first and returns 1 when it fails. The message on err names the
// folder and the init command to run.
bool requireState(const std::filesystem::path& dir, std::ostream& err) {
  if (SandboxState(dir).exists()) return true;
  err << "Kein Sandkasten in " << dir.string() << " – zuerst: zelvor_sandbox init --data " << dir.string()
      << "\n";
  return false;
}
}  // namespace

// Draws count new lot codes under the event's lot_code_rules. For each one only its digest goes
// into state["lot_codes"], with the event's stored id and the issue date. The plain codes exist
// only in the returned vector. On failure it returns nullopt and sets *error, so error must not be
// null.
std::optional<std::vector<std::string>> AdminVerbs::issueInto(nlohmann::json& state,
                                                              const std::string& eventId, int count,
                                                              std::string* error) {
  const auto* e = SandboxRecords::findEvent(state, eventId);
  if (!e) {
    *error = "Unbekannte Veranstaltung: " + eventId;
    return std::nullopt;
  }
  // The range 1 to 10000 is checked before any code is drawn, so a bad count leaves state
  // untouched.
  if (count < 1 || count > 10000) {
    *error = "Anzahl muss zwischen 1 und 10000 liegen.";
    return std::nullopt;
  }
  // Records carry the id stored in the event record, not the text the caller passed in.
  const std::string id = e->value("id", "");
  const auto rules = e->value("lot_code_rules", nlohmann::json::object());
  const std::string pattern = rules.value("pattern", "");
  // Without a char_list in the rules, plain codes use capitals and digits with I, O, 0 and 1 left
  // out.
  const std::string charList = rules.value("char_list", std::string(kPlainLotCodeChars));
  std::vector<std::string> codes;
  // The loop ends only after count codes have been added whose digests were not already known.
  while (static_cast<int>(codes.size()) < count) {
    // Without a pattern the codes carry no check digits: groups of the character list.
    auto code = pattern.empty()
                    ? LotCodes::plain(rules.value("final_length", 12), rules.value("group_length", 4),
                                      rules.value("group_separator", "-"), charList)
                    : LotCodes::generate(pattern, charList, rules.value("crc_length", 1));
    // One failed draw aborts the whole call, even when earlier codes of this call are already
    // recorded in state.
    if (!code) {
      *error = "Mit den Regeln dieser Veranstaltung lassen sich keine Teilnahmecodes bilden.";
      return std::nullopt;
    }
    // The digest depends on the event record as well as the code. A code already issued for this
    // event is skipped and another one is drawn.
    std::string digest = SandboxRecords::lotDigest(*e, *code);
    if (state["lot_codes"].contains(digest)) continue;
    state["lot_codes"][digest] = {{"event_id", id},
                                  {"issued", SUtilDate::convertToMessageDate(DateTime::now())}};
    codes.push_back(*code);
  }
  return codes;
}

// Accepts a participant id or a login name. Ids are tried first, so a login named like an existing
// participant id resolves to that id. Empty text, an unknown name, or a login without
// participant_id gives nullopt.
std::optional<std::string> AdminVerbs::participantNamed(const nlohmann::json& state,
                                                        const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (state.contains("participants") && state["participants"].contains(text)) return text;
  if (state.contains("logins") && state["logins"].contains(text)) {
    const std::string id = state["logins"][text].value("participant_id", "");
    if (!id.empty()) return id;
  }
  return std::nullopt;
}

// Issues one fresh code for the event and records a deposit of it for the participant. The code is
// encrypted with the depositor key either to the participant's registered key or, failing that, to
// the server's own X key. Any earlier deposit for the same event and participant is replaced, so
// each pair keeps at most one.
bool AdminVerbs::depositInto(nlohmann::json& state, const SandboxKeys& keys, const std::string& eventId,
                             const std::string& participantId, std::string* error) {
  if (!state["participants"].contains(participantId)) {
    *error = "Unbekannter Teilnehmer: " + participantId;
    return false;
  }
  // The code's digest is recorded here, before encryption; it stays recorded if the steps below
  // return false.
  auto codes = issueInto(state, eventId, 1, error);
  if (!codes) return false;
  // Cannot be null: issueInto has just found the same event.
  const auto* event = SandboxRecords::findEvent(state, eventId);
  const std::string id = event->value("id", "");
  const std::string& code = codes->front();
  nlohmann::json deposit = {{"event_id", id},
                            {"participant_id", participantId},
                            {"lot_digest", SandboxRecords::lotDigest(*event, code)},
                            {"date", SUtilDate::convertToMessageDate(DateTime::now())}};
  // A registered key is Base64 of the 64-byte concatenated public-key form. Any other length, bad
  // Base64 or a missing key leads to the sealed branch.
  auto registered = crypto::base64Decode(state["participants"][participantId].value("public_key", ""));
  if (registered && registered->size() == 64) {
    auto pk = MyEcCrypt::createPublicKeysFromConcat(*registered);
    pk.x.kind = KeyKind::X25519;
    auto enc = MyAesCrypt::encryptMessage(keys.depositorX, code, pk.x);
    if (!enc) {
      *error = "Verschlüsselung fehlgeschlagen.";
      return false;
    }
    // lot_code_enc can be opened with the participant's X key; sealed (below) can be opened only
    // with the server's key.
    deposit["lot_code_enc"] = *enc;
  } else {
    auto sealed = MyAesCrypt::encryptMessage(keys.depositorX, code, keys.serverX.publicKey);
    if (!sealed) {
      *error = "Verschlüsselung fehlgeschlagen.";
      return false;
    }
    deposit["sealed"] = *sealed;
  }
  auto& deposits = state["deposits"];
  // state["deposits"] inserts null when the key is missing, so the first deposit turns it into an
  // array.
  if (!deposits.is_array()) deposits = nlohmann::json::array();
  // erase returns the next element, so removing an entry does not skip the one after it.
  for (auto it = deposits.begin(); it != deposits.end();) {
    bool same = (*it).value("event_id", "") == id && (*it).value("participant_id", "") == participantId;
    it = same ? deposits.erase(it) : std::next(it);
  }
  deposits.push_back(deposit);
  return true;
}

// Stores any status string. closed or finished recounts the ballots and stores the result. open or
// idle removes the result. Any other status leaves an existing result as it is.
bool AdminVerbs::setStatusInto(nlohmann::json& state, const std::string& votingId, const std::string& status,
                               std::string* error) {
  auto* v = SandboxRecords::findVoting(state, votingId);
  if (!v) {
    *error = "Unbekannte Abstimmung: " + votingId;
    return false;
  }
  (*v)["status"] = status;
  if (status == "closed" || status == "finished") {
    // A voting that never received a ballot is counted from an empty object.
    nlohmann::json ballots =
        state["ballots"].contains(votingId) ? state["ballots"][votingId] : nlohmann::json::object();
    (*v)["result"] = VotingCounter::count(*v, ballots);
  } else if (status == "open" || status == "idle") {
    v->erase("result");
  }
  return true;
}

// Runs issueInto inside a state transaction. The lambda's return value decides whether the
// transaction succeeds. Prints one code per line on out; returns 0, or 1 after a message on err.
int AdminVerbs::issueLotCodes(const std::filesystem::path& dir, const std::string& eventId, int count,
                              std::ostream& out, std::ostream& err) {
  if (!requireState(dir, err)) return 1;
  std::string error;
  std::optional<std::vector<std::string>> codes;
  SandboxState state(dir);
  bool ok = state.transact([&](nlohmann::json& doc) {
    codes = issueInto(doc, eventId, count, &error);
    return codes.has_value();
  });
  // Either the rules refused (error is set) or the state could not be written (error empty,
  // generic text).
  if (!ok || !codes) {
    err << (error.empty() ? "Der Zustand konnte nicht geschrieben werden." : error) << "\n";
    return 1;
  }
  for (const auto& c : *codes) out << c << "\n";
  return 0;
}

// Keys are loaded outside the transaction; the participant name is resolved inside it, against the
// state being changed.
int AdminVerbs::deposit(const std::filesystem::path& dir, const std::string& eventId,
                        const std::string& participantId, std::ostream& out, std::ostream& err) {
  if (!requireState(dir, err)) return 1;
  auto keys = SandboxKeys::load(dir);
  if (!keys) {
    err << "Die Schlüssel des Sandkastens fehlen.\n";
    return 1;
  }
  std::string error;
  bool done = false;
  std::string pid = participantId;
  SandboxState state(dir);
  bool ok = state.transact([&](nlohmann::json& doc) {
    // A login name (say "demo") stands for its participant.
    pid = participantNamed(doc, participantId).value_or(participantId);
    // done distinguishes a refused deposit from a write failure; both lead to exit code 1.
    return done = depositInto(doc, *keys, eventId, pid, &error);
  });
  if (!ok || !done) {
    err << (error.empty() ? "Der Zustand konnte nicht geschrieben werden." : error) << "\n";
    return 1;
  }
  out << "Teilnahmecode für " << pid << " in " << eventId << " hinterlegt.\n";
  return 0;
}

int AdminVerbs::setStatus(const std::filesystem::path& dir, const std::string& votingId,
                          const std::string& status, std::ostream& out, std::ostream& err) {
  if (!requireState(dir, err)) return 1;
  std::string error;
  bool done = false;
  SandboxState state(dir);
  bool ok = state.transact(
      [&](nlohmann::json& doc) { return done = setStatusInto(doc, votingId, status, &error); });
  if (!ok || !done) {
    err << (error.empty() ? "Der Zustand konnte nicht geschrieben werden." : error) << "\n";
    return 1;
  }
  out << "Abstimmung " << votingId << ": " << status << "\n";
  return 0;
}

// Reads a snapshot without a transaction, so it changes nothing. Prints title, type and status,
// then participant and invalid counts, then each option's value=count pairs.
int AdminVerbs::results(const std::filesystem::path& dir, const std::string& votingId, std::ostream& out,
                        std::ostream& err) {
  if (!requireState(dir, err)) return 1;
  auto doc = SandboxState(dir).snapshot();
  const nlohmann::json* v = doc ? SandboxRecords::findVoting(*doc, "", votingId) : nullptr;
  if (!v) {
    err << "Unbekannte Abstimmung: " << votingId << "\n";
    return 1;
  }
  out << (*v).value("title", "") << " [" << (*v).value("type", "") << ", " << (*v).value("status", "")
      << "]\n";
  // result exists only after setStatusInto has set closed or finished.
  if (!v->contains("result")) {
    out << "Noch nicht ausgezählt (erst nach close oder finish).\n";
    return 0;
  }
  const auto& r = (*v)["result"];
  out << "Teilnehmer: " << r.value("participants", 0) << ", ungültig: " << r.value("invalid", 0) << "\n";
  const std::string type = (*v).value("type", "");
  const bool consensus = type.starts_with("consensus");
  // Choice votings: the most votes of 1, so that tied options are all marked.
  const bool choice = type == "single-choice" || type.starts_with("multiple-choice");
  // Highest count of the value 1 over all options. With A 1=5, B 1=5 and C 1=3, most is 5 and both
  // A and B are marked.
  int most = 0;
  for (const auto& o : r["options"]) {
    for (const auto& pair : o["votes"])
      if (pair[0].get<int>() == 1) most = std::max(most, pair[1].get<int>());
  }
  for (const auto& o : r["options"]) {
    std::string name = o.value("id", "");
    // The option's display name comes from the voting record by id; it stays the id if no option
    // matches.
    for (const auto& opt : (*v)["options"]) {
      if (opt.value("id", "") == name) name = opt.value("name", name);
    }
    out << "  " << name << ":";
    long sum = 0, n = 0;
    for (const auto& pair : o["votes"]) {
      // Each vote entry is a [value, count] pair. Value -100 is printed but left out of the
      // consensus average.
      int value = pair[0].get<int>(), count = pair[1].get<int>();
      out << " " << value << "=" << count;
      if (value != -100) {
        sum += static_cast<long>(value) * count;
        n += count;
      }
    }
    // Example: 0=2, 3=1 and -100=4 give sum 3 and n 3, so resistance 1.00. If only -100 votes
    // exist, n is 0 and the note is printed instead. std::fixed and the precision stay set on out
    // afterwards.
    if (consensus && n > 0)
      out << "  (Widerstand " << std::fixed << std::setprecision(2) << double(sum) / double(n) << ")";
    else if (consensus)
      out << "  (kein Widerstand gezählt: nur Enthaltungen)";
    // A choice option is marked when its count for value 1 equals the highest such count among all
    // options.
    if (choice && most > 0) {
      for (const auto& pair : o["votes"])
        if (pair[0].get<int>() == 1 && pair[1].get<int>() == most) out << "  <- meiste Stimmen";
    }
    out << "\n";
  }
  return 0;
}

// Draws ids "tn-" plus 8 characters until one is unused, then a 12-character verification code.
// Only the SHA-256 hex of the grouped code is stored, with status unregistered. Returns false, and
// writes no participant, if either draw fails.
bool AdminVerbs::issueParticipantInto(nlohmann::json& state, std::string* participantId, std::string* code) {
  std::optional<std::string> id;
  do {
    auto random = LotCodes::randomText(8, kParticipantIdChars);
    if (!random) return false;
    id = "tn-" + *random;
  } while (state["participants"].contains(*id));
  auto groups = LotCodes::randomText(12, kVerificationCodeChars);
  if (!groups) return false;
  // The digest covers the hyphenated form, e.g. "ABCD-EFGH-JKLM", so a check must hash the code
  // with its hyphens.
  std::string text = groups->substr(0, 4) + "-" + groups->substr(4, 4) + "-" + groups->substr(8, 4);
  // The ungrouped draw is zeroed once the grouped text exists.
  std::fill(groups->begin(), groups->end(), '\0');
  state["participants"][*id] = {{"status", "unregistered"},
                                {"issued_for_manual_registration", true},
                                {"credential_digest", crypto::hex(crypto::sha256(crypto::asBytes(text)))},
                                {"created", SUtilDate::convertToMessageDate(DateTime::now())}};
  *participantId = *id;
  *code = std::move(text);
  return true;
}

// The printed id and code are the only copy of the plain code, since state keeps just its digest;
// the local copy is zeroed after printing.
int AdminVerbs::issueParticipant(const std::filesystem::path& folder, std::ostream& out, std::ostream& err) {
  if (!requireState(folder, err)) return 1;
  std::string participantId, code;
  bool done = false;
  SandboxState state(folder);
  bool ok = state.transact(
      [&](nlohmann::json& doc) { return done = issueParticipantInto(doc, &participantId, &code); });
  if (!ok || !done) {
    err << "Der Teilnehmer konnte nicht angelegt werden.\n";
    return 1;
  }
  out << "Teilnehmerkennung: " << participantId << "\n"
      << "Verifizierungscode: " << code << "\n";
  std::fill(code.begin(), code.end(), '\0');
  return 0;
}

// Exit code 2 means bad arguments (unknown mode or seconds out of range), 1 a missing or
// unwritable state. seconds is checked and stored for every mode but printed only for Slow.
int AdminVerbs::keyServiceFault(const std::filesystem::path& dir, const std::string& mode, int seconds,
                                std::ostream& out, std::ostream& err) {
  if (!requireState(dir, err)) return 1;
  auto parsed = KeyServiceFault::modeNamed(mode);
  if (!parsed) {
    err << "Unbekannte Fehlerart: " << mode << "\n";
    return 2;
  }
  if (seconds < 0 || seconds > KeyServiceFault::kLongestSlowSeconds) {
    err << "--seconds muss zwischen 0 und " << KeyServiceFault::kLongestSlowSeconds << " liegen.\n";
    return 2;
  }
  KeyServiceFault fault;
  fault.mode = *parsed;
  fault.seconds = seconds;
  SandboxState state(dir);
  if (!state.transact([&](nlohmann::json& doc) {
        fault.storeInto(doc);
        return true;
      })) {
    err << "Der Zustand konnte nicht geschrieben werden.\n";
    return 1;
  }
  out << "Statusantworten des Schlüsseldienstes: " << KeyServiceFault::nameOf(fault.mode);
  if (fault.mode == KeyServiceFault::Mode::Slow) out << " (" << fault.seconds << " s Verzögerung)";
  out << "\n";
  return 0;
}

// Unknown modes give exit code 2 before the state is touched.
int AdminVerbs::updateFeed(const std::filesystem::path& dir, const std::string& mode, std::ostream& out,
                           std::ostream& err) {
  if (!requireState(dir, err)) return 1;
  auto parsed = UpdateFeed::modeNamed(mode);
  if (!parsed) {
    err << "Unbekannte Art: " << mode << "\n";
    return 2;
  }
  UpdateFeed feed;
  feed.mode = *parsed;
  if (!SandboxState(dir).transact([&](nlohmann::json& doc) {
        feed.storeInto(doc);
        return true;
      })) {
    err << "Der Zustand konnte nicht geschrieben werden.\n";
    return 1;
  }
  out << "Update-Feed: " << UpdateFeed::nameOf(feed.mode) << "\n";
  return 0;
}

// Only the mode is stored; the printed text says it applies to the next lot-request.
int AdminVerbs::lotFault(const std::filesystem::path& folder, const std::string& mode, std::ostream& out,
                         std::ostream& err) {
  if (!requireState(folder, err)) return 1;
  auto parsed = LotRequestFault::modeNamed(mode);
  if (!parsed) {
    err << "Unbekannte Fehlerart: " << mode << "\n";
    return 2;
  }
  if (!SandboxState(folder).transact([&](nlohmann::json& doc) {
        LotRequestFault::store(doc, *parsed);
        return true;
      })) {
    err << "Der Zustand konnte nicht geschrieben werden.\n";
    return 1;
  }
  out << "Nächste Anfrage nach Zugangsdaten (lot-request): " << LotRequestFault::nameOf(*parsed) << "\n";
  return 0;
}

// Event and participant filters are resolved only for a mode other than None; None stores a fault
// with both empty. The participant may be given by login name.
int AdminVerbs::depositFault(const std::filesystem::path& folder, const std::string& mode,
                             const std::string& eventId, const std::string& participant, std::ostream& out,
                             std::ostream& err) {
  if (!requireState(folder, err)) return 1;
  auto parsed = DepositFault::modeNamed(mode);
  if (!parsed) {
    err << "Unbekannte Fehlerart: " << mode << "\n";
    return 2;
  }
  DepositFault fault;
  fault.mode = *parsed;
  std::string error;
  bool ok = SandboxState(folder).transact([&](nlohmann::json& doc) {
    if (fault.mode != DepositFault::Mode::None && !eventId.empty()) {
      const auto* event = SandboxRecords::findEvent(doc, eventId);
      if (!event) {
        error = "Unbekannte Veranstaltung: " + eventId;
        return false;
      }
      fault.eventId = event->value("id", "");
    }
    if (fault.mode != DepositFault::Mode::None && !participant.empty()) {
      auto pid = participantNamed(doc, participant);
      if (!pid) {
        error = "Unbekannter Teilnehmer: " + participant;
        return false;
      }
      fault.participantId = *pid;
    }
    fault.storeInto(doc);
    return true;
  });
  // A rejected lambda sets error, so either test alone reports the failure; error text takes
  // precedence over the generic message.
  if (!ok || !error.empty()) {
    err << (error.empty() ? "Der Zustand konnte nicht geschrieben werden." : error) << "\n";
    return 1;
  }
  out << "Antworten mit hinterlegten Teilnahmecodes (lot-code-request): " << DepositFault::nameOf(fault.mode);
  if (!fault.eventId.empty()) out << ", Veranstaltung " << fault.eventId;
  if (!fault.participantId.empty()) out << ", Teilnehmer " << fault.participantId;
  if (fault.mode != DepositFault::Mode::None) out << " (bis --mode none)";
  out << "\n";
  return 0;
}

// address must be HOST:PORT: any "/", "@", space or tab gives exit code 2. Both the main folder
// and the second server's folder must hold a sandbox. Each call sets a new random password for the
// login demo.
int AdminVerbs::demoInfo(const std::filesystem::path& dir, const std::string& address, std::ostream& out,
                         std::ostream& err) {
  if (!requireState(dir, err)) return 1;
  if (address.find_first_of("/@ \t") != std::string::npos) {
    err << "--address erwartet HOST:PORT, z. B. 127.0.0.1:8443.\n";
    return 2;
  }
  const ListedServer mainServer = ListedServer::main(dir);
  const ListedServer second = ListedServer::unverified(dir);
  if (!requireState(second.folder, err)) return 1;
  auto password = LotCodes::randomText(12, kPasswordChars);
  if (!password) return 1;
  // One event per form of short code: the short new form, the long form with the sandbox's
  // address and an event id "group/event", and the old form "event.server".
  const std::string eventId = "mv-2025";
  const std::string longEventId = "ortsverein-nord/jahreshauptversammlung-2025";
  const std::string oldFormEventId = "amv-2025";
  const std::string depositEventId = "urabstimmung-2025";
  std::optional<std::vector<std::string>> codes, longCodes, oldFormCodes;
  std::string demoParticipant;
  bool depositWaiting = false;
  std::string error;
  SandboxState state(dir);
  // The three issues are chained, so a failure stops the later ones and the transaction reports
  // false. The demo participant and whether its deposit waits are read from the same document.
  bool ok = state.transact([&](nlohmann::json& doc) {
    if (!KeyService::setLogin(doc, "demo", *password, "demo@sandbox.invalid", "Demo Teilnehmerin", &error))
      return false;
    codes = issueInto(doc, eventId, 1, &error);
    if (codes) longCodes = issueInto(doc, longEventId, 1, &error);
    if (longCodes) oldFormCodes = issueInto(doc, oldFormEventId, 1, &error);
    demoParticipant = participantNamed(doc, "demo").value_or("");
    depositWaiting = SandboxRecords::depositWaiting(doc, depositEventId, demoParticipant);
    return oldFormCodes.has_value();
  });
  const std::string secondEventId = "jhv-2025";
  std::optional<std::vector<std::string>> secondCodes;
  // The second server's transaction runs only if the first succeeded, because && short-circuits.
  ok = ok && oldFormCodes && SandboxState(second.folder).transact([&](nlohmann::json& doc) {
    secondCodes = issueInto(doc, secondEventId, 1, &error);
    return secondCodes.has_value();
  });
  if (!ok || !oldFormCodes || !secondCodes) {
    err << (error.empty() ? "Der Zustand konnte nicht geschrieben werden." : error) << "\n";
    return 1;
  }
  // The long form names the server by its address: the running serve's, unless given.
  const std::optional<std::string> served =
      address.empty() ? ServingAddress::hostAndPort(dir) : std::optional<std::string>(address);
  const std::string hostAndPort = served.value_or("127.0.0.1:PORT");
  out << "Zelvor-Sandkasten – zum Ausprobieren:\n"
      << "  Kurzcode (Teilnahmecode@Server/Veranstaltung): " << codes->front() << "@" << mainServer.shortCode
      << "/" << eventId << "\n"
      << "  Teilnahmecode für \"Ordentliche Mitgliederversammlung 2025\": " << codes->front() << "\n"
      << "  Kurzcode lang (Teilnahmecode@Adresse/Gruppe/Veranstaltung): " << longCodes->front() << "@"
      << hostAndPort << "/" << longEventId << "\n";
  if (!served)
    out << "  (PORT: der Port, den \"serve\" ausgibt – gerade läuft kein serve auf diesem Ordner)\n";
  out << "  Kurzcode alt (Teilnahmecode@Veranstaltung.Server): " << oldFormCodes->front() << "@"
      << oldFormEventId << "." << mainServer.shortCode << "\n"
      << "  Anmeldung beim Schlüsseldienst (Identitätsprüfung): Benutzer \"demo\", Passwort \"" << *password
      << "\"\n"
      << "  (Das Passwort gilt bis zum nächsten demo-info.)\n"
      << "  Hinterlegter Teilnahmecode für \"demo\" (Teilnehmer " << demoParticipant << ") in "
      << depositEventId << ": " << (depositWaiting ? "liegt bereit" : "nicht mehr offen") << "\n";
  // The hint uses the login name demo, which deposit resolves to its participant.
  if (!depositWaiting)
    out << "    neu hinterlegen: zelvor_sandbox deposit --data " << dir.string() << " --event "
        << depositEventId << " --participant demo\n";
  out << "Zweiter Server \"" << second.shortCode << "\" (Adresse des Sandkastens + " << second.path
      << ", ohne Schlüsseldienst):\n"
      << "  Kurzcode (Teilnahmecode@Server/Veranstaltung): " << secondCodes->front() << "@"
      << second.shortCode << "/" << secondEventId << "\n"
      << "  Teilnehmerkennung und Verifizierungscode für die manuelle Registrierung:\n"
      << "    zelvor_sandbox issue-participant --data " << dir.string() << " --server " << second.name
      << "\n";
  return 0;
}

}  // namespace zelvor::sandbox
