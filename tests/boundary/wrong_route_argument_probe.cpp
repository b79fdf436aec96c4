// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled by the route_argument_type_checked test, which expects this build to fail: a route
// takes exactly the argument type it names. The first push is right and must compile; only the
// second, with a text where the profile belongs, may be reported.
#include <memory>
#include <string>

#include "objects/wallet.h"
#include "platform/navigator.h"
#include "ui/routes.h"

namespace zelvor {

void wrongRouteArgumentProbe(Navigator& nav, std::shared_ptr<Wallet> locked) {
  [[maybe_unused]] auto right = nav.push<DecryptWalletRoute>(locked);
  [[maybe_unused]] auto wrong = nav.push<DecryptWalletRoute>(std::string("Anna"));
}

}  // namespace zelvor
