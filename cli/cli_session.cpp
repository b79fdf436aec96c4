// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_session.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "argument_parser.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/error_message.h"
#include "objects/server_response.h"
#include "objects/storage/app_box.h"
#include "objects/storage/instance_lock.h"
#include "objects/storage/path_provider.h"
#include "objects/storage/user_box.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "password_reader.h"
#include "path_file_chooser.h"
#include "platform/platform.h"
#include "terminal_dialogs.h"
#include "ui/routes.h"
#include "unlock_navigator.h"
#include "utils/kvstore/kv_store.h"

namespace zelvor::cli {

namespace {

// The rejection code of the server protocol for an object the server does not have (an event,
// a group, a voting); the core names no constant for it.
constexpr int64_t kNotFoundRejection = 106;

// An absent option gives none; the end pointer rejects trailing characters ("3x"), and the range
// check rejects negatives and anything above 1048576, which also keeps the cast to int in range.
std::optional<int> passwordFd(const ArgumentParser& args) {
  const auto text = args.value("--password-fd");
  if (!text) return std::nullopt;
  char* end = nullptr;
  const long fd = std::strtol(text->c_str(), &end, 10);
  if (text->empty() || *end != '\0' || fd < 0 || fd > 1 << 20)
    throw CliError(ExitStatus::usage, "--password-fd braucht die Nummer eines geöffneten Dateideskriptors.");
  return static_cast<int>(fd);
}

}  // namespace

// The password reader gets the descriptor from --password-fd, if one was given, and the dialogs
// get the --yes flag.
CliSession::CliSession(const ArgumentParser& args)
    : args_(args),
      passwords_(std::make_unique<PasswordReader>(passwordFd(args))),
      files_(std::make_shared<PathFileChooser>()),
      dialogs_(std::make_shared<TerminalDialogs>(args.flag("--yes"))) {
  // The lambda captures this, so the navigator may ask for a password only while this session
  // lives.
  navigator_ = std::make_shared<UnlockNavigator>([this] { return passwords_->read("Passwort: "); });
  // The core controllers find the navigator, dialogs and file chooser through the Platform
  // singleton; the destructor resets it to a default Platform.
  auto& platform = Platform::instance();
  platform.navigator = navigator_;
  platform.dialogs = dialogs_;
  platform.files = files_;
}

// The unlocked wallet is locked first, then each of the wallet, app and user stores that exists is
// closed; the registry and the platform are cleared last.
CliSession::~CliSession() {
  if (mc_) {
    if (mc_->wallet) runSync(mc_->lockWallet());
    for (auto& box : {mc_->walletsBox, mc_->appBox ? mc_->appBox->box : nullptr,
                      mc_->userBox ? mc_->userBox->box : nullptr})
      if (box) box->close();
  }
  ControllerRegistry::instance().clear();
  Platform::instance() = Platform{};
}

// Repeated calls do nothing once mc_ exists; the folder's lock is checked before any store is
// opened, and initBoxen's wallet store error is checked again afterwards.
void CliSession::openStores() {
  if (mc_) return;
  PathProvider paths;
  const auto folder = paths.getAppDataPath();
  if (!folder) throw CliError(ExitStatus::failure, "Der Datenordner kann nicht angelegt werden.");
  const std::string lockedText = "Der Datenordner " + *folder +
                                 " wird gerade vom Zelvor-Vote-Client verwendet. Bitte beende den Client und "
                                 "versuche es dann erneut.";
  if (InstanceLock::heldElsewhere(*folder)) throw CliError(ExitStatus::locked, lockedText);
  // The desktop start-up without what belongs to a window: no lock file "app.lock", no
  // deep-link listener (it would take a link meant for the desktop client).
  mc_ = ControllerRegistry::instance().put(std::make_shared<MainController>());
  mc_->appDataPath = folder;
  run(mc_->initBoxen());
  // The stores are held by another process (a client that started meanwhile).
  if (mc_->walletsBoxError) throw CliError(ExitStatus::locked, lockedText);
  run(mc_->_initWsController());
}

// With --profile, an id match wins; otherwise a name shared by several profiles is a usage error,
// one name match is taken, and no match is notFound. For example, two profiles named "Vorstand"
// and --profile Vorstand give the usage error.
std::shared_ptr<Wallet> CliSession::unlockProfile() {
  openStores();
  if (mc_->wallet) return mc_->wallet;
  const auto profiles = storedProfiles();
  if (profiles.empty())
    throw CliError(ExitStatus::notFound,
                   "Es gibt noch kein Benutzerprofil. Lege eines an: zelvor-cli create NAME");
  std::shared_ptr<Wallet> chosen;
  if (const auto name = args_.value("--profile")) {
    // An id names one profile; a name may be shared (the desktop client allows it), and then
    // guessing would unlock the wrong one.
    std::vector<std::shared_ptr<Wallet>> named;
    for (const auto& p : profiles) {
      if (p.id == *name) chosen = p.wallet;
      if (p.wallet->wallet->name == *name) named.push_back(p.wallet);
    }
    if (!chosen && named.size() > 1)
      throw CliError(ExitStatus::usage, "Mehrere Benutzerprofile heißen \"" + *name +
                                            "\". Wähle eines mit seiner Kennung: --profile KENNUNG "
                                            "(zelvor-cli profiles zeigt sie).");
    if (!chosen && named.size() == 1) chosen = named.front();
    if (!chosen) throw CliError(ExitStatus::notFound, "Kein Benutzerprofil mit dem Namen \"" + *name + "\".");
  } else {
    chosen = defaultProfile(profiles)->wallet;
  }
  // The decrypt route runs through UnlockNavigator, which reads the password; a failure while
  // reading the password is rethrown before the result is judged, and anything but true becomes
  // wrongPassword with the navigator's text or "Passwort falsch".
  Task<std::optional<bool>> page = navigator_->push<DecryptWalletRoute>(chosen);
  const auto unlocked = run(std::move(page));
  navigator_->rethrowPasswordError();
  if (unlocked != true)
    throw CliError(ExitStatus::wrongPassword, navigator_->unlockError.value_or("Passwort falsch"));
  // After onWalletDecrypted, the chosen wallet must be the current one, or the profile counts as
  // not opened.
  run(mc_->onWalletDecrypted(chosen));
  if (mc_->wallet != chosen)
    throw CliError(ExitStatus::failure, "Das Benutzerprofil konnte nicht geöffnet werden.");
  return chosen;
}

// Entries whose value is not text, or does not parse into a wallet with its wallet part, are
// skipped.
std::vector<CliSession::StoredProfile> CliSession::storedProfiles() {
  openStores();
  // walletsInBox gives the same profiles in the same order, but a locked profile cannot tell its
  // id: the store's keys can.
  std::vector<StoredProfile> result;
  for (const auto& key : mc_->walletsBox->keys()) {
    const auto value = mc_->walletsBox->get(key);
    if (!value || !value->isText()) continue;
    if (auto w = Wallet::fromYaml(value->asText()); w && w->wallet) result.push_back({key, std::move(w)});
  }
  // Profiles with a dateU come before those without, newer dates first; stable_sort keeps the
  // store's key order among equal or missing dates.
  std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
    const auto& da = a.wallet->wallet->dateU;
    const auto& db = b.wallet->wallet->dateU;
    if (!da || !db) return da.has_value() && !db.has_value();
    return *da > *db;
  });
  return result;
}

// The app store's lastWallet is matched against the ids; when it is missing or names no stored
// profile, the first profile, the most recent one, is taken.
std::optional<CliSession::StoredProfile> CliSession::defaultProfile(
    const std::vector<StoredProfile>& profiles) const {
  if (profiles.empty()) return std::nullopt;
  const auto last = mc_->appBox ? mc_->appBox->getValue(AppBoxEnum::lastWallet) : std::nullopt;
  if (last && last->isText())
    for (const auto& p : profiles)
      if (p.id == last->asText()) return p;
  return profiles.front();
}

// Without an open user store, or when the stored text is empty, nothing counts as remembered.
std::optional<std::string> CliSession::remembered(const char* key) const {
  if (!mc_ || !mc_->userBox || !mc_->userBox->box) return std::nullopt;
  const auto value = mc_->userBox->box->get(key);
  if (!value || !value->isText() || value->asText().empty()) return std::nullopt;
  return value->asText();
}

// Without a user store this does nothing; a failed put or flush is a failure, so a value is never
// silently lost once a store exists.
void CliSession::remember(const char* key, const std::string& value) {
  if (!mc_ || !mc_->userBox || !mc_->userBox->box) return;
  auto& box = *mc_->userBox->box;
  if (!box.put(key, Value(value)) || !box.flush())
    throw CliError(ExitStatus::failure,
                   "Der Datenspeicher des Benutzerprofils konnte nicht geschrieben werden.");
}

void CliSession::rememberServer(const std::string& url) {
  remember(kServerKey, url);
}
void CliSession::rememberEvent(const std::string& eventId) {
  remember(kEventKey, eventId);
}

// End of input or an empty line is a usage error with the given text; a trailing carriage return
// is dropped, so a line ending in CRLF gives the same value.
std::string CliSession::standardInputLine(const std::string& missing) {
  std::string line;
  if (!std::getline(std::cin, line) || line.empty()) throw CliError(ExitStatus::usage, missing);
  if (line.back() == '\r') line.pop_back();
  return line;
}

void CliSession::requireOk(ServerResponse& response, const std::string& what) {
  if (response.isOk(what)) return;
  const ErrorMessage error(response);
  throw CliError(ExitStatus::serverRefused, error.displayText.empty()
                                                ? std::string("Der Server hat die Anfrage abgelehnt.")
                                                : error.displayText);
}

// The order is --server, then the remembered server, then the profile's only server; with two or
// more servers and neither given, it is notFound.
std::string CliSession::currentServerUrl() {
  const auto wallet = mc_ ? mc_->wallet : nullptr;
  if (!wallet) throw CliError(ExitStatus::failure, "Kein Benutzerprofil entsperrt.");
  if (const auto given = args_.value("--server")) return *given;
  if (const auto last = remembered(kServerKey)) return *last;
  if (wallet->servers.size() == 1) return wallet->servers.front()->serverUrl;
  throw CliError(ExitStatus::notFound,
                 "Kein Server verbunden. Verbinde Dich zuerst: zelvor-cli connect URL|KURZCODE");
}

void CliSession::fetchServerDetails(ApiServer& server, const Wallet& wallet, const std::string& what) {
  Task<ServerResponse> details = server.requestServerDetails(wallet.wallet);
  ServerResponse reply = run(std::move(details));
  requireOk(reply, what);
}

std::shared_ptr<ApiServer> CliSession::server() {
  return serverAt(currentServerUrl());
}

// If several held servers match the address, the last one is used; its accounts are loaded, its
// details fetched, and then its accounts' user ids are decrypted when the wallet holds pwdBytes.
std::shared_ptr<ApiServer> CliSession::serverAt(const std::string& url) {
  const auto wallet = mc_ ? mc_->wallet : nullptr;
  if (!wallet) throw CliError(ExitStatus::failure, "Kein Benutzerprofil entsperrt.");
  std::shared_ptr<ApiServer> server;
  for (const auto& held : wallet->servers)
    if (ApiServer::sameUrl(held->serverUrl, url)) server = held;
  if (!server)
    throw CliError(ExitStatus::notFound, "Mit diesem Server ist das Profil nicht verbunden: " + url);
  server->loadAccountsFromWallet(*wallet);
  fetchServerDetails(*server, *wallet, "zelvor-cli server");
  if (wallet->pwdBytes) server->decryptAccountsUserId(*wallet->pwdBytes);
  return server;
}

std::optional<std::string> CliSession::chosenEventId() {
  if (const auto given = args_.value("--event")) return *given;
  return remembered(kEventKey);
}

std::string CliSession::eventId() {
  if (const auto chosen = chosenEventId()) return *chosen;
  throw CliError(ExitStatus::usage, "Welche Veranstaltung? Gib sie mit --event EVENT an.");
}

std::shared_ptr<VotingEvent> CliSession::event(const std::shared_ptr<ApiServer>& server,
                                               const std::string& id) {
  // The details request is signed with the profile's account for the event, which is nullptr when
  // there is none.
  auto event = std::make_shared<VotingEvent>(id);
  Task<ServerResponse> details = event->sEventDetailsRequest(server, accountFor(server, id));
  ServerResponse reply = run(std::move(details));
  if (reply.isOk("zelvor-cli event")) return event;
  // Only the server's word that it has no such event is "not found"; a refusal, a reply that
  // does not verify or a server out of reach is the server's failure, as everywhere else.
  if (reply.serverRejectionCode == kNotFoundRejection) {
    const ErrorMessage error(reply);
    throw CliError(ExitStatus::notFound, "Die Veranstaltung \"" + id +
                                             "\" ist auf dem Server nicht zu finden: " + error.displayText);
  }
  // Any other failed reply goes to requireOk, which throws serverRefused with the screens' text.
  requireOk(reply, "zelvor-cli event");
  return event;
}

std::shared_ptr<VotingEvent> CliSession::votings(const std::shared_ptr<ApiServer>& server,
                                                 const std::string& id, bool remember) {
  // event comes first, so an unknown event is notFound before the list is asked for; the event is
  // remembered only after the list succeeds.
  auto found = event(server, id);
  Task<ServerResponse> list = found->sVotingListRequest(server, accountFor(server, found->id));
  ServerResponse reply = run(std::move(list));
  requireOk(reply, "zelvor-cli votings");
  if (remember) rememberEvent(found->id);
  return found;
}

// Null entries are skipped, and the first voting with the id is returned.
std::shared_ptr<Voting> CliSession::votingOf(const VotingEvent& event, const std::string& votingId) {
  for (const auto& v : event.votings)
    if (v && v->id == votingId) return v;
  throw CliError(ExitStatus::notFound,
                 "Die Veranstaltung " + event.id + " hat keine Abstimmung \"" + votingId + "\".");
}

std::shared_ptr<Account> CliSession::accountFor(const std::shared_ptr<ApiServer>& server,
                                                const std::string& eventId) const {
  // Without a session controller or an unlocked wallet there is no account.
  const auto wallet = mc_ ? mc_->wallet : nullptr;
  return wallet ? wallet->accountForEvent(*server, eventId, true) : nullptr;
}

// At most a million blocking iterations of the main context; done is checked again after the loop,
// so a flow that finishes on the last iteration is not a timeout.
void CliSession::pumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000000 && !done(); ++i) detail::iterateMainContext(true);
  if (!done()) throw CliError(ExitStatus::failure, "Zeitüberschreitung beim Warten auf eine Antwort.");
}

}  // namespace zelvor::cli
