#pragma once
// The request for a server's groups.
#include <string>

#include "utils/value/value.h"

namespace zelvor {

Value::Map groupListRequest();

}  // namespace zelvor
