// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/home/index_page.h"

#include <cstdio>
#include <cstdlib>

#include "controller/controller_registry.h"
#include "pages/page_registry.h"
#include "ui/routes.h"
#include "widgets/loader_box.h"

namespace zelvor {
namespace {
// Registers the factory that builds the home page for IndexRoute; the route takes no argument.
const PageRegistration<IndexRoute> registration([](const PageContext& ctx, const NoArg&) {
  return std::make_unique<IndexPage>(ctx);
});

// The home route's controller: a controller still registered (a test's, or the home's when
// the page is rebuilt) is kept; a fresh one learns its home route.
std::shared_ptr<IndexController> registerController(int routeId) {
  auto fresh = std::make_shared<IndexController>();
  auto controller = ControllerRegistry::instance().put(fresh, routeId);
  // Pointer identity tells whether put stored the new instance; only then is homeRouteId set, so a
  // controller already registered keeps its own.
  if (controller == fresh) controller->homeRouteId = routeId;
  return controller;
}
}  // namespace

// Members initialise in declaration order: controller_ comes first, so menu_, errorBar_ and cards_
// all receive a ready controller, and column_ exists before cards_ stores a reference to it.
IndexPage::IndexPage(const PageContext& ctx)
    : Page(ctx.routeId),
      controller_(registerController(ctx.routeId)),
      bar_("Zelvor Vote ", true),
      menu_(controller_),
      errorBar_({},
                [weak = std::weak_ptr<IndexController>(controller_)] {
                  // The weak pointer keeps the snack bar's callback from holding the controller
                  // alive; once the controller is gone, dismissing does nothing.
                  if (auto c = weak.lock()) c->onErrorMessageDismiss();
                }),
      cards_(column_, controller_) {
  setAppBar(bar_);
  bar_.addAction(menu_.widget());

  loading_.set_halign(Gtk::ALIGN_CENTER);
  loading_.set_valign(Gtk::ALIGN_CENTER);
  loading_.set_vexpand(true);
  // With no_show_all, the show_all below leaves both loading_ and loader_ hidden, and refresh()
  // alone decides which of them appears.
  loading_.set_no_show_all(true);
  pack_start(loading_, Gtk::PACK_EXPAND_WIDGET);

  column_.set_margin_start(8);
  column_.set_margin_end(8);
  column_.set_margin_top(8);
  column_.set_margin_bottom(8);
  column_.set_valign(Gtk::ALIGN_START);
  column_.pack_start(errorBar_, Gtk::PACK_SHRINK);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.add(column_);
  loader_ = Gtk::make_managed<LoaderBox>(scroll_);
  loader_->set_vexpand(true);
  loader_->set_no_show_all(true);
  pack_start(*loader_, Gtk::PACK_EXPAND_WIDGET);

  show_all();
  bindController(controller_);
  // Every change the controller announces schedules one more onShown; the direct call after it
  // covers the first state.
  shownListener_ = controller_->addListener([this] { tellShownAfterDraw(); });
  tellShownAfterDraw();
  reportFirstFrameWhenAsked();
}

IndexPage::~IndexPage() {
  // Both connections run lambdas that capture this, and the listener would call into this page, so
  // all three are cut before the members die.
  firstFrame_.disconnect();
  afterDraw_.disconnect();
  controller_->removeListener(shownListener_);
}

void IndexPage::refresh() {
  const auto& c = *controller_;
  bar_.setTitle(c.appBarTitle());
  menu_.refresh();
  // While the controller is notReady, only the "loading..." label shows; the cards are built on
  // the first ready refresh (build() does nothing after that).
  if (c.homeState() == IndexController::HomeState::notReady) {
    loading_.show();
    loader_->hide();
    return;
  }
  cards_.build();
  loading_.hide();
  loader_->show();
  errorBar_.update(ErrorBarInput::from(nullptr, c.errorMessage ? &*c.errorMessage : nullptr));
  loader_->setLoading(c.serverResponse.waiting);
  cards_.show(c.visibleCards());
}

void IndexPage::tellShownAfterDraw() {
  // An idle callback still pending already covers this turn, so several redraws in one main-loop
  // turn give a single onShown; returning false removes the source after it runs.
  if (afterDraw_.connected()) return;
  afterDraw_ = Glib::signal_idle().connect([this] {
    controller_->onShown();
    return false;
  });
}

void IndexPage::reportFirstFrameWhenAsked() {
  const char* asked = std::getenv("ZELVOR_REPORT_FIRST_FRAME");
  // An unset or empty variable both count as not asked.
  if (!asked || !*asked) return;
  // The trailing true connects after the default draw handler, so the line is printed once the
  // frame has been drawn; returning false lets drawing go on, and the handler disconnects itself
  // after the first frame in which the loader is visible.
  firstFrame_ = signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        if (loader_->get_visible()) {
          std::puts(kFirstFrameLine);
          std::fflush(stdout);
          firstFrame_.disconnect();
        }
        return false;
      },
      true);
}

std::vector<std::string> IndexPage::visibleCards() const {
  // The loading label is visible only in the notReady state, so tests see "loading" instead of the
  // card names.
  if (loading_.get_visible()) return {"loading"};
  return cards_.visibleCards();
}

}  // namespace zelvor
