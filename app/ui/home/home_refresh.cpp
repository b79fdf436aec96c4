#include "ui/home/home_refresh.h"

#include <utility>

namespace zelvor {
namespace {
std::function<void()>& handler() {
  static std::function<void()> h;
  return h;
}
}  // namespace

void requestHomeRefresh() {
  // A copy: the handler may replace itself while it runs.
  if (auto h = handler()) h();
}

void setHomeRefreshHandler(std::function<void()> h) {
  handler() = std::move(h);
}

}  // namespace zelvor
