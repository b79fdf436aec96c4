// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every route of the application: the page's name, its argument and its result, in one place.
// Controllers push these (Navigator::push<R>), pages register for them
// (PageRegistration<R>); the name stands only here.
#include <memory>
#include <string>

#include "platform/navigator.h"
#include "ui/home/event_obj.h"

namespace zelvor {

class Account;
class ApiServer;
class EventController;
struct Voting;
struct VotingEvent;
class Wallet;

// --- Home ---
// The home screen; the bottom of the stack while the application runs.
struct IndexRoute {
  using Arg = NoArg;
  using Result = NoResult;
  static constexpr const char* name = "IndexPage";
};
// The only screen when the profile store is held by another instance.
struct IndexErrorRoute {
  using Arg = NoArg;
  using Result = NoResult;
  static constexpr const char* name = "IndexErrorPage";
};

// --- Profiles ---
// Asks for the password of the locked profile; true once it is unlocked (in place).
struct DecryptWalletRoute {
  using Arg = std::shared_ptr<Wallet>;
  using Result = bool;
  static constexpr const char* name = "DecryptWalletPage";
};
// Makes a new profile; true once it was created and confirmed.
struct CreateWalletRoute {
  using Arg = NoArg;
  using Result = bool;
  static constexpr const char* name = "CreateWalletPage";
};
// Reads an exported profile from a file; the imported profile, unlocked.
struct ImportWalletRoute {
  using Arg = NoArg;
  using Result = std::shared_ptr<Wallet>;
  static constexpr const char* name = "ImportWalletPage";
};

// --- Servers and identity ---
// Lists the profile's servers and the servers on offer; the chosen one becomes the home's
// connected server (IndexController::setApiServer).
struct ApiServerRoute {
  using Arg = NoArg;
  using Result = NoResult;
  static constexpr const char* name = "ApiServerPage";
};
// Registration of the profile's own account on a server: identity check, manual entry, or on
// without.
struct ServerUserManagerRoute {
  using Arg = std::shared_ptr<ApiServer>;
  using Result = NoResult;
  static constexpr const char* name = "ServerUserManagerPage";
};
// The identity check through the server's key service, in a separate browser window.
struct KeyManagerRoute {
  using Arg = std::shared_ptr<ApiServer>;
  using Result = NoResult;
  static constexpr const char* name = "KeyManagerPage";
};

// --- Events and votings (pages of later steps) ---
struct EventListRoute {
  using Arg = std::shared_ptr<ApiServer>;
  using Result = NoResult;
  static constexpr const char* name = "EventListPage";
};
// The lot-code entry of an event; it shares the event list's controller (or, from a short
// code, one of its own).
struct EventLotArgs {
  std::shared_ptr<EventController> controller;
  std::shared_ptr<VotingEvent> event;
};
struct EventLotRoute {
  using Arg = EventLotArgs;
  using Result = NoResult;
  static constexpr const char* name = "EventLotPage";
};
struct VotingListRoute {
  using Arg = EventObj;
  using Result = NoResult;
  static constexpr const char* name = "VotingListPage";
};
// One voting of an event, as the ballot and the results show it.
struct VotingArgs {
  std::shared_ptr<Account> account;  // nullptr for a participant without credentials
  std::shared_ptr<ApiServer> server;
  std::shared_ptr<Voting> voting;
  std::shared_ptr<VotingEvent> event;
};
// The ballot of an open voting.
struct VotingRoute {
  using Arg = VotingArgs;
  using Result = NoResult;
  static constexpr const char* name = "VotingPage";
};
// The counted result of a closed or finished voting.
struct VotingResultRoute {
  using Arg = VotingArgs;
  using Result = NoResult;
  static constexpr const char* name = "VotingResultPage";
};
// The kept ballot receipts of one voting, newest first, each verified again when shown.
struct ReceiptRoute {
  using Arg = VotingArgs;
  using Result = NoResult;
  static constexpr const char* name = "ReceiptPage";
};
struct AboutRoute {
  using Arg = NoArg;
  using Result = NoResult;
  static constexpr const char* name = "AboutPage";
};
// The libraries the client uses, each with its licence (a tap shows the licence text).
struct LicenseListRoute {
  using Arg = NoArg;
  using Result = NoResult;
  static constexpr const char* name = "LicenseListPage";
};
struct AppUpdateRoute {
  using Arg = NoArg;
  using Result = NoResult;
  static constexpr const char* name = "AppUpdatePage";
};

// --- Documents ---
// A Markdown text (an event's or a voting's description) under its title.
struct MarkdownViewArgs {
  std::string title;
  std::string text;
};
struct MarkdownViewRoute {
  using Arg = MarkdownViewArgs;
  using Result = NoResult;
  static constexpr const char* name = "MarkdownView";
};

}  // namespace zelvor
