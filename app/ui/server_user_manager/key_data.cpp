#include "ui/server_user_manager/key_data.h"

namespace zelvor {

std::optional<KeyData> KeyData::fromMap(const Value::Map&, bool*) {
  return std::nullopt;
}

}  // namespace zelvor
