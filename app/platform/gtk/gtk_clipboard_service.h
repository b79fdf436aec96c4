// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/clipboard_service.h"

namespace zelvor {

// The desktop's clipboard (CLIPBOARD selection).
class GtkClipboardService : public ClipboardService {
 public:
  void setText(const std::string& text) override;
  Task<std::optional<std::string>> getText() override;
};

}  // namespace zelvor
