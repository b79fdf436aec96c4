// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every command of zelvor-cli stands on: the data folder (the desktop client's rule,
// ZELVOR_DATA_DIR or the default) and its stores through MainController, refused while a
// desktop client holds the folder; the platform services the core controllers ask for; the
// profile a command acts on (--profile NAME or the last one used) unlocked with a password
// read from --password-fd or the terminal; the server and event a command talks about.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/async.h"
#include "cli_error.h"

namespace zelvor {
class Account;
class ApiServer;
class MainController;
class ServerResponse;
class Wallet;
struct Voting;
struct VotingEvent;
}  // namespace zelvor

namespace zelvor::cli {

class ArgumentParser;
class PasswordReader;
class PathFileChooser;
class TerminalDialogs;
class UnlockNavigator;

class CliSession {
 public:
  // The per-profile store's keys of what the command line remembers between its runs.
  static constexpr const char* kServerKey = "cli-server";
  static constexpr const char* kEventKey = "cli-event";

  explicit CliSession(const ArgumentParser& args);
  ~CliSession();
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  const ArgumentParser& args() const { return args_; }

  // Opens the data folder's stores; CliError(locked) while a desktop client holds the folder.
  void openStores();
  std::shared_ptr<MainController> mainController() const { return mc_; }
  // openStores, then unlocks the chosen profile and makes it current.
  std::shared_ptr<Wallet> unlockProfile();
  // The stored profiles with their ids (the keys of the profile store), most recently used
  // first, as MainController::walletsInBox orders them.
  struct StoredProfile {
    std::string id;
    std::shared_ptr<Wallet> wallet;
  };
  std::vector<StoredProfile> storedProfiles();
  // Of these stored profiles, the one a command takes without --profile: the last one used,
  // else the most recent.
  std::optional<StoredProfile> defaultProfile(const std::vector<StoredProfile>& profiles) const;
  // The password source of this run (--password-fd N or the terminal).
  const PasswordReader& passwords() const { return *passwords_; }

  std::shared_ptr<PathFileChooser> files() const { return files_; }
  std::shared_ptr<TerminalDialogs> dialogs() const { return dialogs_; }
  std::shared_ptr<UnlockNavigator> navigator() const { return navigator_; }

  // The server of a command: --server URL, else the one `connect` named last for this profile;
  // its details are fetched (keys, groups). CliError(notFound) when there is none.
  std::shared_ptr<ApiServer> server();
  // The profile's server at this address, its details fetched; CliError(notFound) when the
  // profile is not connected with it.
  std::shared_ptr<ApiServer> serverAt(const std::string& url);
  // Asks the server for its details (keys, groups) as the profile; CliError(serverRefused)
  // when it refuses or cannot be reached. what names the request in the log.
  static void fetchServerDetails(ApiServer& server, const Wallet& wallet, const std::string& what);
  // That server's address without asking it anything.
  std::string currentServerUrl();
  // Remembers the server (and the event) for the next runs of this profile.
  void rememberServer(const std::string& url);
  void rememberEvent(const std::string& eventId);
  // The event of a command: --event E, else the one used last. CliError(usage) when none.
  std::string eventId();
  // The same without the refusal: none when there is neither.
  std::optional<std::string> chosenEventId();
  // The event with its details and rules from the server.
  std::shared_ptr<VotingEvent> event(const std::shared_ptr<ApiServer>& server, const std::string& id);
  // The event with its votings as the voting list fetches them (signed by the event account);
  // it becomes the event used last unless remember is false.
  std::shared_ptr<VotingEvent> votings(const std::shared_ptr<ApiServer>& server, const std::string& id,
                                       bool remember = true);
  // The voting of the event; CliError(notFound) when the event has none of that id.
  static std::shared_ptr<Voting> votingOf(const VotingEvent& event, const std::string& votingId);
  // The profile's usable account for the event on the server (nullptr when it has none).
  std::shared_ptr<Account> accountFor(const std::shared_ptr<ApiServer>& server,
                                      const std::string& eventId) const;

  // One line of standard input, for an argument given as "-" so that a secret in it (a lot
  // code) does not show in the process list; CliError(usage) with missing when there is none.
  static std::string standardInputLine(const std::string& missing);

  // A reply that failed becomes CliError(serverRefused) with the screens' text.
  static void requireOk(ServerResponse& response, const std::string& what);

  // Runs a task of the core on the main loop until it is done.
  template <typename T>
  static T run(Task<T> task) {
    return runSync(std::move(task));
  }
  // Runs the main loop until done() holds (bounded: a flow that never ends is a failure).
  static void pumpUntil(const std::function<bool()>& done);

 private:
  std::optional<std::string> remembered(const char* key) const;
  void remember(const char* key, const std::string& value);

  const ArgumentParser& args_;
  std::unique_ptr<PasswordReader> passwords_;
  std::shared_ptr<PathFileChooser> files_;
  std::shared_ptr<TerminalDialogs> dialogs_;
  std::shared_ptr<UnlockNavigator> navigator_;
  std::shared_ptr<MainController> mc_;
};

}  // namespace zelvor::cli
