#include "pages/page.h"

#include "widgets/my_app_bar.h"

namespace zelvor {

Page::Page(int routeId) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), routeId_(routeId) {
  get_style_context()->add_class("page");
}

Page::~Page() {
  for (auto& [weak, id] : bindings_)
    if (auto c = weak.lock()) c->removeListener(id);
}

void Page::bindController(const std::shared_ptr<Controller>& controller) {
  if (!controller) return;
  const int id = controller->addListener([this] { refresh(); });
  bindings_.emplace_back(controller, id);
  refresh();
}

Task<bool> Page::onWillPop() {
  co_return true;
}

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
