// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/gtk_navigator.h"

#include "async/async.h"
#include "controller/controller_registry.h"
#include "pages/page_registry.h"
#include "utils/log.h"

namespace zelvor {

GtkNavigator::GtkNavigator(Gtk::Stack& stack) : stack_(&stack) {
  stack.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  stack.add_destroy_notify_callback(this, [](void* self) -> void* {
    static_cast<GtkNavigator*>(self)->stack_ = nullptr;
    return nullptr;
  });
}

GtkNavigator::~GtkNavigator() {
  if (!stack_) {
    // The window is gone and took the page widgets with it; only the wrappers are left, which
    // must not be touched any more.
    for (auto& e : entries_) (void)e.page.release();
    return;
  }
  while (!entries_.empty()) close(entries_.size() - 1, {});
  stack_->remove_destroy_notify_callback(this);
}

bool GtkNavigator::add(RouteEntry route, Completer<RouteResult>* completerOut) {
  if (!stack_) return false;
  const int id = nextId_++;
  PageContext ctx{id, route.name};
  auto page = PageRegistry::instance().create(ctx, route);
  if (!page) {
    ControllerRegistry::instance().releaseRoute(id);
    return false;
  }
  stack_->add(*page, "route-" + std::to_string(id));
  page->show();
  entries_.push_back(Entry{id, route.name, std::move(page), {}});
  if (completerOut) *completerOut = entries_.back().result;
  showTop();
  return true;
}

Task<RouteResult> GtkNavigator::pushEntry(RouteEntry route) {
  Completer<RouteResult> completer;
  if (!add(std::move(route), &completer)) completer.complete({});
  return completer.wait();
}

void GtkNavigator::popEntry(RouteResult result) {
  if (entries_.size() <= 1) return;
  if (!result.empty() && result.routeName != entries_.back().name) {
    Log::e("GtkNavigator", "a result of " + result.routeName + " cannot close " + entries_.back().name);
    result = {};
  }
  close(entries_.size() - 1, std::move(result));
}

void GtkNavigator::popToRoute(int routeId) {
  if (findIndex(routeId) < 0) return;
  // From the top down, so every closed page's waiter sees the page above it gone first.
  while (!entries_.empty() && entries_.back().id != routeId) close(entries_.size() - 1, {});
}

void GtkNavigator::replaceAllEntry(RouteEntry route) {
  // The old routes go first, so that the new page registers fresh controllers instead of
  // finding the old routes' ones (which are released with them). Nothing is drawn in between.
  while (!entries_.empty()) close(entries_.size() - 1, {});
  add(std::move(route), nullptr);
}

void GtkNavigator::removeRoute(int routeId) {
  if (const int i = findIndex(routeId); i >= 0) close(static_cast<size_t>(i), {});
}

int GtkNavigator::findIndex(int routeId) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].id == routeId) return static_cast<int>(i);
  return -1;
}

int GtkNavigator::findRoute(const std::string& name) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->name == name) return it->id;
  return 0;
}

int GtkNavigator::currentRouteId() const {
  return entries_.empty() ? 0 : entries_.back().id;
}

bool GtkNavigator::hasRoute(const std::string& name) const {
  return PageRegistry::instance().has(name);
}

Page* GtkNavigator::topPage() const {
  return entries_.empty() ? nullptr : entries_.back().page.get();
}

void GtkNavigator::close(size_t index, RouteResult result) {
  Entry e = std::move(entries_[index]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  if (!entries_.empty()) showTop();
  if (stack_) stack_->remove(*e.page);
  e.page.reset();
  ControllerRegistry::instance().releaseRoute(e.id);
  e.result.complete(std::move(result));
}

void GtkNavigator::showTop() {
  const bool several = entries_.size() > 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const int id = entries_[i].id;
    entries_[i].page->setNavigation(i > 0 && several, [this, id] {
      if (currentRouteId() == id) back();
    });
  }
  Page* top = entries_.back().page.get();
  if (stack_) stack_->set_visible_child(*top);
  // Keyboard users land on the new page, not on a widget of the covered one. When the focus
  // is in the new page already (the stack moves it there when the covered page held it), it
  // stays where it is: moving forward again would skip the page's first field.
  if (top->get_realized()) {
    auto* window = dynamic_cast<Gtk::Window*>(top->get_toplevel());
    Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    if (!focus || !focus->is_ancestor(*top)) top->child_focus(Gtk::DIR_TAB_FORWARD);
  }
}

void GtkNavigator::back() {
  spawn(backTask(currentRouteId()), "GtkNavigator");
}

Task<void> GtkNavigator::backTask(int routeId) {
  Page* page = topPage();
  if (!page || entries_.size() <= 1 || currentRouteId() != routeId) co_return;
  const bool leave = co_await page->onWillPop();
  // The stack may have changed while the page was asking.
  if (leave && currentRouteId() == routeId && entries_.size() > 1) pop();
}

}  // namespace zelvor
