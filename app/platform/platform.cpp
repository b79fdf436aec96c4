#include "platform/platform.h"

namespace zelvor {

Platform& Platform::instance() {
  static Platform platform;
  return platform;
}

}  // namespace zelvor
