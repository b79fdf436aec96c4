// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stands in for a later server connection: connecting does nothing, closing only logs.
// No network traffic comes from it.
#include "async/task.h"
#include "controller/controller.h"

namespace zelvor {

class WsController : public Controller {
 public:
  WsController() : Controller("WsController") {}

  // The connect step: there is no connection yet.
  Task<void> connect();
  // Logs "closeWs => disconnecting..." and "closeWs => disconnected".
  Task<void> closeWs();
};

}  // namespace zelvor
