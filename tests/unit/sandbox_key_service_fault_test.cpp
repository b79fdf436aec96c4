// SPDX-License-Identifier: GPL-3.0-or-later
// The key service's switchable faults: a slow status reply does not hold a stopping server, and
// the foreign redirect names the sandbox's other host name with the same port.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "key_service.h"
#include "key_service_fault.h"
#include "sandbox_state.h"
#include "test_support.h"

namespace zelvor::sandbox {
namespace {

TEST(SandboxKeyServiceFaultTest, StopEndsTheWaitOfASlowStatusReply) {
  test::TempDir dir;
  SandboxState state(dir.path());
  ASSERT_TRUE(state.transact([](nlohmann::json& doc) {
    KeyServiceFault fault;
    fault.mode = KeyServiceFault::Mode::Slow;
    fault.seconds = KeyServiceFault::kLongestSlowSeconds;
    fault.storeInto(doc);
    return true;
  }));
  KeyService keys(state);
  // std::launch::async puts status() on its own thread, so this thread can call stop() while the
  // reply sits in the fault's wait.
  auto reply = std::async(std::launch::async, [&keys] { return keys.status("", "https://127.0.0.1:1"); });
  // stop() may reach the service before or after status() begins waiting; the test expects a ready
  // reply in either order.
  keys.stop();
  // Bounded far below the fault's delay: without stop() the reply would take ten minutes.
  ASSERT_EQ(reply.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const KeyService::Page page = reply.get();
  // A slow reply cut short by stop() still answers 200 with a JSON record holding url_status.
  EXPECT_EQ(page.status, 200);
  const auto record = nlohmann::json::parse(page.body, nullptr, false);
  ASSERT_TRUE(record.is_object()) << page.body;
  EXPECT_TRUE(record.contains("url_status"));
}

TEST(SandboxKeyServiceFaultTest, OtherHostOriginKeepsThePort) {
  const struct {
    const char* origin;
    const char* other;
  } cases[] = {
      {"https://127.0.0.1:8443", "https://localhost:8443"},
      {"https://localhost:8443", "https://127.0.0.1:8443"},
      {"https://[::1]:8443", "https://127.0.0.1:8443"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyServiceFault::otherHostOrigin(c.origin), c.other) << c.origin;
  }
}

TEST(SandboxKeyServiceFaultTest, StoredFaultsReadBackAndUnreadableOnesCountAsNone) {
  nlohmann::json doc = nlohmann::json::object();
  KeyServiceFault slow;
  slow.mode = KeyServiceFault::Mode::Slow;
  slow.seconds = 3;
  slow.storeInto(doc);
  const KeyServiceFault read = KeyServiceFault::fromState(doc);
  EXPECT_EQ(read.mode, KeyServiceFault::Mode::Slow);
  EXPECT_EQ(read.seconds, 3);
  // A default-built fault stored over the slow one reads back as None, so storing replaces the
  // earlier fault.
  KeyServiceFault{}.storeInto(doc);
  EXPECT_EQ(KeyServiceFault::fromState(doc).mode, KeyServiceFault::Mode::None);

  // An unknown mode name, a plain string instead of an object and a numeric mode each read as no
  // fault.
  const nlohmann::json unreadable[] = {
      {{"key_service_fault", {{"mode", "gibt-es-nicht"}}}},
      {{"key_service_fault", "slow"}},
      {{"key_service_fault", {{"mode", 3}}}},
  };
  for (const auto& state : unreadable) {
    EXPECT_EQ(KeyServiceFault::fromState(state).mode, KeyServiceFault::Mode::None) << state.dump();
  }
  // A delay above the allowed range falls back to kDefaultSlowSeconds rather than being cut to
  // kLongestSlowSeconds.
  nlohmann::json tooLong = {{"key_service_fault", {{"mode", "slow"}, {"seconds", 100000}}}};
  EXPECT_EQ(KeyServiceFault::fromState(tooLong).seconds, KeyServiceFault::kDefaultSlowSeconds);
}

}  // namespace
}  // namespace zelvor::sandbox
