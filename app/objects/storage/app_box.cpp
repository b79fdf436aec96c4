// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/storage/app_box.h"

#include "utils/log.h"

namespace zelvor {

std::string appBoxEnumName(AppBoxEnum key) {
  switch (key) {
    case AppBoxEnum::lastWallet:
      return "lastWallet";
    case AppBoxEnum::slowMachine:
      return "slowMachine";
    case AppBoxEnum::extendedAppMode:
      return "extendedAppMode";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

bool AppBox::initBox(const std::optional<std::string>& folder) {
  Log::d(tag, std::string("initBox; boxName: ") + kBoxName);
  // An absent folder passes nullopt, so KvStore opens the store in its own default folder.
  box = KvStore::open(kBoxName, folder ? std::optional<std::filesystem::path>(*folder) : std::nullopt);
  if (!box) {
    // The folder is used only in the warning text.
    const auto where = folder ? *folder : KvStore::defaultFolder().value_or("").string();
    Log::w(tag, std::string("Cannot open ") + kBoxName + " in " + where);
    return false;
  }
  return true;
}

std::optional<Value> AppBox::getValue(AppBoxEnum key, std::optional<Value> defaultValue) const {
  if (!box) return defaultValue;
  // A stored value wins; defaultValue is used only when the key is missing.
  if (auto v = box->get(keyOf(key))) return v;
  return defaultValue;
}

bool AppBox::setValue(AppBoxEnum key, const Value& value) {
  if (!box) {
    Log::w(tag, "setValue " + keyOf(key) + ": store not open");
    return false;
  }
  // When put fails, flush is not called and the result is false.
  return box->put(keyOf(key), value) && box->flush();
}

}  // namespace zelvor
