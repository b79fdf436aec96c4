// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/markdown_view.h"

#include "async/async.h"
#include "pages/page_registry.h"
#include "platform/gtk/web_module.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "utils/log.h"
#include "utils/markdown_to_html.h"

namespace zelvor {
namespace {
// This registers the factory for MarkdownViewRoute during static initialisation. Navigating to
// that route builds a MarkdownView from its args.
const PageRegistration<MarkdownViewRoute> registration([](const PageContext& ctx,
                                                          const MarkdownViewArgs& args) {
  return std::make_unique<MarkdownView>(ctx, args);
});

// uri is taken by value because the coroutine outlives the caller's string. Without a URL launcher
// nothing happens. A failed launch is only logged as a warning.
Task<void> launch(std::string uri) {
  auto urls = Platform::instance().urls;
  if (!urls) co_return;
  const LaunchResult r = co_await urls->launchURL(uri);
  if (!r.ok) Log::w("MarkdownView", r.error);
}
}  // namespace

const char* const MarkdownView::kStyle =
    "html { background: #FAFAFA; }"
    "body { margin: 10px 16px; font-family: sans-serif; font-size: 14px; color: rgba(0,0,0,0.87);"
    " overflow-wrap: break-word; }"
    "img { max-width: 100%; }"
    ".h1 { color: red; }";

MarkdownView::MarkdownView(const PageContext& ctx, const MarkdownViewArgs& args)
    : Page(ctx.routeId), bar_(args.title) {
  setAppBar(bar_);
  // The web module API may be null; then the plain label below shows the text.
  if (const ZelvorWebApi* api = WebModule::api()) {
    webView_ = api->document_view_new();
    api->document_view_set_link_handler(
        webView_, [](const char* uri, void*) { openLink(uri ? uri : ""); }, nullptr, nullptr);
    // The Markdown is converted to HTML and loaded together with kStyle.
    api->document_view_load(webView_, markdownToHtml(args.text).c_str(), kStyle);
    // Glib::wrap gives the C widget a gtkmm wrapper so it can be packed like any other widget.
    Gtk::Widget* view = Glib::wrap(webView_);
    view->set_vexpand(true);
    view->set_hexpand(true);
    view->set_margin_top(8);
    view->set_margin_bottom(8);
    pack_start(*view, Gtk::PACK_EXPAND_WIDGET);
  } else {
    // Without the web module the text is still readable.
    fallback_.set_text(args.text);
    fallback_.set_line_wrap(true);
    fallback_.set_selectable(true);
    fallback_.set_xalign(0);
    fallback_.set_yalign(0);
    fallback_.set_margin_start(16);
    fallback_.set_margin_end(16);
    pack_start(fallback_, Gtk::PACK_EXPAND_WIDGET);
  }
  show_all();
}

void MarkdownView::openLink(const std::string& uri) {
  // The document comes from a server: only web and mail addresses are handed to the desktop.
  const bool allowed =
      uri.rfind("https://", 0) == 0 || uri.rfind("http://", 0) == 0 || uri.rfind("mailto:", 0) == 0;
  if (!allowed) {
    Log::w("MarkdownView", "link not opened: " + uri);
    return;
  }
  // spawn runs the launch task in the background, so openLink returns at once.
  spawn(launch(uri), "MarkdownView");
}

}  // namespace zelvor
