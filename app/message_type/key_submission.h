// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The request by which an account submits its public keys (they travel in the envelope's
// Public-Key): the credential, encrypted for the server, when the account has one; then the
// event the account belongs to, or the Date when it belongs to none.
#include <optional>
#include <string>

#include "utils/value/value.h"

namespace zelvor {

Value::Map keySubmission(const std::optional<std::string>& credentialEncrypted,
                         const std::optional<std::string>& eventId);

}  // namespace zelvor
