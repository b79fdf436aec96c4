// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/gtk_file_chooser.h"

#include <glib.h>

#include "async/completer.h"
#include "utils/log.h"

namespace zelvor {
namespace {
constexpr const char* kTag = "file_action";

// Runs a native chooser and completes with the chosen path (nullopt when cancelled).
Completer<std::optional<std::string>> runChooser(const Glib::RefPtr<Gtk::FileChooserNative>& chooser) {
  Completer<std::optional<std::string>> done;
  // The connection holds the chooser until it answered.
  auto keep = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(chooser);
  // conn is shared with the handler so it can disconnect itself; disconnecting drops the handler,
  // and with it keep and the chooser.
  auto conn = std::make_shared<sigc::connection>();
  *conn = chooser->signal_response().connect([keep, conn, done](int response) mutable {
    std::optional<std::string> path;
    // Only ACCEPT gives a path; cancel or closing the dialog gives nullopt.
    if (response == Gtk::RESPONSE_ACCEPT) path = (*keep)->get_filename();
    done.complete(path);
    conn->disconnect();
  });
  chooser->show();
  return done;
}
}  // namespace

Task<std::optional<std::string>> GtkFileChooser::openTextFile() {
  Log::d(kTag, "_openFileAction");
  Gtk::Window* parent = parent_ ? parent_() : nullptr;
  auto chooser =
      Gtk::FileChooserNative::create("Datei öffnen", Gtk::FILE_CHOOSER_ACTION_OPEN, "Öffnen", "Abbrechen");
  if (parent) chooser->set_transient_for(*parent);
  auto filter = Gtk::FileFilter::create();
  filter->set_name("Textdateien (*.txt)");
  filter->add_pattern("*.txt");
  // Both cases are listed because the patterns match case-sensitively.
  filter->add_pattern("*.TXT");
  chooser->add_filter(filter);
  chooser->set_select_multiple(false);
  auto path = co_await runChooser(chooser).wait();
  if (!path) co_return std::nullopt;
  auto file = Gio::File::create_for_path(*path);
  std::string bytes;
  try {
    // Regular files only (a pipe or device could block or never end), and never more than
    // one byte over the limit.
    if (file->query_file_type(Gio::FILE_QUERY_INFO_NONE) != Gio::FILE_TYPE_REGULAR) {
      Log::d(kTag, "_openFileAction: not a regular file: " + *path);
      co_return std::nullopt;
    }
    auto stream = file->read();
    // With kMaxOpenBytes at 1048576, limit is 1048577. A 3 MB file returns exactly 1048577 bytes,
    // which tells the caller it is too long.
    const gsize limit = kMaxOpenBytes + 1;
    bytes.resize(limit);
    gsize total = 0;
    // Reads can return less than asked, so the loop continues until the limit is reached or the
    // end of the file.
    while (total < limit) {
      const gssize n = stream->read(bytes.data() + total, limit - total);
      if (n <= 0) break;
      total += static_cast<gsize>(n);
    }
    stream->close();
    // The buffer is trimmed to what was read, so a 10-byte file yields 10 bytes.
    bytes.resize(total);
  } catch (const Glib::Error& e) {
    Log::d(kTag, "_openFileAction: " + std::string(e.what()));
    co_return std::nullopt;
  }
  co_return bytes;
}

Task<std::optional<std::string>> GtkFileChooser::saveFile(std::string folder, std::string suggestedName) {
  Gtk::Window* parent = parent_ ? parent_() : nullptr;
  auto chooser = Gtk::FileChooserNative::create("Datei speichern", Gtk::FILE_CHOOSER_ACTION_SAVE, "Speichern",
                                                "Abbrechen");
  if (parent) chooser->set_transient_for(*parent);
  // The dialog itself asks before overwriting, so a returned path may name an existing file the
  // participant agreed to replace.
  chooser->set_do_overwrite_confirmation(true);
  // An empty folder leaves the dialog at its own default location.
  if (!folder.empty()) chooser->set_current_folder(folder);
  chooser->set_current_name(suggestedName);
  co_return co_await runChooser(chooser).wait();
}

std::string GtkFileChooser::documentsFolder() const {
  const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  // The documents folder is used only when one is configured and it exists as a directory.
  if (docs && g_file_test(docs, G_FILE_TEST_IS_DIR)) return docs;
  return g_get_home_dir();
}

}  // namespace zelvor
