// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one protocol method made of a request: a reply map, a refusal (a rejection notice) or a
// failure (a failure notice). Exactly one of them is set when the method returns.
#include <optional>
#include <string>
#include <utility>

#include "rejection.h"
#include "utils/value/value.h"

namespace zelvor::sandbox {

using Refusal = std::pair<RejectionCode, std::string>;

struct MessageOutcome {
  std::optional<Value::Map> reply;
  std::optional<Refusal> refusal;
  std::string failure;
  // The participant an accepted state-changing request acted for; the request's signature is
  // remembered under it so that the same bytes are not accepted a second time.
  std::string actedFor;
};

}  // namespace zelvor::sandbox
