// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/permissions.h"

namespace zelvor {

const std::vector<Permission>& Permissions::group() {
  static const std::vector<Permission> storage{{"storage", 15}};
  return storage;
}

bool Permissions::requestPermission(const std::vector<Permission>* permissions) {
  // A desktop system has no permission service to ask: every permission is held.
  (void)permissions;
  return true;
}

}  // namespace zelvor
