// SPDX-License-Identifier: GPL-3.0-or-later
// The receipt page under Xvfb: "Beleg anzeigen" under a voted voting of the list opens it; it
// shows the kept receipts newest first with date, server, each option's value in words, the
// comments and the verified line, and an altered older receipt with what failed. The ballot of
// a voted voting offers "Beleg anzeigen" as well. Offline: the receipts are put into the
// profile's store directly.
#include "ui/voting/receipt_page.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <stdlib.h>

#include <filesystem>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/error_message_snack_bar_controller.h"
#include "controller/http_controller.h"
#include "controller/main_controller.h"
#include "gtk_test_support.h"
#include "my_app.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/storage/app_box.h"
#include "objects/storage/receipt_store.h"
#include "objects/storage/user_box.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "objects/voting_option.h"
#include "offline_http_client.h"
#include "platform/gtk/gtk_navigator.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "ui/home/index_page.h"
#include "ui/routes.h"
#include "ui/voting/voting_list_page.h"
#include "ui/voting/voting_page.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_writer.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using gtktest::hasText;
using gtktest::pump;
using gtktest::pumpUntil;

class ReceiptPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ControllerRegistry::instance().clear();
    // mkdtemp replaces the X's to create a unique directory. The app's data goes there through
    // ZELVOR_DATA_DIR, and TearDown removes it.
    char tmpl[] = "/tmp/zelvor-receipts-XXXXXX";
    dataDir = mkdtemp(tmpl);
    setenv("ZELVOR_DATA_DIR", dataDir.c_str(), 1);
    // Every HttpClient created from now on fails offline, so no page reaches a server.
    HttpClient::setFactory([] { return std::make_shared<gtktest::OfflineHttpClient>(); });
    mc = ControllerRegistry::instance().put(std::make_shared<MainController>());
    // The main controller is initialised before the window mounts the app, because the home page's
    // start-up relies on it.
    runSync(mc->initController());
    // The profile's store, as unlocking a profile opens it.
    mc->userBox = std::make_shared<UserBox>();
    // Opens the profile's store in the test directory with fixed 32-byte keys.
    ASSERT_TRUE(mc->userBox->initBox(std::vector<uint8_t>(32, 3), SecureBytes(32, 4), dataDir));
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 760);
    window->add(engineView);
    // Mounts the whole app into engineView. This also sets Platform's navigator, which nav()
    // reads, with IndexPage on top.
    MyApp::mount(GTK_WIDGET(engineView.gobj()));
    window->show_all();
    auto* home = dynamic_cast<IndexPage*>(nav().topPage());
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(pumpUntil([home] { return home->controller()->isReady; }, "the home's start-up"));

    event->name = "Mitgliederversammlung 2026";
    account->eventId = event->id;
    account->userId = "p-1";
    entlastung->id = "mv26-entlastung";
    entlastung->title = "Entlastung";
    entlastung->type = "yes-no-rating";
    entlastung->status = "open";
    for (const auto& [id, name] :
         {std::pair{"o1", "Entlastung des Vorstands"}, {"o2", "Entlastung der Kasse"}}) {
      VotingOption o;
      o.id = id;
      o.name = name;
      entlastung->options.push_back(o);
    }
    ReceiptStore store(mc->userBox->box);
    // The older receipt's second option votes 0. Replacing the first "vote: 0" (7 characters,
    // found in option o2, since o1 votes 1) after signing leaves a ballot text whose signature no
    // longer matches.
    BallotReceipt older = receipt(0, "");
    older.date = "2026-03-05T14:07:00+01:00";
    older.ballotText.replace(older.ballotText.find("vote: 0"), 7, "vote: 1");  // altered afterwards
    ASSERT_TRUE(store.add(older));
    // The newer receipt votes 1 and -100, with a comment. It is stored after the older one, so the
    // page must list it first.
    BallotReceipt newer = receipt(-100, "Bericht fehlt noch");
    newer.date = "2026-03-05T14:30:00+01:00";
    ASSERT_TRUE(store.add(newer));
    // Marks the voting as voted, which is what makes the list and the ballot offer the receipt
    // button.
    account->saveVoted(entlastung->id);
  }
  void TearDown() override {
    ErrorMessageSnackBarController::to()->hide();
    window.reset();
    // The navigator is released after the window, which holds its pages.
    Platform::instance().navigator.reset();
    // Each open store is closed before its directory is removed; absent boxes are skipped.
    for (auto& box :
         {mc->walletsBox, mc->appBox ? mc->appBox->box : nullptr, mc->userBox ? mc->userBox->box : nullptr})
      if (box) box->close();
    ControllerRegistry::instance().clear();
    HttpClient::setFactory(nullptr);
    std::error_code ec;
    fs::remove_all(dataDir, ec);
  }

  // A ballot signed by the participant and the server's signed reply, kept as the ballot page
  // keeps them.
  BallotReceipt receipt(int64_t secondVote, const std::string& comment) {
    Value::Map o1{{"id", Value("o1")}, {"vote", Value(int64_t{1})}};
    Value::Map o2{{"id", Value("o2")}, {"vote", Value(secondVote)}, {"comment", Value(comment)}};
    Value::Map ballot{{"Message-Type", Value("ballot")},
                      {"Event-Id", Value(event->id)},
                      {"Voting-Id", Value(entlastung->id)},
                      {"Votes", Value(Value::List{Value(o1), Value(o2)})},
                      {"To", Value("vote.example.org")}};
    // The sender's public key joins the Ed and X public keys, as buildServerRequest expects for a
    // signed ballot.
    RequestSender sender{std::string("p-1"), participantKey,
                         MyEcCrypt::concatPublicKeys(participantKey.publicKey, participantX.publicKey)};
    const std::string reply =
        SUtils::trim(YamlWriter::write(Value::Map{{"Message-Type", Value("ballot-receipt")},
                                                  {"Event-Id", Value(event->id)},
                                                  {"Voting-Id", Value(entlastung->id)}}));
    // The server's reply is signed with serverKey, and a "Signature:" line is put before it. The
    // server's public key is stored base64-encoded so the receipt can be checked offline.
    return BallotReceipt{
        *HttpController::buildServerRequest(RequestServer{server->serverUrl, std::nullopt}, sender, ballot),
        "Signature: '" + *MyEcCrypt::createSignatureString(reply, serverKey) + "'\n" + reply,
        server->serverUrl,
        crypto::base64Encode(serverKey.publicKey.bytes),
        event->id,
        entlastung->id,
        ""};
  }

  // Platform's navigator is the GtkNavigator that mounting the app installed; the static cast
  // relies on that.
  GtkNavigator& nav() { return *std::static_pointer_cast<GtkNavigator>(Platform::instance().navigator); }
  void shot(const std::string& name) { EXPECT_TRUE(gtktest::saveScreenshot(*window, name)); }

  std::string dataDir;
  std::shared_ptr<MainController> mc;
  std::unique_ptr<Gtk::Window> window;
  Gtk::Box engineView;
  std::shared_ptr<ApiServer> server = std::make_shared<ApiServer>("https://vote.example.org/api/");
  std::shared_ptr<VotingEvent> event = std::make_shared<VotingEvent>("mv-2026");
  std::shared_ptr<Account> account = std::make_shared<Account>(Mode::event);
  std::shared_ptr<Voting> entlastung = std::make_shared<Voting>();
  // Fresh keys are made for each test; dereferencing assumes creation succeeds.
  KeyPairEd participantKey = *MyEcCrypt::createKeyPairEd();
  KeyPairX participantX = *MyEcCrypt::createKeyPairX();
  KeyPairEd serverKey = *MyEcCrypt::createKeyPairEd();
  // Keeps the push task alive so that the pushed route is not dropped while the test runs.
  std::optional<Task<std::optional<NoResult>>> pending;
};

TEST_F(ReceiptPageTest, FromTheListTheReceiptsNewestFirstWithTheirCheck) {
  pending = nav().push<VotingListRoute>(EventObj(server, account, event));
  auto* list = dynamic_cast<VotingListPage*>(nav().topPage());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(pumpUntil([list] { return list->controller()->listLoaded; }, "the list's first refresh"));
  auto fresh = std::make_shared<Voting>();
  fresh->id = "mv26-haushalt";
  fresh->title = "Haushalt";
  fresh->status = "open";
  // The server is never reached, so the list's state is set by hand: the voted voting and one not
  // voted in. updateMe and pump then rebuild the rows.
  list->controller()->activeVotings = {entlastung, fresh};
  list->controller()->serverResponse = ServerResponse();
  list->controller()->errorMessage.reset();
  list->controller()->updateMe();
  pump();
  // Only the voted voting offers its receipt.
  ASSERT_EQ(list->receiptButtons().size(), 1u);
  EXPECT_EQ(list->receiptButtons()[0]->get_label(), ReceiptController::kShowButton);
  shot("voting_list_page_receipt_button");

  list->receiptButtons()[0]->clicked();
  ASSERT_TRUE(pumpUntil([this] { return dynamic_cast<ReceiptPage*>(nav().topPage()) != nullptr; },
                        "the receipt page"));
  auto* page = dynamic_cast<ReceiptPage*>(nav().topPage());
  ASSERT_TRUE(pumpUntil([page] { return page->get_mapped(); }, "the receipt page shown"));
  // The receipts are newest first: the unaltered newer one verifies, and the altered older one
  // fails its ballot signature.
  ASSERT_EQ(page->checkLabels().size(), 2u);
  ASSERT_EQ(page->exportButtons().size(), 2u);
  EXPECT_EQ(page->checkLabels()[0]->get_text(), std::string("\u2714 ") + ReceiptVerifier::kVerified);
  EXPECT_EQ(page->checkLabels()[1]->get_text(), std::string("\u2716 ") +
                                                    ReceiptController::kInvalidPrefix +
                                                    ReceiptVerifier::kBallotSignatureInvalid);
  for (const std::string& text :
       {std::string(ReceiptController::kLatest), std::string(ReceiptController::kEarlier),
        std::string("An den Server https://vote.example.org/api/"), std::string("Entlastung des Vorstands"),
        std::string("\u2192 Ja"), std::string("\u2192 Enthaltung"),
        std::string("Kommentar: Bericht fehlt noch"), std::string(ReceiptController::kExportButton)})
    EXPECT_TRUE(hasText(*page, text)) << text;
  shot("receipt_page");
}

TEST_F(ReceiptPageTest, TheBallotOfAVotedVotingOffersItsReceipt) {
  pending = nav().push<VotingRoute>(VotingArgs{account, server, entlastung, event});
  auto* page = dynamic_cast<VotingPage*>(nav().topPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntil([page] { return page->get_mapped(); }, "the ballot shown"));
  ASSERT_NE(page->receiptButton(), nullptr);
  EXPECT_TRUE(page->receiptButton()->get_visible());
  EXPECT_EQ(page->receiptButton()->get_label(), ReceiptController::kShowButton);
  shot("voting_page_receipt_button");
  page->receiptButton()->clicked();
  ASSERT_TRUE(pumpUntil([this] { return dynamic_cast<ReceiptPage*>(nav().topPage()) != nullptr; },
                        "the receipt page"));

  // A voting not voted in offers none.
  auto fresh = std::make_shared<Voting>(*entlastung);
  fresh->id = "mv26-haushalt";
  pending = nav().push<VotingRoute>(VotingArgs{account, server, fresh, event});
  auto* other = dynamic_cast<VotingPage*>(nav().topPage());
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(pumpUntil([other] { return other->get_mapped(); }, "the other ballot shown"));
  ASSERT_NE(other->receiptButton(), nullptr);
  EXPECT_FALSE(other->receiptButton()->get_visible());
}

}  // namespace
}  // namespace zelvor
