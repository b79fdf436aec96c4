// SPDX-License-Identifier: GPL-3.0-or-later
// The sandbox's memory of accepted signatures: kept per participant, only for signed requests,
// and bounded to the latest kPerParticipant.
#include <gtest/gtest.h>

#include "replay_guard.h"
#include "signed_request.h"
#include "utils/crypt/crypto_primitives.h"

namespace zelvor::sandbox {
namespace {

// Only isSigned and signature are set, so the digest depends on the signature alone.
SignedRequest signedWith(const std::string& signature) {
  SignedRequest req;
  req.isSigned = true;
  req.signature = signature;
  return req;
}

// 64 bytes, all zero but the first two, which hold n low byte first, so each n below 65536 gives
// its own signature; n = 258 sets bytes 2 and 1.
std::string signatureNumber(int n) {
  std::vector<uint8_t> bytes(64, 0);
  bytes[0] = static_cast<uint8_t>(n & 0xff);
  bytes[1] = static_cast<uint8_t>(n >> 8);
  return crypto::base64Encode(bytes);
}

TEST(SandboxReplayGuardTest, RemembersPerParticipantAndOnlySignedRequests) {
  nlohmann::json state = nlohmann::json::object();
  const std::string a = ReplayGuard::digestOf(signedWith(signatureNumber(1)));
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(ReplayGuard::digestOf(signedWith(signatureNumber(1))), a);
  EXPECT_NE(ReplayGuard::digestOf(signedWith(signatureNumber(2))), a);
  // An unsigned default request has an empty digest.
  EXPECT_EQ(ReplayGuard::digestOf(SignedRequest{}), "");

  EXPECT_FALSE(ReplayGuard::accepted(state, "p1", a));
  ReplayGuard::remember(state, "p1", a);
  EXPECT_TRUE(ReplayGuard::accepted(state, "p1", a));
  EXPECT_FALSE(ReplayGuard::accepted(state, "p2", a));
  // What a state file holds survives its text form.
  EXPECT_TRUE(ReplayGuard::accepted(nlohmann::json::parse(state.dump()), "p1", a));
}

TEST(SandboxReplayGuardTest, KeepsTheLatestDigestsOfAParticipant) {
  nlohmann::json state = nlohmann::json::object();
  // Three more than the bound, so the three oldest, numbers 0 to 2, must be dropped.
  const int total = static_cast<int>(ReplayGuard::kPerParticipant) + 3;
  for (int n = 0; n < total; ++n)
    ReplayGuard::remember(state, "p1", ReplayGuard::digestOf(signedWith(signatureNumber(n))));
  // The digests sit in state[kSection][participant], whose size after the overflow equals the
  // bound.
  EXPECT_EQ(state[ReplayGuard::kSection]["p1"].size(), ReplayGuard::kPerParticipant);
  for (int n : {0, 1, 2})
    EXPECT_FALSE(ReplayGuard::accepted(state, "p1", ReplayGuard::digestOf(signedWith(signatureNumber(n)))))
        << n;
  // 3 is the oldest digest kept and total - 1 the newest.
  for (int n : {3, total / 2, total - 1})
    EXPECT_TRUE(ReplayGuard::accepted(state, "p1", ReplayGuard::digestOf(signedWith(signatureNumber(n)))))
        << n;
}

}  // namespace
}  // namespace zelvor::sandbox
