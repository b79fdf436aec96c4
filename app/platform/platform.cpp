// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"

namespace zelvor {

Platform& Platform::instance() {
  static Platform platform;
  return platform;
}

}  // namespace zelvor
