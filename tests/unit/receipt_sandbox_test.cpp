// SPDX-License-Identifier: GPL-3.0-or-later
// Ballot receipts against a live sandbox: the ballot page keeps a receipt for a confirmed
// ballot of every type of the demo meeting, each verifies and says in words what was sent; a
// refused ballot keeps none; a replacing ballot adds to the history; the receipts survive
// closing and reopening the stores, and a profile export imported into a fresh data folder
// brings them along.
#include <gtest/gtest.h>

#include <filesystem>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "controller/message_bar_controller.h"
#include "controller/receipt_verifier.h"
#include "fake_platform.h"
#include "main_controller_harness.h"
#include "main_loop_pump.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/credential_response.h"
#include "objects/storage/receipt_store.h"
#include "objects/storage/receipt_transfer.h"
#include "objects/storage/user_box.h"
#include "objects/voting.h"
#include "objects/voting_comment.h"
#include "objects/voting_event.h"
#include "objects/voting_option.h"
#include "objects/voting_type.h"
#include "objects/wallet.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "ui/routes.h"
#include "ui/voting/receipt_controller.h"
#include "ui/voting/voting_controller.h"
#include "ui/wallet/decrypt_wallet_controller.h"
#include "ui/wallet/export_wallet.h"
#include "ui/wallet/import_controller.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

namespace fs = std::filesystem;
using test::SandboxProcess;

// Runs queued main-loop work until an iteration returns false, capped at 1000 rounds so work that
// keeps requeueing itself cannot hang the test.
void drain() {
  for (int i = 0; i < 1000 && detail::iterateMainContext(false); ++i) {
  }
}

class ReceiptSandboxTest : public ::testing::Test {
 protected:
  // One sandbox process is shared by every test in the suite; the CA file is exported only if the
  // sandbox started, and otherwise SetUp fails each test on its own.
  static void SetUpTestSuite() {
    sb = new SandboxProcess(SandboxProcess::Use::Own);
    if (sb->ok()) setenv("ZELVOR_CA_FILE", sb->caFile().c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("ZELVOR_CA_FILE");
    delete sb;
    sb = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(sb && sb->ok()); }
  // Pending work is drained before the routes are reset and the controller is stopped, so queued
  // tasks still find a running controller.
  void TearDown() override {
    drain();
    platform.navigator->replaceAll<IndexRoute>();
    test::stopMainController(mc);
  }

  // The store is opened on the current main controller's user box, so after a restart or an import
  // the lookup reads the new profile data; receipts are keyed by server URL, the event mv-2025 and
  // the voting id.
  std::vector<BallotReceipt> receiptsOf(const std::string& votingId) const {
    return ReceiptStore(mc->userBox->box).forVoting(sb->url(), "mv-2025", votingId);
  }

  // The ballot page of a voting, as the voting list opens it.
  std::shared_ptr<VotingController> openBallot(const std::shared_ptr<Voting>& voting) {
    // The route's task is kept in pages for the fixture's lifetime, and the controller is
    // registered under the route id before it is initialised.
    pages.push_back(platform.navigator->push<VotingRoute>(VotingArgs{account, server, voting, event}));
    auto c = ControllerRegistry::instance().put(std::make_shared<VotingController>(),
                                                platform.navigator->currentRouteId());
    c->initController(server, account, voting, event, platform.navigator->currentRouteId());
    // An expectation rather than an assertion, so a slow server reply is reported and the caller
    // still gets the controller.
    EXPECT_TRUE(test::pumpUntil([&] { return !c->serverResponse.waiting; }));
    return c;
  }

  // Anna's profile, unlocked, with credentials for the demo meeting and its voting list.
  void joinTheDemoMeeting() {
    // Folder "a" holds this profile; the restart later reopens the same folder and the import uses
    // a fresh folder "b".
    mc = test::startMainController((tmp.path() / "a").string());
    platform.navigator->replaceAll<IndexRoute>();
    wallet = test::newProfile("Anna", test::units("pw-anna"));
    runSync(mc->onWalletDecrypted(wallet));
    ASSERT_TRUE(mc->userBox && mc->userBox->box);
    server = std::make_shared<ApiServer>(sb->url());
    ASSERT_TRUE(runSync(server->requestServerDetails()).isOk());
    wallet->addServer(server);
    // Exactly one lot code is issued; both the lot step and the key submission step must succeed
    // before the account is used.
    const auto codes = sb->issueLotCodes("mv-2025", 1);
    ASSERT_EQ(codes.size(), 1u);
    event = std::make_shared<VotingEvent>("mv-2025");
    CredentialResponse credentials = runSync(wallet->requestCredentialsFromLot(event, codes[0], server, mc));
    ASSERT_TRUE(credentials.lotOk && credentials.submissionOk);
    account = credentials.account;
    ASSERT_TRUE(runSync(event->sVotingListRequest(server, account)).isOk());
  }

  static void fillBallot(Voting& voting) {
    // A single-choice ballot picks the last option and a multiple-choice ballot the first; any
    // other type gives every option 1, and the last option abstains with -100 when there are two
    // or more.
    if (voting.type == "single-choice") {
      voting.setVoteSingle(voting.options.back());
    } else if (VotingType::isMultipleChoice(voting.type)) {
      voting.setVoteMulti(voting.options[0], true);
    } else {
      for (auto& option : voting.options) option.vote = 1;
      if (voting.options.size() > 1) voting.options.back().vote = -100;
    }
    for (auto& option : voting.options) {
      // A comment is opened only where the option has a comment object, the voting has comment
      // rules and a vote is set; the text holds quotes and a non-ASCII dash.
      if (!option.comment || !voting.commentRules || !option.vote) continue;
      option.comment->open = true;
      option.comment->text = "Begründung: \"so\" – ja";
    }
  }

  static inline SandboxProcess* sb = nullptr;
  test::TempDir tmp;
  fakes::FakePlatform platform;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<Wallet> wallet;
  std::shared_ptr<ApiServer> server;
  std::shared_ptr<VotingEvent> event;
  std::shared_ptr<Account> account;
  std::vector<Task<std::optional<NoResult>>> pages;
};

TEST_F(ReceiptSandboxTest, EveryBallotTypeKeepsAVerifyingReceiptThatSurvivesRestartAndExportImport) {
  ASSERT_NO_FATAL_FAILURE(joinTheDemoMeeting());

  // A refused ballot (outside the scale) keeps nothing.
  std::shared_ptr<Voting> consensus10;
  // The last open consensus-10 voting in the list is used for both the refused ballot and the
  // replacing ballot.
  for (const auto& v : event->votings)
    if (v->status == "open" && v->type == "consensus-10") consensus10 = v;
  ASSERT_TRUE(consensus10);
  {
    auto c = openBallot(consensus10);
    // A resistance of 11 lies outside the 0 to 10 scale, so sending fails; the votes are then
    // cleared so this page leaves no filled ballot behind.
    for (auto& o : c->voting->options) o.vote = 11;
    EXPECT_FALSE(runSync(c->sendVotes(false)));
    EXPECT_TRUE(receiptsOf(consensus10->id).empty());
    for (auto& o : c->voting->options) o.vote.reset();
  }

  // One confirmed ballot of every open type through the ballot page's controller.
  std::map<std::string, std::string> votingOfType;
  std::vector<std::shared_ptr<Voting>> voted;
  // Closed votings and votings without options are skipped, and the consensus-10 voting also gets
  // its first confirmed ballot in this loop.
  for (const auto& voting : event->votings) {
    if (voting->status != "open" || voting->options.empty()) continue;
    SCOPED_TRACE(voting->id + " " + voting->type);
    auto c = openBallot(voting);
    fillBallot(*c->voting);
    ASSERT_TRUE(runSync(c->sendVotes(false))) << c->serverResponse.errorMessage().value_or("");
    EXPECT_TRUE(c->receiptKept);
    votingOfType[voting->type] = voting->id;
    voted.push_back(voting);
    const auto kept = receiptsOf(voting->id);
    ASSERT_EQ(kept.size(), 1u);
    const BallotReceipt& r = kept[0];
    // The receipt must hold exactly the request body that was sent and the reply that came back,
    // and its own check must pass.
    EXPECT_EQ(r.ballotText, c->serverResponse.requestBody.value_or(""));
    EXPECT_EQ(r.replyText, c->serverResponse.body.value_or(""));
    EXPECT_EQ(r.serverUrl, sb->url());
    const auto check = ReceiptVerifier::verify(r);
    EXPECT_TRUE(check.ok()) << check.message;
    // In words, one line per option of the ballot.
    const auto lines = ReceiptController::linesOf(r, voting.get());
    ASSERT_EQ(lines.size(), voting->options.size());
    EXPECT_EQ(lines[0].option, voting->options[0].name);
    // With fillBallot's choices, a yes-no ballot reads "Ja" for the first option and "Enthaltung"
    // for the abstaining last one, a consensus ballot "Widerstand 1", and a single-choice ballot
    // "gewählt" on the last option.
    if (voting->type == "yes-no-rating") {
      EXPECT_EQ(lines[0].value, "Ja");
      if (lines.size() > 1) {
        EXPECT_EQ(lines.back().value, "Enthaltung");
      }
    }
    if (VotingType::isConsensus(voting->type)) {
      EXPECT_EQ(lines[0].value, "Widerstand 1");
    }
    if (voting->type == "single-choice") {
      EXPECT_EQ(lines.back().value, "gewählt");
    }
  }
  // Each of the seven types must have been found open in the demo meeting at least once.
  for (const char* type : {"yes-no-rating", "single-choice", "multiple-choice-2", "multiple-choice-all",
                           "consensus-3", "consensus-5", "consensus-10"})
    EXPECT_TRUE(votingOfType.count(type)) << type;

  // A replacing ballot adds to the history, newest last; the page shows it first.
  {
    // Resistance 2 on every option makes the second ballot distinguishable; the store keeps it
    // last, while the receipt page puts it first and reads "Widerstand 2".
    auto again = openBallot(consensus10);
    for (auto& o : again->voting->options) o.vote = 2;
    ASSERT_TRUE(runSync(again->sendVotes(false)));
    const auto kept = receiptsOf(consensus10->id);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].ballotText, again->serverResponse.requestBody.value_or(""));
    auto page = std::make_shared<ReceiptController>();
    page->initController(server, event, consensus10);
    ASSERT_EQ(page->shown.size(), 2u);
    EXPECT_EQ(page->shown[0].receipt, kept[1]);
    EXPECT_EQ(page->shown[0].lines[0].value, "Widerstand 2");
    EXPECT_TRUE(page->shown[0].check.ok() && page->shown[1].check.ok());
  }
  const size_t total = ReceiptStore(mc->userBox->box).all().size();
  // One receipt per voted voting plus the replacing ballot; the refused ballot adds nothing.
  EXPECT_EQ(total, voted.size() + 1);

  // A restart: the stores are closed and read again from disk.
  const std::string id = *wallet->walletId();
  // The profile is saved before stopping, so the restarted controller can read it back by its id
  // and decrypt it with the same password.
  ASSERT_TRUE(runSync(mc->saveWallet(wallet, WalletSaver::EarlierVersions::MayStay)));
  test::stopMainController(mc);
  mc = test::startMainController((tmp.path() / "a").string());
  auto reopened = Wallet::fromYaml(*mc->getYamlWallet(id));
  ASSERT_TRUE(reopened && reopened->decryptAccounts(test::units("pw-anna")));
  runSync(mc->onWalletDecrypted(reopened));
  ASSERT_TRUE(mc->userBox && mc->userBox->box);
  const auto afterRestart = ReceiptStore(mc->userBox->box).all();
  ASSERT_EQ(afterRestart.size(), total);
  // Every receipt must still verify after being read back from disk.
  for (const auto& r : afterRestart) EXPECT_TRUE(ReceiptVerifier::verify(r).ok()) << r.votingId;

  // The export carries them after the stored profile text, which stays as it was.
  const fs::path file = tmp.path() / "export.txt";
  // The fake save dialog returns this path, so the download writes the export there.
  platform.files->saveResult = file.string();
  ASSERT_TRUE(runSync(ExportWallet::download()));
  const std::string exported = test::readFile(file.string());
  const std::string storedText = *mc->getYamlWallet(id);
  // The stored profile text comes first and unchanged, followed by the receipt section under its
  // key; the plain marker "ballot-receipt" must not appear anywhere in the file.
  EXPECT_TRUE(exported.starts_with(storedText));
  EXPECT_NE(exported.find(ReceiptTransfer::kExportKey), std::string::npos);
  EXPECT_EQ(exported.find("ballot-receipt"), std::string::npos);  // the receipts are encrypted
  // Reading the whole export as a profile still yields Anna's profile, so the appended section
  // does not get in the way of the plain profile reader.
  auto readByOldCode = Wallet::fromYaml(exported);
  ASSERT_TRUE(readByOldCode && readByOldCode->wallet);
  EXPECT_EQ(readByOldCode->wallet->name, "Anna");
  test::stopMainController(mc);

  // Imported into a fresh data folder.
  mc = test::startMainController((tmp.path() / "b").string());
  platform.navigator->replaceAll<IndexRoute>();
  // The fake open dialog hands over the export; after loading and draining, the import must have
  // led to the unlock page.
  platform.files->openResult = exported;
  auto importResult = platform.navigator->push<ImportWalletRoute>();
  auto import = ControllerRegistry::instance().put(std::make_shared<ImportController>(),
                                                   platform.navigator->currentRouteId());
  import->initController(platform.navigator->currentRouteId());
  import->loadWalletFile();
  drain();
  ASSERT_EQ(platform.navigator->top(), "DecryptWalletPage");
  auto unlock = ControllerRegistry::instance().put(std::make_shared<DecryptWalletController>(),
                                                   platform.navigator->currentRouteId());
  unlock->initController(*platform.navigator->topArg<DecryptWalletRoute>(),
                         platform.navigator->currentRouteId());
  // Entering the same password and unlocking must finish the import without an error text, under
  // the same profile id, with receipts equal to those seen after the restart.
  unlock->pwdController->setText("pw-anna");
  unlock->onClickDecryptWallet();
  drain();
  EXPECT_FALSE(import->errorText);
  ASSERT_TRUE(mc->wallet && mc->wallet->walletId() == id);
  ASSERT_TRUE(mc->userBox && mc->userBox->box);
  const auto imported = ReceiptStore(mc->userBox->box).all();
  EXPECT_EQ(imported, afterRestart);
  for (const auto& r : imported) EXPECT_TRUE(ReceiptVerifier::verify(r).ok()) << r.votingId;
  // The page is built with the server, event and voting objects from before the restart and still
  // finds both consensus-10 receipts.
  auto page = std::make_shared<ReceiptController>();
  page->initController(server, event, consensus10);
  EXPECT_EQ(page->shown.size(), 2u);
}

TEST_F(ReceiptSandboxTest, AReceiptThatCannotBeKeptIsSaidAndTheBallotStillCounts) {
  ASSERT_NO_FATAL_FAILURE(joinTheDemoMeeting());
  std::shared_ptr<Voting> voting;
  for (const auto& v : event->votings)
    if (v->status == "open" && v->type == "yes-no-rating") voting = v;
  ASSERT_TRUE(voting);
  auto c = openBallot(voting);
  fillBallot(*c->voting);
  // The profile's own store fails under the ballot (a full disk, a broken file).
  mc->userBox->box->close();
  EXPECT_TRUE(runSync(c->sendVotes(false))) << c->serverResponse.errorMessage().value_or("");
  // The account is marked as having voted, no receipt is recorded as kept, and the message bar
  // shows the not-kept text.
  EXPECT_TRUE(account->isVoted(voting->id));
  EXPECT_FALSE(c->receiptKept);
  EXPECT_EQ(MessageBarController::to()->visibleText(),
            std::optional<std::string>(VotingController::kReceiptNotKept));
}

}  // namespace
}  // namespace zelvor
