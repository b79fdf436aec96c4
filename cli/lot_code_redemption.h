// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Redeems a lot code for an event through the controller of the desktop's lot-code entry: its
// check of the pattern and check digits first, its question before a code replaces working
// credentials, then the signed lot request and the key submission.
#include <memory>
#include <string>

namespace zelvor {
class Account;
class ApiServer;
}  // namespace zelvor

namespace zelvor::cli {

class CliSession;

class LotCodeRedemption {
 public:
  // The event account the code gave; throws CliError (inputRefused for a code that fails the
  // check or a replacement that was not confirmed, serverRefused for a refusal). code is wiped.
  static std::shared_ptr<Account> redeem(CliSession& session, const std::shared_ptr<ApiServer>& server,
                                         const std::string& eventId, std::string& code);
};

}  // namespace zelvor::cli
