// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/gtk_dialog_service.h"

#include <memory>

#include "async/completer.h"

namespace zelvor {
namespace {
// Shows a modal dialog with the given buttons; completes with the response.
Completer<int> run(Gtk::Window* parent, const std::string& title, const std::string& message,
                   const std::vector<std::pair<std::string, int>>& buttons, int destructiveResponse) {
  Completer<int> done;
  // The dialog is on the heap because it outlives run(); the response handler frees it later.
  auto* dialog =
      parent ? new Gtk::MessageDialog(*parent, title, false, Gtk::MESSAGE_OTHER, Gtk::BUTTONS_NONE, true)
             : new Gtk::MessageDialog(title, false, Gtk::MESSAGE_OTHER, Gtk::BUTTONS_NONE, true);
  dialog->set_title(title);
  if (!message.empty()) dialog->set_secondary_text(message);
  for (const auto& [text, response] : buttons) {
    Gtk::Widget* b = dialog->add_button(text, response);
    // Only the button whose response equals destructiveResponse turns red. Callers pass 0 to mark
    // none, since the buttons use GTK's predefined negative responses.
    if (response == destructiveResponse) b->get_style_context()->add_class("destructive-action");
  }
  // buttons must not be empty. The first button is the default, so in confirm Enter answers
  // cancel.
  dialog->set_default_response(buttons.front().second);
  // This handler also fires for any other way of closing, such as Escape or the window's close
  // button, with GTK's own response code.
  dialog->signal_response().connect([dialog, done](int response) mutable {
    done.complete(response);
    dialog->hide();
    // Deleting inside its own signal handler is not safe; do it once the handler returned.
    Glib::signal_idle().connect_once([dialog] { delete dialog; });
  });
  dialog->show();
  return done;
}
}  // namespace

Task<void> GtkDialogService::alert(std::string title, std::string message, std::string okText) {
  // The response is ignored; the alert finishes however it was dismissed.
  auto done = run(parent_ ? parent_() : nullptr, title, message, {{okText, Gtk::RESPONSE_OK}}, 0);
  co_await done.wait();
}

Task<bool> GtkDialogService::confirm(std::string title, std::string message, std::string okText,
                                     std::string cancelText, bool destructive) {
  auto done = run(parent_ ? parent_() : nullptr, title, message,
                  {{cancelText, Gtk::RESPONSE_CANCEL}, {okText, Gtk::RESPONSE_OK}},
                  destructive ? Gtk::RESPONSE_OK : 0);
  // Any response but OK, including the delete-event response, yields false.
  co_return (co_await done.wait()) == Gtk::RESPONSE_OK;
}

}  // namespace zelvor
