#include "ui/home/shortcode_controller.h"

#include "controller/controller_registry.h"

namespace zelvor {

ShortCodeController::ShortCodeController() : Controller("ShortCodeController") {}

std::shared_ptr<ShortCodeController> ShortCodeController::to() {
  return ControllerRegistry::instance().find<ShortCodeController>();
}

}  // namespace zelvor
