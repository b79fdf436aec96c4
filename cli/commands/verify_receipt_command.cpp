// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "argument_parser.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "controller/receipt_verifier.h"
#include "objects/ballot_receipt.h"
#include "path_file_chooser.h"
#include "platform/file_chooser.h"
#include "receipt_json.h"
#include "terminal_text.h"
#include "ui/voting/receipt_controller.h"

namespace zelvor::cli {

namespace {

ExitStatus run(CliSession& session, const ArgumentParser& args) {
  // The session is unused: the check reads only the file and needs neither a profile nor the
  // network.
  static_cast<void>(session);
  const std::string& path = args.positionals().at(0);
  // A receipt is a small regular file: a directory, a device (/dev/zero) or a huge file is
  // refused before it is read, with the limit of the open dialogs.
  std::error_code ec;
  // Only a path that exists and is not a regular file is refused here; a missing path, or one
  // whose status cannot be read, passes on and fails at the read.
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
    throw CliError(ExitStatus::failure, "Das ist keine gewöhnliche Datei: " + path);
  // The read is bounded, and the size check below then refuses any text longer than kMaxOpenBytes;
  // nullopt means the file could not be read at all.
  const auto read = PathFileChooser::readAtMostTheLimit(path);
  if (!read) throw CliError(ExitStatus::failure, "Die Datei kann nicht gelesen werden: " + path);
  const std::string& text = *read;
  // The limit in the message is given in KiB by integer division, so any remainder is dropped.
  if (text.size() > FileChooser::kMaxOpenBytes)
    throw CliError(ExitStatus::failure, "Die Datei ist zu groß für einen Beleg (höchstens " +
                                            std::to_string(FileChooser::kMaxOpenBytes / 1024) +
                                            " KiB): " + path);
  std::string error;
  const auto receipt = BallotReceipt::fromFileText(text, &error);
  // A receipt that does not parse exits with receiptInvalid and the parser's own error text, not
  // with failure.
  if (!receipt) throw CliError(ExitStatus::receiptInvalid, "Die Datei ist kein lesbarer Beleg: " + error);
  const auto check = ReceiptVerifier::verify(*receipt);
  if (args.flag("--json")) {
    std::cout << TerminalText::json(ReceiptJson::of(*receipt, check)) << std::endl;
  } else {
    std::cout << "Abstimmung: " << TerminalText::plain(receipt->votingId) << " (Veranstaltung "
              << TerminalText::plain(receipt->eventId) << ")\n"
              << "Server: " << TerminalText::plain(receipt->serverUrl) << "\n"
              << "Gesendet: " << TerminalText::plain(receipt->date) << "\n"
              << ReceiptController::checkLine(check) << std::endl;
  }
  // A receipt that reads but does not verify still prints its details and its check line, and then
  // exits with receiptInvalid.
  return check.ok() ? ExitStatus::ok : ExitStatus::receiptInvalid;
}

}  // namespace

Command verifyReceiptCommand() {
  return {
      .name = "verify-receipt",
      .synopsis = "verify-receipt FILE [--json]",
      .description =
          "Prüft einen exportierten Beleg ohne Netz und ohne Profil: die Signatur der Antwort des\n"
          "Servers, dass sie zum gesendeten Stimmzettel passt, und dessen Signatur.",
      .flags = {"--json"},
      .minArguments = 1,
      .maxArguments = 1,
      .run = run,
  };
}

}  // namespace zelvor::cli
