// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/page_registry.h"

#include "utils/log.h"

namespace zelvor {

// Built on first use, so PageRegistration objects in any file can add to it during static
// initialisation, whatever their order.
PageRegistry& PageRegistry::instance() {
  static PageRegistry registry;
  return registry;
}

std::unique_ptr<Page> PageRegistry::create(const PageContext& ctx, const RouteEntry& entry) const {
  auto it = factories_.find(entry.name);
  if (it == factories_.end()) {
    Log::e("PageRegistry", "no page registered as " + entry.name);
    return nullptr;
  }
  // Also nullptr when the entry's argument is not of the route's type.
  auto page = it->second(ctx, entry);
  if (!page) Log::e("PageRegistry", "the page " + entry.name + " was not made");
  return page;
}

}  // namespace zelvor
