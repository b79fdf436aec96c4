// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MessageBarController: a short plain notice at the bottom of the window (for example where an
// exported file was saved). It holds the notice visible right now and hides it after its time;
// the GTK message area draws it. Error messages of failed requests go through
// ErrorMessageSnackBarController instead.
#include <memory>
#include <optional>
#include <string>

#include "async/task.h"
#include "controller/controller.h"

namespace zelvor {

class MessageBarController : public Controller {
 public:
  MessageBarController() : Controller("MessageBarController") {}

  // The shared instance; registered permanently on first use.
  static std::shared_ptr<MessageBarController> to();

  // Shows text for millis milliseconds, replacing a notice that is visible.
  void show(std::string text, unsigned millis);
  // Hides the visible notice (the close icon, or its timer).
  void hide();

  const std::optional<std::string>& visibleText() const { return visible_; }

 private:
  static Task<void> hideLater(std::weak_ptr<MessageBarController> weak, unsigned millis, unsigned generation);
  std::optional<std::string> visible_;
  unsigned generation_ = 0;
};

}  // namespace zelvor
