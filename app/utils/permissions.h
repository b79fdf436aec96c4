// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runtime permissions. Desktop systems have no permission service: everything is granted.
#include <string>
#include <vector>

namespace zelvor {

struct Permission {
  std::string name;
  int number;  // number of the permission in the phones' permission service
};

class Permissions {
 public:
  // The one permission "storage" (number 15).
  static const std::vector<Permission>& group();

  // True for an absent list; otherwise asks for each permission in order and gives false as
  // soon as one is denied. On desktop systems no permission is ever denied.
  static bool requestPermission(const std::vector<Permission>* permissions = nullptr);
};

}  // namespace zelvor
