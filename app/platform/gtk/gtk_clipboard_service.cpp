// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/gtk_clipboard_service.h"

#include <gtkmm.h>

#include "async/completer.h"

namespace zelvor {

void GtkClipboardService::setText(const std::string& text) {
  auto clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
  clipboard->set_text(text);
  // Keep the text available after the application ends, where a clipboard manager runs.
  clipboard->store();
}

Task<std::optional<std::string>> GtkClipboardService::getText() {
  Completer<std::optional<std::string>> done;
  Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->request_text([done](const Glib::ustring& text) mutable {
    // gtkmm gives an empty text both for "no text" and for an empty text.
    done.complete(text.empty() ? std::nullopt : std::optional<std::string>(text.raw()));
  });
  co_return co_await done.wait();
}

}  // namespace zelvor
