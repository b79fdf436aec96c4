// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ErrorMessageSnackBarController: the one shared state behind every error message bar. It
// remembers which failed reply (by responseId) was taken up last and whether its bar was shown,
// so an error is shown once however often pages rebuild, and it holds the bar that is visible
// right now (the GTK message area at the bottom of the window draws it).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "async/task.h"
#include "controller/controller.h"

namespace zelvor {

class ErrorMessage;
class ServerResponse;

// What an error bar element is built from: serverResponseId is the responseId of the
// ServerResponse handed to the bar, errorMessageResponseId the responseId of the ServerResponse
// inside the ErrorMessage; message is the text shown (_message), messageLong the raw text copied
// (_messageLong). Pages fill it with from().
struct ErrorBarInput {
  std::optional<std::string> serverResponseId;
  std::optional<std::string> errorMessageResponseId;
  std::string message;
  std::string messageLong;

  // The bar's input from a page's last response and/or a failure's display form (either may be
  // null). Shown: the display text of errorMessage when given, else the response's error
  // message ("" when it carries none). Copied: the raw reply text of errorMessage, else that of
  // the response, else the text shown.
  static ErrorBarInput from(const ServerResponse* serverResponse, const ErrorMessage* errorMessage);
};

// The bar on screen.
struct ErrorBarContent {
  std::string message;
  std::string messageLong;
  std::function<void()> onCloseCallback;
};

class ErrorMessageSnackBarController : public Controller {
 public:
  static constexpr unsigned kShowMillis = 10000;

  ErrorMessageSnackBarController() : Controller("ErrorMessageSnackBarController") {}

  // The shared instance; registered permanently on first use.
  static std::shared_ptr<ErrorMessageSnackBarController> to();

  // Takes up the ids of a newly built bar: a new id (response's first, else the error
  // message's) is stored and shown is reset.
  void initController(const std::optional<std::string>& serverResponseId,
                      const std::optional<std::string>& errorMessageResponseId);
  void onSnackBar() { shown = true; }

  // The end-of-frame step of a bar element: shows its content for 10 seconds when there is a
  // message and the current id was not shown yet. Returns whether it showed the bar.
  bool present(const ErrorBarInput& input, std::function<void()> onCloseCallback = {});

  // The bar visible now, if any.
  const std::optional<ErrorBarContent>& visibleBar() const { return visible_; }
  // Hides the visible bar (the timer, or the next bar replacing it).
  void hide();
  // The close icon: hides the bar, then runs its onCloseCallback.
  void _onClose();

  std::string lastResponseId;
  bool shown = false;

 private:
  void show(ErrorBarContent content);
  static Task<void> hideLater(std::weak_ptr<ErrorMessageSnackBarController> weak, unsigned generation);

  std::optional<ErrorBarContent> visible_;
  unsigned generation_ = 0;  // which shown bar a running timer belongs to
};

}  // namespace zelvor
