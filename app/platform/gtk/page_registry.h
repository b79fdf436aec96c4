#pragma once
// PageRegistry: route name → page factory. Each page file registers itself:
//
//   static const PageRegistration reg("IndexPage", [](const PageContext& ctx) {
//     return std::make_unique<IndexPage>(ctx);
//   });
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/gtk/page.h"

namespace zelvor {

using PageFactory = std::function<std::unique_ptr<Page>(const PageContext&)>;

class PageRegistry {
 public:
  static PageRegistry& instance();

  void add(const std::string& name, PageFactory factory) { factories_[name] = std::move(factory); }
  bool has(const std::string& name) const { return factories_.count(name) > 0; }
  // The page for ctx.route, or nullptr (logged) when no page has that name.
  std::unique_ptr<Page> create(const PageContext& ctx) const;

 private:
  std::map<std::string, PageFactory> factories_;
};

struct PageRegistration {
  PageRegistration(const std::string& name, PageFactory factory) {
    PageRegistry::instance().add(name, std::move(factory));
  }
};

}  // namespace zelvor
