// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/app_update.h"

namespace zelvor {

std::optional<AppUpdate> AppUpdate::fromMap(const Value::Map& map, std::string* error) {
  const Value* revision = map.find("App-Revision");
  // Only a text counts as a revision. An unquoted YAML number is rejected here.
  if (!revision || !revision->isText()) {
    if (error) *error = "App-Revision is missing or no text";
    return std::nullopt;
  }
  AppUpdate update;
  update.appRevision = revision->asText();
  // A missing or non-text folder or filename is silently left as "".
  if (const Value* dir = map.find("App-Dir"); dir && dir->isText()) update.appDir = dir->asText();
  if (const Value* file = map.find("App-Filename"); file && file->isText()) update.appFileName = file->asText();
  return update;
}

}  // namespace zelvor
