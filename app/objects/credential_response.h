// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outcome of a credential request: the lot step and the key submission with their
// responses, and the new event account when both succeeded.
#include <memory>

#include "objects/server_response.h"

namespace zelvor {

class Account;

struct CredentialResponse {
  static constexpr const char* tag = "CredentialResponse";

  bool lotOk = false;
  ServerResponse lotResponse;
  bool submissionOk = false;
  ServerResponse submissionResponse;
  std::shared_ptr<Account> account;
};

}  // namespace zelvor
