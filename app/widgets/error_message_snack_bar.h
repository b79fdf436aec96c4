// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ErrorMessageSnackBar: the element a page puts where it shows a failed request. It draws
// nothing in place; each time it is built (constructed or update()d) it hands its ids to the
// shared ErrorMessageSnackBarController and, after the frame, asks it to show the bar at the
// bottom of the window (SnackBarArea draws it), once per responseId.
#include <gtkmm.h>

#include <functional>

#include "controller/error_message_snack_bar_controller.h"

namespace zelvor {

class ErrorMessageSnackBar : public Gtk::Box {
 public:
  explicit ErrorMessageSnackBar(ErrorBarInput input = {}, std::function<void()> onCloseCallback = {});
  // A bar that goes away before its end-of-frame step ran takes that step with it.
  ~ErrorMessageSnackBar() override;
  // A rebuild with the page's current error (from refresh()).
  void update(ErrorBarInput input);

 private:
  void build();
  ErrorBarInput input_;
  std::function<void()> onCloseCallback_;
  std::shared_ptr<ErrorMessageSnackBarController> controller_;
  sigc::connection pending_;
};

}  // namespace zelvor
