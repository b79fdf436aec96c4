// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/error_message_snack_bar.h"

namespace zelvor {

ErrorMessageSnackBar::ErrorMessageSnackBar(ErrorBarInput input, std::function<void()> onCloseCallback)
    : input_(std::move(input)),
      onCloseCallback_(std::move(onCloseCallback)),
      controller_(ErrorMessageSnackBarController::to()) {
  set_no_show_all(true);
  build();
}

ErrorMessageSnackBar::~ErrorMessageSnackBar() {
  pending_.disconnect();
}

void ErrorMessageSnackBar::update(ErrorBarInput input) {
  input_ = std::move(input);
  build();
}

void ErrorMessageSnackBar::build() {
  controller_->initController(input_.serverResponseId, input_.errorMessageResponseId);
  // Shown after the frame in which the page was built, never during its layout.
  pending_.disconnect();
  pending_ = Glib::signal_idle().connect(
      [this] {
        controller_->present(input_, onCloseCallback_);
        return false;
      },
      Glib::PRIORITY_LOW);
}

}  // namespace zelvor
