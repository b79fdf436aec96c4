// Whole client flows of the core against a live sandbox server (TLS verified through the
// sandbox's CA): server details and verified signed replies, groups and events, redeeming a
// lot code into an event account, the voting list, a ballot of every voting type, a ballot
// replacing an earlier one, the counted result of a closed voting, the key check, the refusals
// a real server sends, and a restart in between that loses nothing. One sandbox per suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "async/async.h"
#include "controller/http_controller.h"
#include "message_type/ballot.h"
#include "objects/error_message.h"
#include "objects/group.h"
#include "objects/voting_event.h"
#include "objects/voting_type.h"
#include "objects/wallet.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::SandboxProcess;
using Events = std::vector<std::shared_ptr<VotingEvent>>;

class SandboxFlowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sb = new SandboxProcess();
    if (sb->ok()) setenv("ZELVOR_CA_FILE", sb->caFile().c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("ZELVOR_CA_FILE");
    delete sb;
    sb = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(sb && sb->ok());
    wallet = test::newProfile("Anna", test::units("pass-word-1"));
    server = std::make_shared<ApiServer>(sb->url());
    ServerResponse details = runSync(server->requestServerDetails());
    ASSERT_TRUE(details.isOk()) << details.errorMessage().value_or("");
    ASSERT_FALSE(details.errorMessage());
  }

  // Redeems a new lot code of the event into an event account of the profile.
  std::shared_ptr<Account> redeem(const std::shared_ptr<VotingEvent>& event) {
    auto codes = sb->issueLotCodes(event->id, 1);
    EXPECT_EQ(codes.size(), 1u);
    if (codes.empty()) return nullptr;
    lastCode = codes[0];
    CredentialResponse r = runSync(wallet->requestCredentialsFromLot(event, codes[0], server));
    EXPECT_TRUE(r.lotOk) << r.lotResponse.errorMessage().value_or("");
    EXPECT_TRUE(r.submissionOk) << r.submissionResponse.errorMessage().value_or("");
    return r.account;
  }

  ServerResponse send(const Account& account, const VotingEvent& event, const Voting& voting) {
    HttpController http;
    return runSync(http.serverRequestSigned(account, ballot(event, voting), *server, "ballot"));
  }

  static std::shared_ptr<Voting> find(const VotingEvent& event, const std::string& id) {
    for (const auto& v : event.votings)
      if (v->id == id) return v;
    return nullptr;
  }

  static SandboxProcess* sb;
  std::shared_ptr<Wallet> wallet;
  std::shared_ptr<ApiServer> server;
  std::string lastCode;
};
SandboxProcess* SandboxFlowsTest::sb = nullptr;

TEST_F(SandboxFlowsTest, DetailsGroupsAndEventsWithOpenVotings) {
  EXPECT_TRUE(server->serverPublicKeys);
  ASSERT_TRUE(server->publicKeyEd);
  EXPECT_FALSE(server->description.empty());
  EXPECT_GE(server->groups.size(), 2u);
  // A signed request now has its reply verified with the learned key.
  auto own = wallet->wallet;
  own->userId = "noch-unbekannt";
  ServerResponse signedDetails = runSync(server->requestServerDetails(own));
  EXPECT_TRUE(signedDetails.isOk()) << signedDetails.errorMessage().value_or("");
  EXPECT_FALSE(signedDetails.signatureFailed());

  ServerResponse groups = runSync(server->sGroupListRequest());
  ASSERT_TRUE(groups.isOk());
  auto tsv = server->getGroupById("tsv-birkenau");
  ASSERT_TRUE(tsv);
  ServerResponse events = runSync(server->eventsByGroup(nullptr, tsv, true, true));
  ASSERT_TRUE(events.isOk()) << events.errorMessage().value_or("");
  auto mv = server->getEventById(*tsv, "mv-2025");
  ASSERT_TRUE(mv);
  EXPECT_FALSE(mv->votings.empty());
  EXPECT_TRUE(
      std::all_of(mv->votings.begin(), mv->votings.end(), [](const auto& v) { return v->status == "open"; }));

  // The event's details fill the event with every voting.
  ServerResponse details = runSync(mv->sEventDetailsRequest(server));
  ASSERT_TRUE(details.isOk()) << details.errorMessage().value_or("");
  EXPECT_TRUE(find(*mv, "mv25-sommerfest"));
}

TEST_F(SandboxFlowsTest, RedeemVoteEveryTypeReplaceCloseAndRead) {
  auto event = std::make_shared<VotingEvent>("mv-2025");
  auto account = redeem(event);
  ASSERT_TRUE(account);
  EXPECT_EQ(account->eventId, "mv-2025");
  EXPECT_EQ(runSync(account->checkUsersPubKeyOnServer(server)).matches, std::optional<bool>(true));

  // A restart between two steps loses nothing: the account's keys are still registered.
  ASSERT_TRUE(sb->restart());
  ServerResponse list = runSync(event->sVotingListRequest(server, account));
  ASSERT_TRUE(list.isOk()) << list.errorMessage().value_or("");
  ASSERT_FALSE(event->votings.empty());
  EXPECT_EQ(runSync(account->checkUsersPubKeyOnServer(server)).matches, std::optional<bool>(true));

  // One ballot of every type of open voting.
  std::vector<std::string> types;
  for (const auto& voting : event->votings) {
    if (voting->status != "open" || voting->options.empty()) continue;
    SCOPED_TRACE(voting->id + " " + voting->type);
    types.push_back(voting->type);
    if (voting->type == "single-choice") {
      voting->setVoteSingle(voting->options.back());
    } else if (VotingType::isMultipleChoice(voting->type)) {
      EXPECT_TRUE(voting->setVoteMulti(voting->options[0], true));
      if (voting->options.size() > 1) {
        EXPECT_TRUE(voting->setVoteMulti(voting->options[1], true));
      }
    } else {
      for (auto& option : voting->options) option.vote = 1;                // yes, or one point of resistance
      if (voting->options.size() > 1) voting->options.back().vote = -100;  // abstention
    }
    ServerResponse r = send(*account, *event, *voting);
    ASSERT_TRUE(r.isOk()) << ErrorMessage(r).displayText;
    account->saveVoted(voting->id);
  }
  for (const char* type : {"yes-no-rating", "single-choice", "multiple-choice-2", "multiple-choice-all",
                           "consensus-3", "consensus-5", "consensus-10"})
    EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
  EXPECT_TRUE(account->isVoted("mv25-sonntag"));
  // The profile records it: the stored text holds the voting.
  EXPECT_NE(wallet->toYaml().find("mv25-sonntag"), std::string::npos);

  // A second ballot for the consensus-3 voting replaces the first.
  auto sonntag = find(*event, "mv25-sonntag");
  ASSERT_TRUE(sonntag);
  sonntag->options[0].vote = 2;
  sonntag->options[1].vote = 0;
  sonntag->options[2].vote = 1;
  ASSERT_TRUE(send(*account, *event, *sonntag).isOk());

  // Closing counts it; the voting list brings the result.
  ASSERT_TRUE(sb->admin({"close", "--voting", "mv25-sonntag"}));
  ASSERT_TRUE(runSync(event->sVotingListRequest(server, account)).isOk());
  sonntag = find(*event, "mv25-sonntag");
  ASSERT_TRUE(sonntag);
  EXPECT_EQ(sonntag->status, "closed");
  const VotingResult& result = sonntag->votingResult;
  // Only this participant voted on it: the second ballot alone counts.
  EXPECT_EQ(result.valueByVote("mv25-so-o1", 2), 1);
  EXPECT_EQ(result.valueByVote("mv25-so-o1", 1), 0);
  EXPECT_EQ(result.valueByVote("mv25-so-o2", 0), 1);
  // By hand: option 3 has one vote of 1 point -> 1.0; option 1 one vote of 2 -> 2.0.
  EXPECT_EQ(result.resistance("mv25-so-o3"), std::optional<double>(1.0));
  EXPECT_EQ(result.resistance("mv25-so-o1"), std::optional<double>(2.0));

  // Refusals arrive as rejections the client shows.
  auto shown = [](const ServerResponse& r) { return ErrorMessage(r).displayText; };
  // A ballot for a voting that is not open.
  ServerResponse closed = send(*account, *event, *sonntag);
  EXPECT_FALSE(closed.isOk());
  EXPECT_NE(shown(closed).find("(Code: 301)"), std::string::npos) << shown(closed);
  // A vote outside the scale.
  auto beitrag = find(*event, "mv25-beitrag");
  ASSERT_TRUE(beitrag);
  beitrag->options[0].vote = 7;
  EXPECT_NE(shown(send(*account, *event, *beitrag)).find("(Code: 302)"), std::string::npos);
  // More choices than a multiple-choice voting allows.
  auto beisitz = find(*event, "mv25-beisitz");
  ASSERT_TRUE(beisitz);
  for (auto& option : beisitz->options) option.vote = 1;
  EXPECT_NE(shown(send(*account, *event, *beisitz)).find("(Code: 303)"), std::string::npos);
  // An unsigned ballot.
  HttpController http;
  ServerResponse unsignedBallot =
      runSync(http.serverRequest(ballot(*event, *beitrag), account.get(), *server));
  EXPECT_FALSE(unsignedBallot.isOk());
  EXPECT_NE(shown(unsignedBallot).find("(Code: 10"), std::string::npos) << shown(unsignedBallot);
  // A sender whose keys are not registered.
  Account stranger(Mode::event);
  stranger.createNewKeys();
  stranger.userId = "p-unbekannt";
  EXPECT_NE(shown(send(stranger, *event, *beitrag)).find("(Code: 103)"), std::string::npos);
  // A lot code already redeemed, and one that is unknown or malformed.
  CredentialResponse again = runSync(wallet->requestCredentialsFromLot(event, lastCode, server));
  EXPECT_FALSE(again.lotOk);
  EXPECT_NE(shown(again.lotResponse).find("(Code: 203)"), std::string::npos) << shown(again.lotResponse);
  CredentialResponse unknown = runSync(wallet->requestCredentialsFromLot(event, "XXXX-XXXX-XXXX", server));
  EXPECT_FALSE(unknown.lotOk);
  EXPECT_NE(shown(unknown.lotResponse).find("(Code: 20"), std::string::npos) << shown(unknown.lotResponse);
}

}  // namespace
}  // namespace zelvor
