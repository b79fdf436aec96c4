#pragma once
// ShortCodeController: owner of the home screen's short-code field ("Teilnahmecode"). The
// redemption of a code (parsing, resolving server and event) builds on this class; for now it
// holds the field's text controller and the rule that enables "weiter".
#include <memory>
#include <string>

#include "controller/controller.h"
#include "utils/text_value.h"

namespace zelvor {

class ShortCodeController : public Controller {
 public:
  ShortCodeController();

  // The registered instance (nullptr while none is registered).
  static std::shared_ptr<ShortCodeController> to();

  // The text of the home screen's short-code field.
  std::shared_ptr<TextValue> shortCodeTextController = std::make_shared<TextValue>();

  // True while the field holds at least one character.
  bool urlCodeSubmitAllowed() const { return !shortCodeTextController->text().empty(); }
};

}  // namespace zelvor
