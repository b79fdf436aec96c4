// SPDX-License-Identifier: GPL-3.0-or-later
// The ballot: how many votes it asks for, its vote line title, when it asks before sending, and
// against a live sandbox: options fetched with the details, a ballot sent and confirmed, a
// refused ballot that leaves the voting unvoted, and the leave dialog.
#include "ui/voting/voting_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "fake_platform.h"
#include "main_controller_harness.h"
#include "main_loop_pump.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/credential_response.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "objects/voting_option.h"
#include "objects/wallet.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "ui/home/index_controller.h"
#include "ui/routes.h"
#include "utils/yaml/yaml_converter.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::SandboxProcess;

using test::pumpUntil;

// Builds a voting of the given type with options o0, o1, ... whose names are their ids and that
// have no votes set.
Voting votingOf(const std::string& type, int options) {
  Voting v;
  v.id = "v";
  v.type = type;
  for (int i = 0; i < options; ++i) {
    VotingOption o;
    o.id = "o" + std::to_string(i);
    o.name = o.id;
    v.options.push_back(o);
  }
  return v;
}

// Each row gives the requested vote count per type, from N for multiple-choice-N to 0 for ranking.
// It also gives the vote line title ("(max: n)" only for choice types other than -all) and whether
// sendQuestion asks.
TEST(BallotRules, RequestedVotesTitleAndTheQuestionBeforeSending) {
  struct Row {
    std::string type;
    int options;
    int64_t requested;
    const char* title;
    int rated;
    bool asks;
  };
  const Row rows[] = {
      {"single-choice", 3, 1, "Deine Auswahl (max: 1)", 1, false},
      {"single-choice", 3, 1, "Deine Auswahl (max: 1)", 0, true},
      {"multiple-choice-2", 5, 2, "Deine Auswahl (max: 2)", 1, false},
      {"multiple-choice-2", 5, 2, "Deine Auswahl (max: 2)", 0, true},  // nothing chosen: ask
      {"multiple-choice-all", 5, 5, "Deine Auswahl", 2, false},
      {"multiple-choice-3", 5, 3, "Deine Auswahl (max: 3)", 3, false},
      {"consensus-5", 4, 4, "Wie groß ist Dein Widerstand?", 3, true},
      {"consensus-5", 4, 4, "Wie groß ist Dein Widerstand?", 4, false},
      {"yes-no-rating", 2, 2, "Deine Wahl", 2, false},
      {"ranking", 3, 0, "Deine Auswahl (max: 0)", 3, true},
  };
  for (const auto& r : rows) {
    auto c = std::make_shared<VotingController>();
    c->voting = std::make_shared<Voting>(votingOf(r.type, r.options));
    // The first rated option gets -100 and the rest get 1. For single-choice with one rated option
    // no question is asked, so a -100 counts as a given vote.
    for (int i = 0; i < r.rated; ++i) c->voting->options[i].vote = i == 0 ? -100 : 1;
    EXPECT_EQ(c->requestedVotesCount(), r.requested) << r.type;
    EXPECT_EQ(c->votingTileTitle(), r.title) << r.type;
    EXPECT_EQ(!c->sendQuestion().empty(), r.asks) << r.type << " rated " << r.rated;
  }
}

TEST(BallotRules, NoSendButtonForUnknownTypesOrWithoutOptions) {
  struct Row {
    std::string type;
    int options;
    bool canSend;
  };
  // A consensus voting without options, ranking and a malformed multiple-choice type cannot be
  // sent. With an event-mode account, the send button follows canSend.
  for (const Row& r : {Row{"single-choice", 2, true}, Row{"consensus-10", 0, false}, Row{"ranking", 3, false},
                       Row{"multiple-choice-x", 3, false}, Row{"multiple-choice-all", 3, true}}) {
    auto c = std::make_shared<VotingController>();
    c->voting = std::make_shared<Voting>(votingOf(r.type, r.options));
    EXPECT_EQ(c->canSend(), r.canSend) << r.type;
    c->account = std::make_shared<Account>(Mode::event);
    EXPECT_EQ(c->showSendButton(), r.canSend) << r.type;
  }
}

TEST(BallotRules, ChoicesKeptAndLimited) {
  auto c = std::make_shared<VotingController>();
  c->voting = std::make_shared<Voting>(votingOf("multiple-choice-2", 3));
  EXPECT_TRUE(c->setVotingMultiple("o0", true));
  EXPECT_TRUE(c->setVotingMultiple("o1", true));
  // A third choice on a multiple-choice-2 ballot is refused and its vote stays unset.
  EXPECT_FALSE(c->setVotingMultiple("o2", true));
  EXPECT_FALSE(c->voting->options[2].vote);
  EXPECT_TRUE(c->hasChanges);

  // A single-choice ballot opened again shows the kept choice.
  auto single = std::make_shared<Voting>(votingOf("single-choice", 3));
  single->options[1].vote = 1;
  auto again = std::make_shared<VotingController>();
  // Opening a ballot takes the selection from the option that already has a vote. Choosing another
  // option moves the vote from o1 to o2.
  again->initController(nullptr, nullptr, single, nullptr, 0);
  EXPECT_EQ(again->selectedOptionId, "o1");
  again->setVotingSingleChoice("o2");
  EXPECT_EQ(again->selectedOptionId, "o2");
  EXPECT_FALSE(single->options[1].vote);
  EXPECT_EQ(single->options[2].vote, 1);
}

// A receipt counts only if Message-Type is ballot_receipt. Voting-Id must then be absent or the
// text "v"; an integer id, an empty type or no body does not count.
TEST(BallotRules, OnlyAReceiptForThisVotingCountsAsVoted) {
  const struct {
    const char* body;  // the verified reply's map; nullptr: none
    bool receipt;
  } cases[] = {
      {"Message-Type: ballot_receipt\nVoting-Id: v", true},
      {"Message-Type: ballot_receipt", true},  // no Voting-Id: the type alone confirms
      {"Message-Type: ballot_receipt\nVoting-Id: other", false},
      {"Message-Type: ballot_receipt\nVoting-Id: 7", false},  // an integer is no voting id
      {"Message-Type: ''\nVoting-Id: v", false},
      {"Voting-Id: v", false},
      {"Message-Type: [a]", false},
      {nullptr, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.body ? row.body : "no body");
    ServerResponse reply;
    if (row.body) reply.bodyMap = YamlConverter::toMap(row.body);
    EXPECT_EQ(VotingController::isConfirmationFor(reply, "v"), row.receipt);
  }
}

// The fixture is parameterized by how the sandbox is obtained. One sandbox serves the whole suite,
// and its CA file path is exported in ZELVOR_CA_FILE while it runs.
template <SandboxProcess::Use kUse>
class BallotSandboxBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sb = new SandboxProcess(kUse);
    if (sb->ok()) setenv("ZELVOR_CA_FILE", sb->caFile().c_str(), 1);
  }
  static void TearDownTestSuite() {
    // The variable is unset before the sandbox is deleted, so no later suite sees a path to a
    // removed file.
    unsetenv("ZELVOR_CA_FILE");
    delete sb;
    sb = nullptr;
  }
  // The steps build on each other: a decrypted profile and a checked server come first. Then one
  // lot code for amv-2025 yields the credentials, and the voting list fills event->votings for
  // open.
  void SetUp() override {
    ASSERT_TRUE(sb && sb->ok());
    mc = test::startMainController((tmp.path() / "data").string());
    wallet = test::newProfile("Anna", test::units("pw-anna"));
    runSync(mc->onWalletDecrypted(wallet));
    server = std::make_shared<ApiServer>(sb->url());
    ServerResponse details = runSync(server->requestServerDetails());
    ASSERT_TRUE(details.isOk()) << details.errorMessage().value_or("");
    wallet->addServer(server);
    nav->replaceAll<IndexRoute>();
    const auto codes = sb->issueLotCodes("amv-2025", 1);
    ASSERT_EQ(codes.size(), 1u);
    event = std::make_shared<VotingEvent>("amv-2025");
    CredentialResponse credentials = runSync(wallet->requestCredentialsFromLot(event, codes[0], server, mc));
    ASSERT_TRUE(credentials.lotOk && credentials.submissionOk);
    account = credentials.account;
    ServerResponse list = runSync(event->sVotingListRequest(server, account));
    ASSERT_TRUE(list.isOk());
  }
  // The controller is dropped and navigation reset before the main controller stops.
  void TearDown() override {
    c.reset();
    nav->replaceAll<IndexRoute>();
    test::stopMainController(mc);
  }
  // Returns the event's voting with that id, or nullptr.
  std::shared_ptr<Voting> votingById(const std::string& id) {
    for (const auto& v : event->votings)
      if (v->id == id) return v;
    return nullptr;
  }
  // Pushes the voting page, registers the controller under that route's id and initializes it. The
  // main loop is then pumped until the details request is no longer waiting.
  void open(const std::string& votingId) {
    auto v = votingById(votingId);
    ASSERT_TRUE(v) << votingId;
    pages.push_back(nav->push<VotingRoute>(VotingArgs{account, server, v, event}));
    c = ControllerRegistry::instance().put(std::make_shared<VotingController>(), nav->currentRouteId());
    c->initController(server, account, v, event, nav->currentRouteId());
    ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; }));
  }

  static inline SandboxProcess* sb = nullptr;
  test::TempDir tmp;
  fakes::FakePlatform platform;
  std::shared_ptr<fakes::FakeNavigator> nav = platform.navigator;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<Wallet> wallet;
  std::shared_ptr<ApiServer> server;
  std::shared_ptr<VotingEvent> event;
  std::shared_ptr<Account> account;
  std::shared_ptr<VotingController> c;
  // Keeps the tasks returned by each page push for the fixture's lifetime.
  std::vector<Task<std::optional<NoResult>>> pages;
};
// The shared sandbox: ballots that change nothing others read.
using BallotSandboxTest = BallotSandboxBase<SandboxProcess::Use::SharedIfRunning>;
// A sandbox of its own: votings are closed and counted.
using BallotCountingTest = BallotSandboxBase<SandboxProcess::Use::Own>;

TEST_F(BallotSandboxTest, OptionsFromTheDetailsAndAConfirmedBallot) {
  open("amv25-vereinsfarben");
  EXPECT_FALSE(c->errorMessage);
  ASSERT_EQ(c->voting->options.size(), 3u);
  EXPECT_TRUE(c->showSendButton());
  // A single choice on this ballot asks no question before sending.
  c->setVotingSingleChoice(c->voting->options[1].id);
  EXPECT_TRUE(c->sendQuestion().empty());
  ASSERT_TRUE(runSync(c->sendVotes()));
  EXPECT_TRUE(account->isVoted("amv25-vereinsfarben"));
  // A replacing ballot is accepted as well.
  c->setVotingSingleChoice(c->voting->options[2].id);
  // Sending again for the same voting replaces the ballot and is also accepted.
  EXPECT_TRUE(runSync(c->sendVotes()));
}

TEST_F(BallotSandboxTest, ARefusedBallotLeavesTheVotingUnvotedAndTheEntries) {
  open("amv25-hallenbau");
  ASSERT_FALSE(c->voting->options.empty());
  // 11 lies outside the voting's scale, so the server refuses the ballot with code 302. The
  // entered values stay on the options.
  for (auto& option : c->voting->options) c->setVotingValued(option.id, 11);  // outside the scale
  EXPECT_FALSE(runSync(c->sendVotes()));
  ASSERT_TRUE(c->errorMessage);
  EXPECT_NE(c->serverResponse.errorMessage().value_or("").find("302"), std::string::npos)
      << c->serverResponse.errorMessage().value_or("");
  EXPECT_FALSE(account->isVoted("amv25-hallenbau"));
  EXPECT_EQ(c->voting->options[0].vote, 11);
}

TEST_F(BallotSandboxTest, LeavingAsksOnlyAfterChangesAndNotSendingClosesWithoutSending) {
  open("amv25-vereinsfarben");
  // Without changes, leaving asks nothing and is allowed.
  EXPECT_TRUE(runSync(c->onWillPop()));
  EXPECT_TRUE(platform.dialogs->calls.empty());

  c->setVotingSingleChoice(c->voting->options[0].id);
  // The queued answer is the one the leave dialog receives: not sending, so the page closes and
  // the voting stays unvoted.
  platform.dialogs->answers.push_back(false);  // "Nicht absenden"
  EXPECT_TRUE(runSync(c->onWillPop()));
  ASSERT_EQ(platform.dialogs->calls.size(), 1u);
  EXPECT_EQ(platform.dialogs->calls[0].title, VotingController::kLeaveTitle);
  EXPECT_FALSE(account->isVoted("amv25-vereinsfarben"));

  // "Absenden" that fails keeps the page: a ballot outside the scale on another voting.
  open("amv25-hallenbau");
  for (auto& option : c->voting->options) c->setVotingValued(option.id, 11);
  platform.dialogs->answers.push_back(true);
  // Answering "send" with a ballot the server refuses keeps the page, and the error is shown.
  EXPECT_FALSE(runSync(c->onWillPop()));
  EXPECT_TRUE(c->errorMessage);
}

TEST_F(BallotSandboxTest, RefusedBallotsSayWhyAndLeaveTheVotingUnvoted) {
  // Opens every option's comment and fills it, so that mandatory comments cannot be the reason for
  // a refusal.
  auto fillComments = [](VotingController& ctl) {
    for (auto& o : ctl.voting->options)
      if (o.comment) {
        o.comment->open = true;
        o.comment->text = "Begründung zu " + o.name;
      }
  };
  const struct {
    const char* voting;
    std::function<void(VotingController&)> fill;
    const char* code;
  } cases[] = {
      {"amv25-ehrenrat",
       [&](VotingController& ctl) {
         // Four choices where three are allowed (the page would not let it happen).
         for (auto& o : ctl.voting->options) o.vote = 1;
         fillComments(ctl);
       },
       "303"},
      {"amv25-hallenbau",
       [](VotingController& ctl) {
         for (auto& o : ctl.voting->options) ctl.setVotingValued(o.id, 3);
         auto& first = ctl.voting->options[0];
         first.comment->open = true;
         first.comment->text = std::string(121, 'x');  // the rules allow 120 characters
       },
       "305"},
      {"amv25-ehrenrat",
       [](VotingController& ctl) { ctl.setVotingMultiple(ctl.voting->options[0].id, true); },  // its comment empty
       "306"},
      {"amv25-hallenbau",
       [](VotingController& ctl) {
         for (auto& o : ctl.voting->options) ctl.setVotingValued(o.id, 3);
         ctl.setVotingValued(ctl.voting->options[1].id, 9);  // 9 asks for a comment
       },
       "306"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.voting) + " " + row.code);
    open(row.voting);
    ASSERT_FALSE(c->voting->options.empty());
    row.fill(*c);
    // Each case is refused with its code, such as 303 for too many choices, 305 for a comment over
    // 120 characters, or 306 for a missing comment. None marks the voting voted.
    EXPECT_FALSE(runSync(c->sendVotes(false)));
    ASSERT_TRUE(c->errorMessage);
    EXPECT_NE(c->serverResponse.errorMessage().value_or("").find(row.code), std::string::npos)
        << c->serverResponse.errorMessage().value_or("");
    EXPECT_FALSE(account->isVoted(row.voting));
    // The next case starts from an empty ballot (the voting object is the same).
    for (auto& o : c->voting->options) {
      // open reuses the same Voting object, so votes and comment texts must be cleared for the
      // next case.
      o.vote.reset();
      if (o.comment) o.comment->text.clear();
    }
  }
}

// These ballots run on a sandbox of their own, because closing votings changes what other tests
// read.
TEST_F(BallotCountingTest, BallotsOfEachOpenTypeAndAReplacementAreCounted) {
  // consensus-10 with the comment that a 9 asks for.
  open("amv25-hallenbau");
  auto hallenbau = c->voting;
  for (auto& o : hallenbau->options) c->setVotingValued(o.id, 2);
  // A 9 on a consensus-10 voting needs a comment, so the comment is opened and filled before
  // sending.
  c->setVotingValued(hallenbau->options[0].id, 9);
  hallenbau->options[0].comment->open = true;
  hallenbau->options[0].comment->text = "Zu teuer für den Verein";
  ASSERT_TRUE(runSync(c->sendVotes(false))) << c->serverResponse.errorMessage().value_or("");
  // The replacing ballot counts instead of the first.
  c->setVotingValued(hallenbau->options[0].id, 4);
  ASSERT_TRUE(runSync(c->sendVotes(false))) << c->serverResponse.errorMessage().value_or("");

  // multiple choice with its mandatory comments.
  open("amv25-ehrenrat");
  auto ehrenrat = c->voting;
  for (int i : {0, 2}) {
    // Multiple choice gets two of its options, each with its mandatory comment.
    ASSERT_TRUE(c->setVotingMultiple(ehrenrat->options[i].id, true));
    ehrenrat->options[i].comment->text = "Erfahren und fair";
  }
  ASSERT_TRUE(runSync(c->sendVotes(false))) << c->serverResponse.errorMessage().value_or("");

  // single choice whose options came with the details.
  open("amv25-vereinsfarben");
  auto farben = c->voting;
  c->setVotingSingleChoice(farben->options[2].id);
  ASSERT_TRUE(runSync(c->sendVotes(false))) << c->serverResponse.errorMessage().value_or("");
  for (const char* id : {"amv25-hallenbau", "amv25-ehrenrat", "amv25-vereinsfarben"}) {
    EXPECT_TRUE(account->isVoted(id)) << id;
    ASSERT_TRUE(sb->admin({"close", "--voting", id})) << id;
  }

  // The list is fetched again so that votingById sees the closed status and the counted results.
  // Options are compared by the ids kept from before.
  ServerResponse list = runSync(event->sVotingListRequest(server, account));
  ASSERT_TRUE(list.isOk());
  const auto& hb = votingById("amv25-hallenbau");
  ASSERT_TRUE(hb);
  EXPECT_EQ(hb->status, "closed");
  // One participant, because the replacement counted once: a single vote of 4 on the first option,
  // and 2 on the second.
  EXPECT_EQ(hb->votingResult.participants, 1);
  const std::string hb0 = hallenbau->options[0].id, hb1 = hallenbau->options[1].id;
  EXPECT_EQ(hb->votingResult.valueByVote(hb0, 4), 1);  // the replacement, not the 9
  EXPECT_EQ(hb->votingResult.votingsCount(hb0), 1);
  EXPECT_EQ(hb->votingResult.valueByVote(hb1, 2), 1);
  const auto& er = votingById("amv25-ehrenrat");
  ASSERT_TRUE(er);
  // Only the chosen first and third options carry a vote.
  EXPECT_EQ(er->votingResult.valueByVote(ehrenrat->options[0].id, 1), 1);
  EXPECT_EQ(er->votingResult.valueByVote(ehrenrat->options[1].id, 1), 0);
  EXPECT_EQ(er->votingResult.valueByVote(ehrenrat->options[2].id, 1), 1);
  const auto& vf = votingById("amv25-vereinsfarben");
  ASSERT_TRUE(vf);
  EXPECT_EQ(vf->votingResult.valueByVote(farben->options[2].id, 1), 1);
  EXPECT_EQ(vf->votingResult.valueByVote(farben->options[0].id, 1), 0);
}

}  // namespace
}  // namespace zelvor
