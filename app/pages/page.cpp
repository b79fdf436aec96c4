// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/page.h"

#include "widgets/my_app_bar.h"

namespace zelvor {

// Disconnects the pending first-frame handlers so none runs on a destroyed page, then removes this
// page's listener from each bound controller that is still alive.
Page::Page(int routeId) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), routeId_(routeId) {
  get_style_context()->add_class("page");
}

Page::~Page() {
  firstDraw_.disconnect();
  afterFirstDraw_.disconnect();
  for (auto& [weak, id] : bindings_)
    if (auto c = weak.lock()) c->removeListener(id);
}

// The listener captures this, which is why the destructor must remove it. The refresh() right
// after binding shows the state the controller already has.
void Page::bindController(const std::shared_ptr<Controller>& controller) {
  if (!controller) return;
  const int id = controller->addListener([this] { refresh(); });
  bindings_.emplace_back(controller, id);
  refresh();
}

Task<bool> Page::onWillPop() {
  co_return true;
}

// Only the first call while nothing is pending connects handlers; later calls just join the queue.
// The draw handler is connected after the default one and disconnects itself, so it fires once.
void Page::afterFirstFrame(std::function<void()> fn) {
  firstFrameCalls_.push_back(std::move(fn));
  if (firstDraw_.connected() || afterFirstDraw_.connected()) return;
  firstDraw_ = signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        firstDraw_.disconnect();
        // Not inside the paint: the calls may change what is drawn.
        afterFirstDraw_ = Glib::signal_idle().connect([this] {
          firstFrameDone_ = true;
          auto calls = std::move(firstFrameCalls_);
          firstFrameCalls_.clear();
          for (auto& call : calls) call();
          return false;
        });
        return false;
      },
      true);
}

// setAppBar applies canGoBack_ as well, so the navigation and the bar may be set in either order.
void Page::setNavigation(bool canGoBack, std::function<void()> goBack) {
  canGoBack_ = canGoBack;
  goBack_ = std::move(goBack);
  if (appBar_) appBar_->setBackVisible(canGoBack_);
}

void Page::goBack() {
  if (canGoBack_ && goBack_) goBack_();
}

void Page::setAppBar(MyAppBar& bar) {
  appBar_ = &bar;
  pack_start(bar, Gtk::PACK_SHRINK);
  reorder_child(bar, 0);
  bar.signalBack().connect([this] { goBack(); });
  bar.setBackVisible(canGoBack_);
}

}  // namespace zelvor
