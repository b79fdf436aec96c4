/*
 * Looks up the factory stored under the route's name in the process-wide registry and builds that
 * page, or logs and returns nullptr when the name is unknown.
 */
#include "platform/gtk/page_registry.h"

#include "utils/log.h"

namespace zelvor {

PageRegistry& PageRegistry::instance() {
  static PageRegistry registry;
  return registry;
}

std::unique_ptr<Page> PageRegistry::create(const PageContext& ctx) const {
  auto it = factories_.find(ctx.route.name);
  if (it == factories_.end()) {
    Log::e("PageRegistry", "no page registered as " + ctx.route.name);
    return nullptr;
  }
  return it->second(ctx);
}

}  // namespace zelvor
