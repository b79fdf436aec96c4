#include "ui/home/index_page.h"

#include "platform/gtk/page_registry.h"

namespace zelvor {
namespace {
const PageRegistration registration(IndexPage::kRoute,
                                    [](const PageContext& ctx) { return std::make_unique<IndexPage>(ctx); });
}  // namespace

IndexPage::IndexPage(const PageContext& ctx) : Page(ctx.routeId), bar_("Zelvor Vote", true) {
  setAppBar(bar_);
  show_all();
}

}  // namespace zelvor
