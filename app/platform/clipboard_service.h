// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system clipboard (text only).
#include <optional>
#include <string>

#include "async/task.h"

namespace zelvor {

class ClipboardService {
 public:
  virtual ~ClipboardService() = default;

  // Puts text on the clipboard; fire-and-forget.
  virtual void setText(const std::string& text) = 0;
  // The clipboard's text, or nullopt when it holds none.
  virtual Task<std::optional<std::string>> getText() = 0;
};

}  // namespace zelvor
