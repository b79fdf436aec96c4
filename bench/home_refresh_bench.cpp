// SPDX-License-Identifier: GPL-3.0-or-later
// The home's refresh while locked with many stored profiles: what IndexPage::refresh asks of
// its controllers (title, menu, state, cards and the profile list), with 10 and 100 profiles
// of 200 event accounts each. Beside it, as the baseline, reading one such profile from its
// stored text; "AfterStoreChange" writes to the profile store before each refresh, so the
// list is read again (what every refresh cost before the list was kept between refreshes).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "async/async.h"
#include "bench_profile.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "objects/wallet.h"
#include "platform/platform.h"
#include "ui/home/index_controller.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/crypt/utf16_units.h"
#include "utils/log.h"

using namespace zelvor;

namespace {

constexpr int kAccounts = 200;

// One profile's stored text with 200 event accounts (real keys, wrapped).
std::string profileText() {
  static const std::string text = [] {
    const Utf16Units pwd = *utf16Units("Benchmark-Passwort-2024");
    const auto w = bench::benchProfile(pwd, kAccounts, false);
    return w->toYaml();
  }();
  return text;
}

// A started MainController whose profile store holds `profiles` profiles, and the home's
// controller on it, ready, in the extended mode (the profile list card), nothing unlocked.
struct Home {
  std::filesystem::path dir;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<IndexController> ic;

  explicit Home(int profiles) {
    Log::setSink([](Log::Level, const std::string&) {});
    char pattern[] = "/tmp/zelvor-home-bench-XXXXXX";
    dir = mkdtemp(pattern);
    ControllerRegistry::instance().clear();
    Platform::instance().window = nullptr;
    setenv("ZELVOR_DATA_DIR", (dir / "data").c_str(), 1);
    mc = ControllerRegistry::instance().put(std::make_shared<MainController>());
    runSync(mc->initController());
    mc->extendedAppMode = true;
    const std::string text = profileText();
    for (int i = 0; i < profiles; ++i) {
      auto w = Wallet::fromYaml(text);
      w->wallet->name = "Profil " + std::to_string(i);
      w->wallet->dateU = *DateTime::local(2024, 1 + i % 12, 1 + i % 28, 10, 0, 0, 0);
      mc->walletsBox->put("profile-" + std::to_string(i), Value(w->toYaml()));
    }
    mc->walletsBox->flush();
    ic = std::make_shared<IndexController>();
    ic->mainController = mc;
    ic->isReady = true;
  }
  ~Home() {
    ic.reset();
    if (mc->walletsBox) mc->walletsBox->close();
    if (mc->appBox && mc->appBox->box) mc->appBox->box->close();
    mc.reset();
    ControllerRegistry::instance().clear();
    unsetenv("ZELVOR_DATA_DIR");
    std::filesystem::remove_all(dir);
  }

  // What one redraw of the home page asks for.
  size_t refresh() const {
    size_t drawn = ic->appBarTitle().size() + ic->menuEntries().size();
    const auto state = ic->homeState();
    const auto cards = ic->visibleCards();
    if (std::find(cards.begin(), cards.end(), "walletList") != cards.end()) {
      for (const auto& w : mc->walletsInBox()) drawn += w->wallet->title().size();
    }
    return drawn + static_cast<size_t>(state);
  }
};

void BM_ReadOneProfile200(benchmark::State& state) {
  const std::string text = profileText();
  for (auto _ : state) {
    auto w = Wallet::fromYaml(text);
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_ReadOneProfile200)->Unit(benchmark::kMillisecond);

void BM_HomeRefreshLocked(benchmark::State& state) {
  Home home(static_cast<int>(state.range(0)));
  if (home.ic->homeState() != IndexController::HomeState::lockedExtended) {
    state.SkipWithError("the home is not in its locked state with the profile list");
    return;
  }
  home.refresh();  // the first refresh after start reads the list
  for (auto _ : state) benchmark::DoNotOptimize(home.refresh());
  state.counters["profiles"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_HomeRefreshLocked)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_HomeRefreshLockedAfterStoreChange(benchmark::State& state) {
  Home home(static_cast<int>(state.range(0)));
  int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    home.mc->walletsBox->put("bench-touch", Value(++n));
    state.ResumeTiming();
    benchmark::DoNotOptimize(home.refresh());
  }
  state.counters["profiles"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_HomeRefreshLockedAfterStoreChange)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
