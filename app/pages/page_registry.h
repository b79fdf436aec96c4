// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PageRegistry: route type → page factory. Each page file registers itself for its route,
// with a factory that takes the route's argument in its own type:
//
//   static const PageRegistration<DecryptWalletRoute> reg(
//       [](const PageContext& ctx, const std::shared_ptr<Wallet>& locked) {
//         return std::make_unique<DecryptWalletPage>(ctx, locked);
//       });
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "pages/page.h"
#include "platform/navigator.h"

namespace zelvor {

class PageRegistry {
 public:
  template <RouteType R>
  using Factory = std::function<std::unique_ptr<Page>(const PageContext&, const typename R::Arg&)>;

  static PageRegistry& instance();

  template <RouteType R>
  void add(Factory<R> factory) {
    factories_[R::name] = [f = std::move(factory)](const PageContext& ctx,
                                                   const RouteEntry& entry) -> std::unique_ptr<Page> {
      const auto* arg = entry.argAs<typename R::Arg>();
      return arg ? f(ctx, *arg) : nullptr;
    };
  }
  bool has(const std::string& name) const { return factories_.count(name) > 0; }
  // The page for entry, or nullptr (logged) when no page has its name.
  std::unique_ptr<Page> create(const PageContext& ctx, const RouteEntry& entry) const;

 private:
  using ErasedFactory = std::function<std::unique_ptr<Page>(const PageContext&, const RouteEntry&)>;
  std::map<std::string, ErasedFactory> factories_;
};

template <RouteType R>
struct PageRegistration {
  explicit PageRegistration(PageRegistry::Factory<R> factory) {
    PageRegistry::instance().add<R>(std::move(factory));
  }
};

}  // namespace zelvor
