// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings store "appBox": the last unlocked profile and the two display settings, under
// the keys "AppBoxEnum." + name. Not encrypted.
#include <memory>
#include <optional>
#include <string>

#include "utils/kvstore/kv_store.h"
#include "utils/value/value.h"

namespace zelvor {

enum class AppBoxEnum { lastWallet, slowMachine, extendedAppMode };

// "lastWallet", "slowMachine", "extendedAppMode".
std::string appBoxEnumName(AppBoxEnum key);

class AppBox {
 public:
  static constexpr const char* kBoxName = "appBox";
  const std::string tag = "AppBox";
  std::shared_ptr<KvStore> box;

  // Opens "appBox" in folder (absent: the stores' default folder). False and a warning when
  // it cannot be opened; every read then gives the default.
  bool initBox(const std::optional<std::string>& folder);

  // The stored value, or defaultValue when none is stored (or the store is not open).
  std::optional<Value> getValue(AppBoxEnum key, std::optional<Value> defaultValue = std::nullopt) const;
  // Stores value and forces it to disk. False when the store is not open or the write fails.
  bool setValue(AppBoxEnum key, const Value& value);

  static std::string keyOf(AppBoxEnum key) { return "AppBoxEnum." + appBoxEnumName(key); }
};

}  // namespace zelvor
