// SPDX-License-Identifier: GPL-3.0-or-later
// The key service's login against guessing: failed logins lock a name (and an address) for a
// growing time, the right password is refused while locked, with a German message and 429;
// an unknown name costs a password hash just as a known one does.
#include <gtest/gtest.h>

#include <chrono>

#include "key_service.h"
#include "login_throttle.h"
#include "sandbox_state.h"
#include "test_support.h"

namespace zelvor::sandbox {
namespace {

using std::chrono::seconds;

// A clock the test moves by hand.
struct ManualClock {
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
  LoginThrottle::Clock function() {
    return [this] { return now; };
  }
};

class SandboxLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(state.transact([](nlohmann::json& doc) {
      return KeyService::setLogin(doc, "erika", kPassword, "erika@example.org", "Erika");
    }));
  }
  KeyService::Page login(const std::string& user, const std::string& password,
                         const std::string& address = "192.0.2.7") {
    return keys.loginPost("", user, password, address, "https://127.0.0.1:1");
  }
  static bool says(const KeyService::Page& page, const std::string& text) {
    return page.body.find(text) != std::string::npos;
  }

  static constexpr const char* kPassword = "richtig-123";
  static constexpr const char* kLocked = "Zu viele fehlgeschlagene Anmeldeversuche.";
  test::TempDir dir;
  SandboxState state{dir.path()};
  ManualClock clock;
  KeyService keys{state, clock.function()};
};

TEST_F(SandboxLoginTest, FailuresLockTheNameForAGrowingTimeEvenForTheRightPassword) {
  for (int i = 0; i < LoginThrottle::kNameFailures; ++i) {
    SCOPED_TRACE(i);
    KeyService::Page wrong = login("erika", "falsch");
    EXPECT_EQ(wrong.status, 401);
    EXPECT_TRUE(says(wrong, "Benutzername oder Passwort ist falsch."));
  }
  KeyService::Page locked = login("erika", kPassword);
  EXPECT_EQ(locked.status, 429);
  EXPECT_TRUE(says(locked, kLocked)) << locked.body;
  EXPECT_TRUE(says(locked, "in 30 Sekunden erneut")) << locked.body;
  EXPECT_EQ(locked.retryAfterSeconds, 30);
  EXPECT_TRUE(locked.location.empty());
  // Another name from another address is not affected.
  EXPECT_EQ(login("gibt-es-nicht", "x", "198.51.100.1").status, 401);

  // After the lock the right password works, and a success clears the count.
  clock.now += seconds(31);
  EXPECT_EQ(login("erika", kPassword).status, 303);
  for (int i = 0; i < LoginThrottle::kNameFailures - 1; ++i) EXPECT_EQ(login("erika", "falsch").status, 401);
  EXPECT_EQ(login("erika", kPassword).status, 303);

  // The second lock of a name lasts twice as long.
  for (int i = 0; i < LoginThrottle::kNameFailures; ++i) login("erika", "falsch");
  clock.now += seconds(31);
  for (int i = 0; i < LoginThrottle::kNameFailures; ++i)
    login("erika", "falsch", "203.0.113." + std::to_string(i));
  EXPECT_EQ(login("erika", kPassword).status, 429);
  clock.now += seconds(31);
  KeyService::Page still = login("erika", kPassword);
  EXPECT_EQ(still.status, 429);
  EXPECT_EQ(still.retryAfterSeconds, 29);
  clock.now += seconds(30);
  EXPECT_EQ(login("erika", kPassword).status, 303);
}

TEST_F(SandboxLoginTest, ManyNamesFromOneAddressLockTheAddress) {
  for (int i = 0; i < LoginThrottle::kAddressFailures; ++i)
    EXPECT_EQ(login("name-" + std::to_string(i), "falsch", "192.0.2.99").status, 401) << i;
  KeyService::Page locked = login("erika", kPassword, "192.0.2.99");
  EXPECT_EQ(locked.status, 429);
  EXPECT_TRUE(says(locked, kLocked));
  // The same login from elsewhere is fine.
  EXPECT_EQ(login("erika", kPassword, "192.0.2.100").status, 303);
}

TEST_F(SandboxLoginTest, UnknownNamesCostAPasswordHashLikeKnownOnes) {
  const uint64_t start = KeyService::passwordHashesComputed();
  EXPECT_EQ(login("erika", "falsch").status, 401);
  EXPECT_EQ(KeyService::passwordHashesComputed(), start + 1);
  KeyService::Page unknown = login("niemand", kPassword);
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(KeyService::passwordHashesComputed(), start + 2);
  // The same answer for both.
  EXPECT_TRUE(says(unknown, "Benutzername oder Passwort ist falsch."));
  // A locked name is answered without any hash.
  for (int i = 0; i < LoginThrottle::kNameFailures; ++i) login("niemand", "falsch");
  const uint64_t beforeLocked = KeyService::passwordHashesComputed();
  EXPECT_EQ(login("niemand", "falsch").status, 429);
  EXPECT_EQ(KeyService::passwordHashesComputed(), beforeLocked);
}

}  // namespace
}  // namespace zelvor::sandbox
