// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Modal dialogs over the application window.
#include <string>

#include "async/task.h"

namespace zelvor {

class DialogService {
 public:
  virtual ~DialogService() = default;

  // A message with one button; finishes when it is dismissed.
  virtual Task<void> alert(std::string title, std::string message, std::string okText = "OK") = 0;
  // A question with OK and cancel; true only for OK. destructive marks OK as dangerous
  // (drawn red). Closing the dialog any other way answers false.
  virtual Task<bool> confirm(std::string title, std::string message, std::string okText = "OK",
                             std::string cancelText = "Abbrechen", bool destructive = false) = 0;
};

}  // namespace zelvor
