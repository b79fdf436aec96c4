// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/ws_client/ws_controller.h"

#include "utils/log.h"

namespace zelvor {

// Completes at once without any network step.
Task<void> WsController::connect() {
  co_return;
}

// Only logs, because there is no connection to close.
Task<void> WsController::closeWs() {
  Log::d(tag, "closeWs => disconnecting...");
  Log::d(tag, "closeWs => disconnected");
  co_return;
}

}  // namespace zelvor
