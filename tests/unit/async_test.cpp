#include "async/async.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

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
