// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MarkdownView: the page that shows a Markdown text (an event's or a voting's description)
// under an app bar with its title. The HTML is drawn by the web module, loaded on first use;
// a clicked link opens in the system browser.
#include <gtkmm.h>

#include <string>

#include "pages/page.h"
#include "ui/routes.h"
#include "widgets/my_app_bar.h"

namespace zelvor {

class MarkdownView : public Page {
 public:
  // The style of the rendered document.
  static const char* const kStyle;

  MarkdownView(const PageContext& ctx, const MarkdownViewArgs& args);

  // The web view (nullptr when the web module could not be loaded).
  GtkWidget* webView() const { return webView_; }
  // Opens uri outside when it is a web or mail address; other schemes are ignored.
  static void openLink(const std::string& uri);

 private:
  MyAppBar bar_;
  GtkWidget* webView_ = nullptr;
  Gtk::Label fallback_;
};

}  // namespace zelvor
