// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ShortCodeController: owner of the home screen's short-code field ("Teilnahmecode") and of the
// server and event the code named last. getShortCutEnvironment parses the field and resolves
// its server (a known server's short name, or the host of the long form) and, when the code
// names one, its event on that server.
#include <memory>
#include <optional>
#include <string>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/error_message.h"
#include "objects/server_response.h"
#include "objects/short_code.h"
#include "platform/http_client.h"
#include "utils/text_value.h"

namespace zelvor {

class ApiServer;
class MainController;
struct VotingEvent;

class ShortCodeController : public Controller {
 public:
  static constexpr const char* kNotUnlocked = "Wallet not encrypted";
  static constexpr const char* kInvalid = "Invalid Shortcode";
  static constexpr const char* kNoServerList = "Die Liste der Server konnte nicht geladen werden.";
  static constexpr const char* kUnknownServer = "Diesen Server kennt die Liste der Server nicht: ";

  // client: nullptr for HttpClient::create() (tests give their own).
  explicit ShortCodeController(std::shared_ptr<HttpClient> client = nullptr);

  // The registered instance (nullptr while none is registered).
  static std::shared_ptr<ShortCodeController> to();

  std::shared_ptr<MainController> mainController;
  ServerResponse serverResponse;
  // The text of the home screen's short-code field.
  std::shared_ptr<TextValue> shortCodeTextController = std::make_shared<TextValue>();
  // The event the code named last (none when the last code named no event).
  std::shared_ptr<VotingEvent> event;
  // The server the code named last.
  std::shared_ptr<ApiServer> currentServer;
  std::optional<ShortCode> shortCode;

  // True while the field holds at least one character.
  bool urlCodeSubmitAllowed() const { return !shortCodeTextController->text().empty(); }

  // Parses the given text (the field's text) and resolves its server and event: nothing on
  // success, else the message to show. Each run starts from nothing: a code that names only a
  // server leaves no event of an earlier code behind.
  Task<std::optional<ErrorMessage>> getShortCutEnvironment(std::string text);

 private:
  std::optional<ErrorMessage> fail(const std::string& message);
  std::shared_ptr<HttpClient> client_;
};

}  // namespace zelvor
