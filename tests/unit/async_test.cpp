// SPDX-License-Identifier: GPL-3.0-or-later
#include "async/async.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "async/completer.h"
#include "test_support.h"
#include "virtual_clock.h"

namespace zelvor {
namespace {

Task<int> addLater(int a, int b) {
  co_await delay(1);
  co_return a + b;
}

Task<int> chain() {
  int x = co_await addLater(1, 2);
  int y = co_await addLater(x, 10);
  co_return y;
}

Task<void> waitMs(unsigned ms) {
  co_await delay(ms);
}

TEST(AsyncTest, AwaitedTasksChainResults) {
  EXPECT_EQ(runSync(chain()), 13);
}

Task<bool> offloadRunsOnWorkerAndResumesOnCaller() {
  const auto caller = std::this_thread::get_id();
  auto worker = co_await offload([] { return std::this_thread::get_id(); });
  co_return worker != caller&& std::this_thread::get_id() == caller;
}

TEST(AsyncTest, OffloadResumesOnTheMainThread) {
  EXPECT_TRUE(runSync(offloadRunsOnWorkerAndResumesOnCaller()));
}

Task<int> failing() {
  co_await offload([] { throw std::runtime_error("boom"); });
  co_return 1;
}

TEST(AsyncTest, FailuresReachTheAwaiter) {
  EXPECT_THROW(runSync(failing()), std::runtime_error);
}

Task<void> setFlag(bool* flag) {
  co_await delay(1);
  *flag = true;
  throw std::runtime_error("logged, not lost");
}

TEST(AsyncTest, SpawnRunsWithoutWaitingAndSwallowsFailures) {
  bool flag = false;
  spawn(setFlag(&flag), "AsyncTest");
  EXPECT_FALSE(flag);
  while (!flag) detail::iterateMainContext(true);
  EXPECT_TRUE(flag);
}

}  // namespace
}  // namespace zelvor

namespace zelvor {
namespace {

// Sets a flag when the coroutine frame holding it is destroyed.
struct FrameEnd {
  bool* ended;
  ~FrameEnd() { *ended = true; }
};

// Runs the main context until cond holds (bounded: a missed wake-up fails instead of hanging).
template <typename Cond>
bool pumpUntil(Cond cond) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!cond() && std::chrono::steady_clock::now() < end) {
    if (!detail::iterateMainContext(false)) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return cond();
}

Task<void> setAfterDelay(unsigned ms, bool* after) {
  co_await delay(ms);
  *after = true;
}

TEST(AsyncLifetimeTest, DestroyingATaskInDelayRemovesItsTimer) {
  {
    test::VirtualClock clock;
    bool after = false;
    {
      auto task = setAfterDelay(100, &after);
      task.start();
      EXPECT_EQ(clock.pending(), 1u);
    }
    EXPECT_EQ(clock.pending(), 0u);
    clock.advance(1000);
    EXPECT_FALSE(after);
  }
  // The same on GLib's timers: a later timer runs, the destroyed frame's never resumes.
  bool after = false;
  {
    auto task = setAfterDelay(1, &after);
    task.start();
  }
  runSync(waitMs(20));
  EXPECT_FALSE(after);
}

// A result that counts its destructions, to see when the dropped result is gone.
struct Counted {
  std::atomic<int>* destroyed;
  explicit Counted(std::atomic<int>* d) : destroyed(d) {}
  Counted(Counted&& o) noexcept : destroyed(std::exchange(o.destroyed, nullptr)) {}
  ~Counted() {
    if (destroyed) ++*destroyed;
  }
};

Task<void> offloadThenSet(std::atomic<bool>* started, std::atomic<bool>* release,
                          std::atomic<int>* destroyed, bool* after) {
  Counted result = co_await offload([=] {
    *started = true;
    while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Counted(destroyed);
  });
  *after = true;
}

TEST(AsyncLifetimeTest, DestroyingATaskInOffloadDropsTheLateResult) {
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  std::atomic<int> destroyed{0};
  bool after = false;
  {
    auto task = offloadThenSet(&started, &release, &destroyed, &after);
    task.start();
    while (!started) std::this_thread::yield();
  }
  release = true;
  // The worker finishes and its result is dropped on the UI thread, never handed over.
  ASSERT_TRUE(pumpUntil([&] { return destroyed.load() > 0; }));
  EXPECT_FALSE(after);
}

TEST(AsyncTest, CompleterResumesEveryWaiter) {
  Completer<int> completer;
  auto first = completer.wait();
  auto second = completer.wait();
  first.start();
  second.start();
  EXPECT_TRUE(completer.complete(7));
  EXPECT_FALSE(completer.complete(8));
  ASSERT_TRUE(pumpUntil([&] { return first.done() && second.done(); }));
  EXPECT_EQ(first.result(), 7);
  EXPECT_EQ(second.result(), 7);
  // A waiter that comes after completion gets the value at once.
  EXPECT_EQ(runSync(completer.wait()), 7);
}

// A Completer that goes without a value (a navigator torn down with a page open) ends the flows
// waiting for it: they unwind and their frames are freed instead of waiting for ever.
TEST(AsyncTest, AnAbandonedCompleterEndsItsWaiters) {
  struct Marker {
    int* destroyed;
    ~Marker() { ++*destroyed; }
  };
  int destroyed = 0;
  bool after = false;
  auto copy = std::make_unique<Completer<int>>();
  {
    Completer<int> completer;
    *copy = completer;  // a copy keeps the value possible
    spawn([](Task<int> waiting, int* destroyed, bool* after) -> Task<void> {
      Marker marker{destroyed};
      co_await std::move(waiting);
      *after = true;
    }(completer.wait(), &destroyed, &after));
  }
  EXPECT_EQ(destroyed, 0);
  copy.reset();  // the last copy: the flow ends at once
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(after);

  auto direct = Completer<int>().wait();  // abandoned before anyone waits
  EXPECT_THROW(runSync(std::move(direct)), OperationCancelled);
}

TEST(AsyncTest, StartingTwiceRunsTheTaskOnce) {
  int runs = 0;
  auto task = [](int* runs) -> Task<int> {
    ++*runs;
    co_await delay(1);
    co_return 5;
  }(&runs);
  task.start();
  task.start();
  EXPECT_EQ(runSync(std::move(task)), 5);
  EXPECT_EQ(runs, 1);
}

TEST(AsyncTest, ReadingAMissingResultIsALogicError) {
  auto task = addLater(1, 1);
  EXPECT_THROW(task.result(), std::logic_error);
  Task<int> empty;
  EXPECT_THROW(empty.result(), std::logic_error);
}

// Cancellation: flows bound to an owner end at their next resumption.

Task<void> innerStep(CancellationToken* seen, bool* afterInner) {
  *seen = co_await currentCancellation();
  co_await delay(5);
  *afterInner = true;
}

Task<void> ownedFlow(CancellationToken* seen, bool* afterInner, bool* afterOuter, bool* ended) {
  FrameEnd end{ended};
  co_await innerStep(seen, afterInner);
  *afterOuter = true;
}

TEST(CancellationTest, CancellingTheOwnerEndsTheFlowAtItsNextResume) {
  test::VirtualClock clock;
  test::LogCapture log;
  CancellationSource owner;
  CancellationToken seen;
  bool afterInner = false, afterOuter = false, ended = false;
  spawn(owner, ownedFlow(&seen, &afterInner, &afterOuter, &ended), "CancellationTest");
  // The nested task reads the owner's token.
  ASSERT_TRUE(seen.canBeCancelled());
  EXPECT_FALSE(seen.isCancelled());
  owner.cancel();
  EXPECT_TRUE(seen.isCancelled());
  EXPECT_FALSE(ended);
  clock.advance(5);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(afterInner);
  EXPECT_FALSE(afterOuter);
  // Quietly: a debug line, no error.
  EXPECT_TRUE(log.contains("cancelled"));
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

TEST(CancellationTest, AnUncancelledOwnerLetsTheFlowFinish) {
  test::VirtualClock clock;
  CancellationSource owner;
  CancellationToken seen;
  bool afterInner = false, afterOuter = false, ended = false;
  spawn(owner, ownedFlow(&seen, &afterInner, &afterOuter, &ended));
  clock.advance(5);
  EXPECT_TRUE(afterInner);
  EXPECT_TRUE(afterOuter);
  EXPECT_TRUE(ended);
}

Task<void> offloadOwned(bool* ran, bool* after, bool* ended) {
  FrameEnd end{ended};
  co_await offload([ran] { *ran = true; });
  *after = true;
}

TEST(CancellationTest, OffloadOfAnAlreadyCancelledFlowDoesNotRun) {
  CancellationSource owner;
  owner.cancel();
  bool ran = false, after = false, ended = false;
  spawn(owner, offloadOwned(&ran, &after, &ended));
  EXPECT_TRUE(ended);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(after);
}

TEST(CancellationTest, FlowBoundToAWeakOwnerEndsWhenTheOwnerIsGone) {
  test::VirtualClock clock;
  auto owner = std::make_shared<int>(1);
  CancellationToken seen;
  bool afterInner = false, afterOuter = false, ended = false;
  spawn(std::weak_ptr<int>(owner), ownedFlow(&seen, &afterInner, &afterOuter, &ended));
  EXPECT_FALSE(seen.isCancelled());
  owner.reset();
  EXPECT_TRUE(seen.isCancelled());
  clock.advance(5);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(afterInner);
  EXPECT_FALSE(afterOuter);
}

TEST(VirtualClockTest, FiresDueTimersInOrderAndOnlyWhenAdvanced) {
  test::VirtualClock clock;
  std::vector<int> order;
  auto record = [&](unsigned ms, int mark) -> Task<void> {
    co_await delay(ms);
    order.push_back(mark);
  };
  // Lambdas with captures must outlive their coroutines: keep the tasks here.
  auto a = record(300, 3);
  auto b = record(100, 1);
  auto c = record(200, 2);
  auto d = record(10000, 4);
  for (auto* t : {&a, &b, &c, &d}) t->start();
  clock.advance(250);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  clock.advance(50);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  clock.advance(9699);
  EXPECT_EQ(order.size(), 3u);
  clock.advance(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(clock.now(), 10000u);
}

}  // namespace
}  // namespace zelvor
