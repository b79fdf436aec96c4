// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/error_message_snack_bar_controller.h"

#include <utility>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "objects/error_message.h"
#include "objects/server_response.h"

namespace zelvor {

// Each field is filled on its own, so both inputs can contribute. For example, an errorMessage
// with an empty body and a response whose body is "x" give messageLong "x".
ErrorBarInput ErrorBarInput::from(const ServerResponse* serverResponse, const ErrorMessage* errorMessage) {
  ErrorBarInput input;
  if (serverResponse) input.serverResponseId = serverResponse->responseId;
  if (errorMessage) input.errorMessageResponseId = errorMessage->response.responseId;
  if (errorMessage)
    input.message = errorMessage->displayText;
  else if (serverResponse)
    input.message = serverResponse->errorMessage().value_or("");
  if (errorMessage && !errorMessage->body.empty())
    input.messageLong = errorMessage->body;
  else if (serverResponse && serverResponse->body)
    input.messageLong = *serverResponse->body;
  else
    input.messageLong = input.message;
  return input;
}
Task<void> ErrorMessageSnackBarController::hideLater(std::weak_ptr<ErrorMessageSnackBarController> weak,
                                                     unsigned generation) {
  co_await delay(kShowMillis);
  // Locked only after the delay, so a pending timer never keeps the controller alive.
  auto self = weak.lock();
  // Every show and hide bumps generation_. A timer from an earlier bar therefore does nothing:
  // after show (1) and show (2), the first timer carries 1, which no longer matches 2.
  if (self && self->generation_ == generation) self->hide();
}

std::shared_ptr<ErrorMessageSnackBarController> ErrorMessageSnackBarController::to() {
  auto& reg = ControllerRegistry::instance();
  if (auto c = reg.find<ErrorMessageSnackBarController>()) return c;
  // put returns any instance registered meanwhile, with routeId 0, so it is permanent.
  return reg.put(std::make_shared<ErrorMessageSnackBarController>());
}

void ErrorMessageSnackBarController::initController(
    const std::optional<std::string>& serverResponseId,
    const std::optional<std::string>& errorMessageResponseId) {
  // A new serverResponseId is taken first, otherwise a new errorMessageResponseId. An id equal to
  // lastResponseId leaves shown untouched, so a rebuild does not show the same failure again.
  if (serverResponseId && *serverResponseId != lastResponseId) {
    lastResponseId = *serverResponseId;
    shown = false;
  } else if (errorMessageResponseId && *errorMessageResponseId != lastResponseId) {
    lastResponseId = *errorMessageResponseId;
    shown = false;
  }
}

bool ErrorMessageSnackBarController::present(const ErrorBarInput& input,
                                             std::function<void()> onCloseCallback) {
  if (input.message.empty() || shown) return false;
  onSnackBar();
  // Inputs not built by from() may have an empty messageLong; the shown text is then copied.
  show(ErrorBarContent{input.message, input.messageLong.empty() ? input.message : input.messageLong,
                       std::move(onCloseCallback)});
  return true;
}

void ErrorMessageSnackBarController::show(ErrorBarContent content) {
  visible_ = std::move(content);
  // Raised before spawning, so the timer captures this bar's number.
  const unsigned generation = ++generation_;
  // The controller is held by the registry for the whole run; the weak handle covers tests
  // that clear the registry while a timer is pending.
  auto weak = std::weak_ptr<ErrorMessageSnackBarController>(
      std::static_pointer_cast<ErrorMessageSnackBarController>(shared_from_this()));
  // Spawned without an owner; the weak handle and the generation check guard the late hide.
  spawn(hideLater(weak, generation), tag);
  updateMe();
}

void ErrorMessageSnackBarController::hide() {
  if (!visible_) return;
  visible_.reset();
  ++generation_;
  updateMe();
}

void ErrorMessageSnackBarController::_onClose() {
  if (!visible_) return;
  // Copied first: hide() resets visible_, which holds the callback.
  auto callback = visible_->onCloseCallback;
  hide();
  if (callback) callback();
}

}  // namespace zelvor
