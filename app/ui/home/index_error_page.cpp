// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/home/index_error_page.h"

#include <unistd.h>

#include <cstdio>

#include "pages/page_registry.h"
#include "ui/routes.h"

namespace zelvor {
namespace {
// Registers a factory so the page registry can build this page for IndexErrorRoute, a route that
// takes no argument.
const PageRegistration<IndexErrorRoute> registration([](const PageContext& ctx, const NoArg&) {
  return std::make_unique<IndexErrorPage>(ctx);
});

void closeApp() {
  // At once: nothing of this instance may touch the stores or the other instance's lock file.
  std::fflush(nullptr);
  // _exit skips atexit handlers and static destructors, so no teardown code of this process runs;
  // the fflush just before is needed because _exit drops unflushed stdio buffers.
  _exit(0);
}
}  // namespace

// The label is capped at 60 characters per line and centred, and the whole body is centred with 24
// px side margins.
IndexErrorPage::IndexErrorPage(const PageContext& ctx)
    : Page(ctx.routeId), bar_("Zelvor Vote"), text_(kText), close_(kButton, closeApp) {
  setAppBar(bar_);
  text_.get_style_context()->add_class("index-error-text");
  text_.set_line_wrap(true);
  text_.set_justify(Gtk::JUSTIFY_CENTER);
  text_.set_max_width_chars(60);
  close_.set_hexpand(false);
  close_.set_halign(Gtk::ALIGN_CENTER);
  body_.set_valign(Gtk::ALIGN_CENTER);
  body_.set_halign(Gtk::ALIGN_CENTER);
  body_.set_vexpand(true);
  body_.set_margin_start(24);
  body_.set_margin_end(24);
  body_.pack_start(text_, Gtk::PACK_SHRINK);
  body_.pack_start(close_, Gtk::PACK_SHRINK);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

}  // namespace zelvor
