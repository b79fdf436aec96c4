// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/message_bar_controller.h"

#include <utility>

#include "async/async.h"
#include "controller/controller_registry.h"

namespace zelvor {

// Returns the registered instance, or creates one and registers it, so every caller shares one
// controller.
std::shared_ptr<MessageBarController> MessageBarController::to() {
  auto& reg = ControllerRegistry::instance();
  if (auto c = reg.find<MessageBarController>()) return c;
  return reg.put(std::make_shared<MessageBarController>());
}

// The timer hides only if the controller still exists and no show or hide has happened since. For
// example, a show at generation 3 followed by another show makes generation 4, so the first timer
// leaves the newer notice up.
Task<void> MessageBarController::hideLater(std::weak_ptr<MessageBarController> weak, unsigned millis,
                                           unsigned generation) {
  co_await delay(millis);
  auto self = weak.lock();
  if (self && self->generation_ == generation) self->hide();
}

void MessageBarController::show(std::string text, unsigned millis) {
  visible_ = std::move(text);
  // Each new notice gets a new generation, which makes the timer of the notice it replaces stale.
  const unsigned generation = ++generation_;
  // The timer holds only a weak reference, so it never keeps the controller alive.
  auto weak =
      std::weak_ptr<MessageBarController>(std::static_pointer_cast<MessageBarController>(shared_from_this()));
  spawn(hideLater(weak, millis, generation), tag);
  updateMe();
}

void MessageBarController::hide() {
  // Hiding with nothing visible sends no update.
  if (!visible_) return;
  visible_.reset();
  ++generation_;
  updateMe();
}

}  // namespace zelvor
