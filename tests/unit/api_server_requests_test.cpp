// SPDX-License-Identifier: GPL-3.0-or-later
// ApiServer's requests against a scripted server: every outcome of the server details
// request, the group list, the event cache rule, the lookups and the server list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "async/async.h"
#include "fake_voting_server.h"
#include "objects/group.h"
#include "objects/server_list_service.h"
#include "objects/voting_event.h"
#include "test_support.h"
#include "utils/asset_files.h"
#include "utils/s_utils.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::FakeVotingServer;
using test::messageType;

Value::Map detailsReply(const std::string& keys) {
  Value::Map serverData{{"community", Value("  Verein Beispiel  ")},
                        {"key_manager", Value("https://keys.test/s")}};
  Value::List groups;
  groups.emplace_back(Value::Map{{"id", Value("g1")}, {"name", Value("Vorstand")}});
  groups.emplace_back(Value::Map{{"id", Value("g2")}, {"name", Value("Mitglieder")}});
  return Value::Map{{"Message-Type", Value("server-details")},
                    {"Public-Key", Value(keys)},
                    {"Server-Data", Value(serverData)},
                    {"Groups", Value(groups)}};
}

TEST(ApiServerRequestsTest, ServerDetailsFillsKeysDescriptionAndGroups) {
  FakeVotingServer fake;
  // Passing false to reply leaves the reply unsigned. The forged case further down relies on this:
  // it builds such a text and puts its own Signature line in front. Here no account is given, so
  // nothing is signed on either side.
  fake.setHandler([&](const auto&) { return fake.reply(detailsReply(fake.publicKeysConcat()), false); });
  auto owner = std::make_shared<ApiServer>("https://vote.test");  // its requests keep an owner
  ApiServer& server = *owner;
  ServerResponse r = runSync(server.requestServerDetails());
  EXPECT_TRUE(r.isOk());
  EXPECT_FALSE(r.errorMessage());
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(messageType(fake.requests()[0]), "server-details-request");
  // rfind with start position 0 only tests whether the text begins with the given string, so npos
  // means no Signature line heads the request.
  EXPECT_EQ(fake.requests()[0].text.rfind("Signature", 0), std::string::npos);  // no account: unsigned
  EXPECT_EQ(server.serverPublicKeys, fake.publicKeysConcat());
  ASSERT_TRUE(server.publicKeyEd && server.publicKeyX);
  EXPECT_EQ(server.publicKeyEd->bytes, fake.ed.publicKey.bytes);
  EXPECT_EQ(server.publicKeyX->bytes, fake.x.publicKey.bytes);
  // The community value in detailsReply carries leading and trailing spaces, so this expectation
  // shows that the description is trimmed.
  EXPECT_EQ(server.description, "Verein Beispiel");
  EXPECT_EQ(server.keyManagerUrl, "https://keys.test/s");
  // The reply names a key_manager. The server list test shows registrationRequired false for an
  // entry without one.
  EXPECT_TRUE(server.registrationRequired());
  ASSERT_EQ(server.groups.size(), 2u);
  EXPECT_EQ(server.groups[1]->name, "Mitglieder");
}

// Each failing details reply: the message, and the keys held before stay.
TEST(ApiServerRequestsTest, ServerDetailsFailures) {
  // Each case builds its reply from the fake, so cases that must get past the key step can embed
  // the fake's valid keys.
  struct Case {
    const char* name;
    std::function<Value::Map(const FakeVotingServer&)> reply;
    std::string message;
  };
  // The first two cases separate a string of the wrong length from one that is not Base64 at all.
  // Both end in the same message.
  const std::vector<Case> cases = {
      {"keys of the wrong length", [](const FakeVotingServer&) { return detailsReply("AAECAwQF"); },
       "[ERROR]: Can not create Public Keys"},
      {"keys no Base64", [](const FakeVotingServer&) { return detailsReply("%%%not base64%%%"); },
       "[ERROR]: Can not create Public Keys"},
      {"no Server-Data",
       [](const FakeVotingServer& f) {
         // The keys are valid here, so the failure comes only from the missing Server-Data.
         return Value::Map{{"Message-Type", Value("server-details")},
                           {"Public-Key", Value(f.publicKeysConcat())}};
       },
       "[ERROR]: Wrong Server, can not talk with him"},
      {"Server-Data no map",
       [](const FakeVotingServer& f) {
         // This reply has no Message-Type, and its Server-Data is a plain string rather than a
         // map.
         return Value::Map{{"Public-Key", Value(f.publicKeysConcat())}, {"Server-Data", Value("text")}};
       },
       "[ERROR]: Wrong Server, can not talk with him"},
      {"rejection reason",
       [](const FakeVotingServer&) {
         // A Rejection-Reason without a Rejection-Code gives just the reason after the "[ERROR]: "
         // prefix.
         return Value::Map{{"Message-Type", Value("server-details")}, {"Rejection-Reason", Value("Wartung")}};
       },
       "[ERROR]: Wartung"},
      {"nothing",
       [](const FakeVotingServer&) {
         // With no fields at all, the missing key is what gets reported.
         return Value::Map{{"Message-Type", Value("server-details")}};
       },
       "[ERROR]: Missing PublicKey"},
  };
  // Each case gets a fresh fake and server, so keys or groups from one case cannot leak into the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVotingServer fake;
    fake.setHandler([&](const auto&) { return fake.reply(c.reply(fake), false); });
    auto owner = std::make_shared<ApiServer>("https://vote.test");  // its requests keep an owner
    ApiServer& server = *owner;
    // Known keys are loaded first so the loop can check that a failing reply leaves them in place.
    server.serverPublicKeys = test::kServerKeys;
    server.createPublicKeysFromConcat();
    const auto heldEd = server.publicKeyEd;
    ServerResponse r = runSync(server.requestServerDetails());
    EXPECT_EQ(r.errorMessage(), c.message);
    // A screen that judges the outcome by isOk sees the failure, in the same words.
    EXPECT_FALSE(r.isOk("caller"));
    EXPECT_EQ(r.errorMessage(), c.message);
    EXPECT_EQ(server.serverPublicKeys, test::kServerKeys);
    ASSERT_TRUE(server.publicKeyEd && server.publicKeyX);
    EXPECT_EQ(server.publicKeyEd->bytes, heldEd->bytes);
    // No failing reply fills groups, although detailsReply-based cases carry two.
    EXPECT_TRUE(server.groups.empty());
  }
}

TEST(ApiServerRequestsTest, SignedServerDetailsVerifiedWithTheHeldKey) {
  FakeVotingServer fake;
  auto account = std::make_shared<Account>(Mode::wallet);
  account->createNewKeys();
  account->userId = "p-1";
  auto server = fake.server();
  // Signed by the server's key: accepted; the request itself is signed.
  fake.setHandler([&](const auto&) { return fake.reply(detailsReply(fake.publicKeysConcat())); });
  ServerResponse good = runSync(server->requestServerDetails(account));
  EXPECT_TRUE(good.isOk());
  EXPECT_EQ(fake.requests().back().text.rfind("Signature: '", 0), 0u);
  // From joins the account's userId with the host of the fake's server.
  EXPECT_EQ(SUtils::mapText(Value(fake.requests().back().map), "From"), "p-1@vote.test");
  // Signed by another key: refused, and the keys of the reply do not replace the held ones.
  auto other = *MyEcCrypt::createKeyPairEd();
  fake.setHandler([&](const auto&) {
    // The forged reply is built unsigned, then given a signature line from an unrelated Ed key, in
    // the same "Signature: '...'" shape the signed request uses.
    std::string text = fake.reply(detailsReply(test::kServerKeys), false);
    return "Signature: '" + MyEcCrypt::createSignatureString(text, other).value() + "'\n" + text;
  });
  ServerResponse forged = runSync(server->requestServerDetails(account));
  EXPECT_FALSE(forged.isOk());
  // The held keys are still the fake's keys from the accepted reply, not the test::kServerKeys
  // that the forged reply carries.
  EXPECT_EQ(server->serverPublicKeys, fake.publicKeysConcat());
  // An account without keys is no valid account: the request goes unsigned.
  fake.setHandler([&](const auto&) { return fake.reply(detailsReply(fake.publicKeysConcat())); });
  // This account never had createNewKeys called, so it has no keys to sign with.
  runSync(server->requestServerDetails(std::make_shared<Account>(Mode::event)));
  EXPECT_EQ(fake.requests().back().text.rfind("Signature", 0), std::string::npos);
}

TEST(ApiServerRequestsTest, GroupListFillsAndARejectionEmpties) {
  FakeVotingServer fake;
  auto owner = std::make_shared<ApiServer>("https://vote.test");  // its requests keep an owner
  ApiServer& server = *owner;
  fake.setHandler([&](const auto&) {
    Value::List groups;
    groups.emplace_back(Value::Map{{"id", Value("g1")}});
    // The non-string id drops this entry, so only g1 and g3 remain, in their reply order.
    groups.emplace_back(Value::Map{{"id", Value(5)}});  // malformed: skipped
    groups.emplace_back(Value::Map{{"id", Value("g3")}, {"name", Value("Dritte")}});
    return fake.reply(Value::Map{{"Message-Type", Value("group-list")}, {"Groups", Value(groups)}}, false);
  });
  EXPECT_TRUE(runSync(server.sGroupListRequest()).isOk());
  EXPECT_EQ(messageType(fake.requests().back()), "group-list-request");
  ASSERT_EQ(server.groups.size(), 2u);
  // g1 came without a name, so it gets "n.a.".
  EXPECT_EQ(server.groups[0]->name, "n.a.");
  EXPECT_EQ(server.getGroupById("g3"), server.groups[1]);
  // An empty id matches no group, not even a nameless one.
  EXPECT_EQ(server.getGroupById(""), nullptr);
  EXPECT_EQ(server.getGroupById("g9"), nullptr);

  fake.setHandler([&](const auto&) {
    return fake.reply(Value::Map{{"Message-Type", Value("rejection-notice")},
                                 {"Rejection-Code", Value(105)},
                                 {"Rejection-Reason", Value("Nicht berechtigt")}},
                      false);
  });
  // A rejection clears the two groups filled by the previous reply instead of keeping them.
  ServerResponse r = runSync(server.sGroupListRequest());
  EXPECT_FALSE(r.isOk());
  EXPECT_TRUE(server.groups.empty());

  fake.setHandler([&](const auto&) {
    // Groups is a string rather than a list, which also leaves the list empty.
    return fake.reply(Value::Map{{"Message-Type", Value("group-list")}, {"Groups", Value("none")}}, false);
  });
  runSync(server.sGroupListRequest());
  EXPECT_TRUE(server.groups.empty());
}

TEST(ApiServerRequestsTest, EventsByGroupCacheRule) {
  FakeVotingServer fake;
  auto owner = std::make_shared<ApiServer>("https://vote.test");  // its requests keep an owner
  ApiServer& server = *owner;
  auto group = std::make_shared<Group>();
  group->id = "g1";
  bool fail = false;
  // When fail is set, the handler returns a bare HTTP 500 with no message body.
  fake.setHandler([&](const FakeVotingServer::Request&) -> FakeVotingServer::Reply {
    if (fail) {
      HttpResult r;
      r.statusCode = 500;
      r.statusText = "Internal Server Error";
      return r;
    }
    Value::List events;
    events.emplace_back(Value::Map{{"id", Value("e1")}, {"name", Value("Versammlung")}});
    events.emplace_back(Value::Map{{"name", Value("ohne id")}});  // malformed: skipped
    events.emplace_back(Value::Map{{"id", Value("e2")}, {"name", Value("Wahl")}});
    return fake.reply(Value::Map{{"Message-Type", Value("event-list")}, {"Events", Value(events)}}, false);
  });
  using Events = std::vector<std::shared_ptr<VotingEvent>>;

  // The third argument false would permit the cache, but nothing is cached yet, so a request goes
  // out. The fourth argument true appears in the request as Include-Open-Votings.
  ServerResponse first = runSync(server.eventsByGroup(nullptr, group, false, true));  // nothing cached: fetch
  ASSERT_EQ(fake.requests().size(), 1u);
  // find returns a pointer to the Value, or null when the key is absent. So the check needs
  // presence, a bool type and true.
  const Value* open = fake.requests()[0].map.find("Include-Open-Votings");
  EXPECT_TRUE(open && open->isBool() && open->asBool());
  // Of the three events sent, the one without an id is dropped.
  ASSERT_EQ(std::any_cast<Events>(first.resultData).size(), 2u);
  EXPECT_EQ(server.getEventById(*group, "e2")->name, "Wahl");
  EXPECT_EQ(server.getEventById(*group, "e9"), nullptr);

  ServerResponse cached = runSync(server.eventsByGroup(nullptr, group, false));
  EXPECT_EQ(fake.requests().size(), 1u);  // no request
  // The cached answer is the very vector held under eventsByGroupId["g1"].
  EXPECT_EQ(std::any_cast<Events>(cached.resultData), server.eventsByGroupId["g1"]);
  EXPECT_FALSE(cached.errorMessage());

  // The rule shown by these calls: only an explicit false with a non-empty cache avoids a request.
  // Both an omitted argument and true fetch again.
  runSync(server.eventsByGroup(nullptr, group));  // force absent: fetch
  EXPECT_EQ(fake.requests().size(), 2u);
  runSync(server.eventsByGroup(nullptr, group, true));
  EXPECT_EQ(fake.requests().size(), 3u);

  fail = true;
  // The forced call fails. resultData is then an empty vector, and the cache for g1 is emptied
  // rather than left stale.
  ServerResponse failed = runSync(server.eventsByGroup(nullptr, group, true));
  EXPECT_FALSE(failed.isOk());
  EXPECT_TRUE(std::any_cast<Events>(failed.resultData).empty());
  EXPECT_TRUE(server.eventsByGroupId["g1"].empty());
  EXPECT_EQ(server.getEventById(*group, "e1"), nullptr);
  fail = false;
  // Count: the first fetch, the two forced ones and the failed one make four. An empty cache makes
  // even false fetch, which gives five.
  runSync(server.eventsByGroup(nullptr, group, false));  // an empty cache fetches again
  EXPECT_EQ(fake.requests().size(), 5u);
  EXPECT_EQ(server.eventsByGroupId["g1"].size(), 2u);

  Group unknown;
  unknown.id = "g7";
  // A group id never fetched yields nullptr rather than an error.
  EXPECT_EQ(server.getEventById(unknown, "e1"), nullptr);
}

class ServerListTest : public ::testing::Test {
 protected:
  // The variable and the asset folder are reset after each test, so later tests read the shipped
  // assets without an override.
  void TearDown() override {
    unsetenv("ZELVOR_SERVER_LIST_URL");
    AssetFiles::setFolder(test::kSourceAssets);
  }
  void writeAsset(const std::string& text) {
    // The ofstream is a temporary, destroyed at the end of this statement. The file is therefore
    // written and closed before the folder switch makes it readable.
    std::ofstream(tmp.path() / "server_list.txt") << text;
    AssetFiles::setFolder(tmp.path().string());
  }
  test::TempDir tmp;
};

TEST_F(ServerListTest, AddressFromTheAssetFile) {
  // The shipped file names a placeholder service.
  EXPECT_EQ(ServerListService::serverListServiceUrl(), "https://servers.zelvor.invalid/server-list");
  struct Case {
    const char* file;  // nullptr: no file
    std::string url;
  };
  for (const Case& c :
       std::vector<Case>{{R"({"URL": "https://list.test/servers"})", "https://list.test/servers"},
                         {R"({"Other": 1})", "https://"},
                         {R"({"URL": 5})", "https://"},
                         {R"(["https://list.test"])", "https://"},
                         {"not json {", "https://"},
                         {nullptr, "https://"}}) {
    SCOPED_TRACE(c.file ? c.file : "(missing)");
    if (c.file)
      writeAsset(c.file);
    else
      AssetFiles::setFolder((tmp.path() / "nowhere").string());
    EXPECT_EQ(ServerListService::serverListServiceUrl(), c.url);
  }
  // The environment variable supplies the address even though the loop left the asset folder
  // pointing at a missing file.
  setenv("ZELVOR_SERVER_LIST_URL", "https://127.0.0.1:4443/server-list", 1);
  EXPECT_EQ(ServerListService::serverListServiceUrl(), "https://127.0.0.1:4443/server-list");
}

TEST_F(ServerListTest, ServersFromTheReply) {
  writeAsset(R"({"URL": "https://list.test/servers"})");
  FakeVotingServer fake;
  fake.setHandler([&](const auto&) {
    Value::List list;
    list.emplace_back(Value::Map{{"name", Value("vote.example.org")},
                                 {"short_code", Value("zv1")},
                                 {"description", Value("Beispiel")},
                                 {"key_manager", Value("https://keys.example.org")}});
    // A non-string name drops the entry, so the two valid servers keep their order.
    list.emplace_back(Value::Map{{"name", Value(7)}});  // malformed: skipped
    list.emplace_back(Value::Map{{"name", Value("127.0.0.1:8443")}});
    return fake.reply(Value::Map{{"Server-List", Value(list)}}, false);
  });
  auto servers = runSync(ServerListService::createServerListFromAssetUrl());
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].url, "https://list.test/servers");
  // The list request is sent with an empty body.
  EXPECT_EQ(fake.requests()[0].text, "");
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[0]->serverUrl, "https://vote.example.org");
  EXPECT_EQ(servers[0]->shortCode, "zv1");
  EXPECT_EQ(servers[0]->description, "Beispiel");
  EXPECT_TRUE(servers[0]->registrationRequired());
  EXPECT_TRUE(servers[0]->fromServerList);
  EXPECT_EQ(servers[1]->serverUrl, "https://127.0.0.1:8443");
  EXPECT_EQ(servers[1]->shortCode, "");
  EXPECT_FALSE(servers[1]->registrationRequired());

  // A failed request, or a broken file whose default address fails, gives an empty list.
  fake.setHandler([](const auto&) {
    HttpResult r;
    r.failure = HttpFailure::InvalidRequest;
    r.statusText = "bad URL";
    return FakeVotingServer::Reply(r);
  });
  writeAsset("kaputt");
  EXPECT_TRUE(runSync(ServerListService::createServerListFromAssetUrl()).empty());
  EXPECT_EQ(fake.requests().back().url, "https://");
}

}  // namespace
}  // namespace zelvor
