// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>

#include "argument_parser.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "lot_code_redemption.h"
#include "objects/api_server.h"
#include "objects/error_message.h"
#include "objects/short_code.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "password_reader.h"
#include "terminal_text.h"
#include "ui/api_server/api_server_controller.h"
#include "ui/home/shortcode_controller.h"

namespace zelvor::cli {

namespace {

// The profile is unlocked before anything else, since the server is added to it and the lot code
// is redeemed with its account; the command declares exactly one positional argument.
ExitStatus run(CliSession& session, const ArgumentParser& args) {
  const auto wallet = session.unlockProfile();
  const auto mc = session.mainController();
  std::string text = args.positionals().at(0);
  if (text == "-")
    text = CliSession::standardInputLine("Keine Adresse und kein Kurzcode auf der Standardeingabe.");
  std::shared_ptr<ApiServer> server;
  std::shared_ptr<VotingEvent> event;
  std::string lotCode;
  if (text.rfind("https://", 0) == 0) {
    // A server the profile already holds is reused; either way its details are fetched, so a
    // server that refuses or cannot be reached fails before it is added.
    server = wallet->getServerByUrl(text);
    if (!server) server = std::make_shared<ApiServer>(text);
    CliSession::fetchServerDetails(*server, *wallet, "zelvor-cli connect");
  } else if (text.find_first_of("@/.") == std::string::npos) {
    // A server's short name: picked from the list the server choice shows.
    auto choice = ControllerRegistry::instance().put(std::make_shared<ApiServerController>());
    Task<void> list = choice->_createServerList();
    CliSession::run(std::move(list));
    for (const auto& offered : choice->servers)
      if (offered->shortCode == text) server = offered;
    if (!server)
      throw CliError(ExitStatus::notFound, std::string(ShortCodeController::kUnknownServer) + text);
    CliSession::fetchServerDetails(*server, *wallet, "zelvor-cli connect");
  } else {
    // The home's short-code field: the same parsing and server resolution.
    auto shortCodes = ControllerRegistry::instance().put(std::make_shared<ShortCodeController>());
    Task<std::optional<ErrorMessage>> resolve = shortCodes->getShortCutEnvironment(text);
    const auto failure = CliSession::run(std::move(resolve));
    // The controller's text is mapped to an exit status: its invalid-code text gives inputRefused,
    // its unknown-server text gives notFound, and any other failure gives serverRefused.
    if (failure) {
      const std::string& shown = failure->displayText;
      if (shown.find(ShortCodeController::kInvalid) != std::string::npos)
        throw CliError(ExitStatus::inputRefused, "Ungültiger Kurzcode: er nennt keinen Server.");
      if (shown.find(ShortCodeController::kUnknownServer) != std::string::npos)
        throw CliError(ExitStatus::notFound, shown);
      throw CliError(ExitStatus::serverRefused, shown);
    }
    server = shortCodes->currentServer;
    event = shortCodes->event;
    if (shortCodes->shortCode) lotCode = shortCodes->shortCode->lotCode;
    // The short-code field's text controller may also hold the lot code, so it is wiped as well.
    shortCodes->shortCodeTextController->wipe();
    // The short code may hold a lot code: no copy of it stays behind.
    PasswordReader::wipe(text);
  }
  // A server the profile does not yet hold is added and the profile saved; the server is
  // remembered for the next commands in either case.
  if (!wallet->getServerByUrl(server->serverUrl)) {
    wallet->addServer(server);
    Task<bool> save = mc->onWalletChanged();
    if (!CliSession::run(std::move(save)))
      throw CliError(ExitStatus::failure, "Das Benutzerprofil konnte nicht gespeichert werden.");
  }
  session.rememberServer(server->serverUrl);
  std::cout << "Verbunden mit " << TerminalText::plain(server->serverUrl) << std::endl;
  if (server->registrationRequired())
    std::cout << "Dieser Server bietet eine Identitätsprüfung an; sie ist nur im Desktop-Client möglich. "
                 "Teilnahmecodes lassen sich ohne sie einlösen."
              << std::endl;
  // With a lot code, the event is handled by LotCodeRedemption; without one, the short code's
  // event is only remembered for the following commands.
  if (event && !lotCode.empty()) {
    auto account = LotCodeRedemption::redeem(session, server, event->id, lotCode);
    std::cout << "Teilnahmecode eingelöst: Veranstaltung \"" << TerminalText::plain(event->name) << "\" ("
              << TerminalText::plain(event->id) << ")" << std::endl;
  } else if (event) {
    session.rememberEvent(event->id);
    std::cout << "Veranstaltung: \"" << TerminalText::plain(event->name) << "\" ("
              << TerminalText::plain(event->id) << ")" << std::endl;
  }
  return ExitStatus::ok;
}

}  // namespace

Command connectCommand() {
  return {
      .name = "connect",
      .synopsis = "connect URL|KURZCODE|-",
      .description =
          "Verbindet das Profil mit einem Server: eine Adresse (https://…) oder ein Kurzcode wie auf\n"
          "der Startseite (\"sandbox\", \"sandbox/mv-2025\", \"LOTCODE@sandbox/mv-2025\",\n"
          "\"LOTCODE@host:port/gruppe/event\"). Nennt der Kurzcode einen Teilnahmecode, wird er eingelöst.\n"
          "Mit \"-\" wird er als eine Zeile von der Standardeingabe gelesen (ein Teilnahmecode erscheint\n"
          "so nicht in der Prozessliste). Der Server gilt danach für die folgenden Befehle. Eine\n"
          "Identitätsprüfung über den Schlüsseldienst eines Servers ist nur im Desktop-Client möglich.",
      .minArguments = 1,
      .maxArguments = 1,
      .run = run,
  };
}

}  // namespace zelvor::cli
