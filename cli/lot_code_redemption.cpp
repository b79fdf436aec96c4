// SPDX-License-Identifier: GPL-3.0-or-later
#include "lot_code_redemption.h"

#include "cli_session.h"
#include "controller/controller_registry.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/error_message.h"
#include "objects/voting_event.h"
#include "password_reader.h"
#include "terminal_dialogs.h"
#include "ui/event/event_controller.h"
#include "utils/text_value.h"

namespace zelvor::cli {

std::shared_ptr<Account> LotCodeRedemption::redeem(CliSession& session,
                                                   const std::shared_ptr<ApiServer>& server,
                                                   const std::string& eventId, std::string& code) {
  // The event is resolved through the session first; its id is used below for the account lookup
  // and the remembered event.
  auto event = session.event(server, eventId);
  auto controller = ControllerRegistry::instance().put(std::make_shared<EventController>());
  // The desktop's event controller is set up for this server and fed the event and the code, just
  // as the lot-code page would be.
  controller->initController(server, 0);
  controller->currentEvent = event;
  controller->lotCodeTextController->setText(code);
  // The caller's code is wiped as soon as the controller's text field holds it, before any check
  // or network step.
  PasswordReader::wipe(code);
  if (!controller->_checkLotCodeField()) {
    // The pattern is read before the page is closed; an empty pattern selects the message for an
    // empty code.
    const std::string pattern = controller->lotCodePattern();
    controller->onLotPageClosed();
    throw CliError(ExitStatus::inputRefused,
                   pattern.empty()
                       ? "Der Teilnahmecode ist leer."
                       : "Der Teilnahmecode passt nicht zu dieser Veranstaltung: Länge oder Prüfziffern "
                         "stimmen nicht (Muster " +
                             pattern + ").");
  }
  Task<void> submit = controller->_onEventLotCodeSubmit(0);
  CliSession::run(std::move(submit));
  // The page is closed after every submission that returns, before its outcome is judged.
  controller->onLotPageClosed();
  if (session.dialogs()->declined())
    throw CliError(ExitStatus::inputRefused, "Der Teilnahmecode wurde nicht eingelöst.");
  // On success the controller keeps a fresh response; a refusal keeps the server's.
  if (controller->serverResponse.errorMessage())
    throw CliError(ExitStatus::serverRefused, ErrorMessage(controller->serverResponse).displayText);
  // The account is read back from the session after the submission; a null result means the
  // credentials were not stored.
  auto account = session.accountFor(server, event->id);
  if (!account) throw CliError(ExitStatus::failure, "Die Zugangsdaten konnten nicht gespeichert werden.");
  session.rememberEvent(event->id);
  return account;
}

}  // namespace zelvor::cli
