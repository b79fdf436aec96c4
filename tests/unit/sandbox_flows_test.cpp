// SPDX-License-Identifier: GPL-3.0-or-later
// Whole client flows of the core against a live sandbox server (TLS verified through the
// sandbox's CA): server details and verified signed replies, groups and events, redeeming a
// lot code into an event account, the voting list, a ballot of every voting type, a ballot
// replacing an earlier one, the counted result of a closed voting, the key check, the refusals
// a real server sends, and a restart in between that loses nothing; identity verification
// through the key service (the browser's part as plain HTTP requests), a deposited lot code
// fetched and redeemed, another device re-registering the participant, a reply whose
// signature does not verify, and malformed or forged requests; the server list's second server
// (no key service) and a manual registration there with an issued id and verification code. Under CTest the
// tests share the one sandbox the fixture started (ZELVOR_SANDBOX_INFO); run by hand, the suite starts its
// own. Flows that restart the sandbox or change what others read have a sandbox of their own.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>

#include "async/async.h"
#include "controller/http_controller.h"
#include "message_type/ballot.h"
#include "message_type/event_list_request.h"
#include "message_type/lot_code_request.h"
#include "message_type/participant_details_request.h"
#include "objects/error_message.h"
#include "objects/group.h"
#include "objects/lot_code_from_deposit.h"
#include "objects/server_list_service.h"
#include "objects/voting_comment.h"
#include "objects/voting_event.h"
#include "objects/voting_type.h"
#include "objects/wallet.h"
#include "platform/http_client.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::SandboxProcess;
using Events = std::vector<std::shared_ptr<VotingEvent>>;

class SandboxFlowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startSandbox(SandboxProcess::Use::SharedIfRunning); }
  static void startSandbox(SandboxProcess::Use use) {
    sb = new SandboxProcess(use);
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
    CredentialResponse r = runSync(wallet->requestCredentialsFromLot(event, codes[0], server, nullptr));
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

  // --- The key service as a browser and the key manager screen see it: plain HTTP. ---
  struct KeyData {
    std::string participantId;
    std::string status;      // participant_status before the credential was issued
    std::string credential;  // a secret: never printed by an assertion
  };

  static HttpResult browse(const std::string& url) { return runSync(HttpClient::create()->get(url, {})); }

  // A status record (a JSON object); its text is not printed, it may hold a credential.
  static nlohmann::json statusRecord(const std::string& url) {
    HttpResult r = browse(url);
    EXPECT_EQ(r.statusCode, std::optional<int>(200)) << url;
    auto record = nlohmann::json::parse(r.body.value_or(""), nullptr, false);
    EXPECT_TRUE(record.is_object()) << "status record of " << url << " is no JSON object";
    return record.is_object() ? record : nlohmann::json::object();
  }

  static HttpResult logIn(const std::string& session, const std::string& user, const std::string& password) {
    return runSync(HttpClient::create()->post(
        sb->url() + "/keys/login", "session=" + session + "&username=" + user + "&password=" + password,
        {{"Content-Type", "application/x-www-form-urlencoded"}}));
  }

  static std::string sessionOf(const std::string& url) {
    auto p = url.find("session=");
    if (p == std::string::npos) return "";
    auto value = url.substr(p + 8);
    return value.substr(0, value.find('&'));
  }

  // The demo login's password: demo-info sets a new one and prints it.
  static std::string demoPassword() {
    auto out = sb->admin({"demo-info"});
    std::smatch m;
    if (!out || !std::regex_search(*out, m, std::regex("Passwort \"([A-Za-z0-9]+)\""))) return "";
    return m[1];
  }

  // Identity verification as the key manager screen runs it: the status record sends the
  // browser to the login page; after the login the status address names the participant;
  // register (unregistered) or renewal (already registered) issues the credential, which the
  // next poll of the status address brings as well.
  static KeyData verifyIdentity(const ApiServer& api, const std::string& password) {
    KeyData data;
    nlohmann::json start = statusRecord(api.keyManagerUrl);
    const std::string redirect = start.value("redirect", "");
    const std::string urlStatus = start.value("url_status", "");
    EXPECT_FALSE(start.contains("profile"));
    EXPECT_EQ(HttpController::hostOf(redirect), HttpController::hostOf(api.keyManagerUrl));
    const std::string session = sessionOf(redirect);
    EXPECT_FALSE(session.empty());
    EXPECT_EQ(sessionOf(urlStatus), session);  // the polling and the browser window meet

    HttpResult page = browse(redirect);
    EXPECT_EQ(page.statusCode, std::optional<int>(200));
    EXPECT_NE(page.body.value_or("").find("Anmeldung beim Schlüsseldienst"), std::string::npos);
    EXPECT_NE(page.body.value_or("").find("name=\"password\""), std::string::npos);
    // A wrong password is refused and leaves the session without a participant.
    HttpResult wrong = logIn(session, "demo", "falsches-passwort");
    EXPECT_EQ(wrong.statusCode, std::optional<int>(401));
    EXPECT_NE(wrong.body.value_or("").find("Benutzername oder Passwort ist falsch."), std::string::npos);
    EXPECT_FALSE(statusRecord(urlStatus).contains("profile"));
    // The login ends on the done page (the 303 is followed).
    HttpResult done = logIn(session, "demo", password);
    EXPECT_EQ(done.statusCode, std::optional<int>(200));
    EXPECT_NE(done.body.value_or("").find("Anmeldung erfolgreich"), std::string::npos);

    nlohmann::json known = statusRecord(urlStatus);
    EXPECT_TRUE(known.contains("profile") && known["profile"].is_object());
    EXPECT_FALSE(known.contains("credential"));
    data.participantId = known.value("participant_id", "");
    data.status = known.value("participant_status", "");
    const std::string next = known.value(data.status == "unregistered" ? "url_register" : "url_renewal", "");
    EXPECT_EQ(sessionOf(next), session);
    nlohmann::json issued = statusRecord(next);
    EXPECT_EQ(issued.value("participant_status", ""), "complete");
    data.credential = issued.value("credential", "");
    EXPECT_FALSE(data.credential.empty());
    EXPECT_TRUE(statusRecord(urlStatus).value("credential", "") == data.credential);
    return data;
  }

  // Registers the profile's own account with the key service's participant and credential.
  static ServerResponse registerOwnAccount(Account& own, const KeyData& data,
                                           std::shared_ptr<ApiServer> api) {
    own.userId = data.participantId;
    own.credential = SecureBytes(std::string_view(data.credential));
    return runSync(own.submitIdToServer(std::move(api)));
  }

  static std::optional<bool> keyCheck(Account& account, std::shared_ptr<ApiServer> api) {
    return runSync(account.checkUsersPubKeyOnServer(std::move(api))).matches;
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

// Flows that change what other tests could read or that cannot run twice on the same data:
// restarting the sandbox, closing a voting and counting its ballots; a new demo password and
// the one deposited lot code used up. Each runs on a sandbox of its own.
class SandboxFlowsOwnSandboxTest : public SandboxFlowsTest {
 protected:
  static void SetUpTestSuite() { startSandbox(SandboxProcess::Use::Own); }
};

TEST_F(SandboxFlowsOwnSandboxTest, RedeemVoteEveryTypeReplaceCloseAndRead) {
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
    // The comments the voting's rules ask for, written as a participant would into the open box.
    for (auto& option : voting->options) {
      if (!option.comment || !voting->commentRules) continue;
      const bool wanted =
          option.comment->requested || VotingComment::commentRequiredForOption(*voting->commentRules, option);
      if (!wanted || !option.vote) continue;
      option.comment->open = true;
      option.comment->text = "Begründung";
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
  // A comment the rules require, left empty (the client sends it so): refused with a reason.
  auto kassenpruefung = find(*event, "mv25-kassenpruefung");
  ASSERT_TRUE(kassenpruefung);
  ASSERT_TRUE(kassenpruefung->commentRules);
  kassenpruefung->setVoteSingle(kassenpruefung->options[0]);
  ASSERT_TRUE(kassenpruefung->options[0].comment);
  kassenpruefung->options[0].comment->open = true;
  kassenpruefung->options[0].comment->text = "  ";
  EXPECT_EQ(shown(send(*account, *event, *kassenpruefung)),
            "Zur Option „Sabine Krämer“ fehlt der verlangte Kommentar. (Code: 306)");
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
  CredentialResponse again = runSync(wallet->requestCredentialsFromLot(event, lastCode, server, nullptr));
  EXPECT_FALSE(again.lotOk);
  EXPECT_NE(shown(again.lotResponse).find("(Code: 203)"), std::string::npos) << shown(again.lotResponse);
  CredentialResponse unknown =
      runSync(wallet->requestCredentialsFromLot(event, "XXXX-XXXX-XXXX", server, nullptr));
  EXPECT_FALSE(unknown.lotOk);
  EXPECT_NE(shown(unknown.lotResponse).find("(Code: 20"), std::string::npos) << shown(unknown.lotResponse);
}

TEST_F(SandboxFlowsOwnSandboxTest, IdentityVerificationDepositedLotCodeAndReRegistration) {
  ASSERT_EQ(server->keyManagerUrl, sb->keyManagerUrl());
  ASSERT_TRUE(server->registrationRequired());
  const std::string password = demoPassword();
  ASSERT_FALSE(password.empty()) << "demo-info printed no password";

  // The profile's own account becomes the demo participant through the key service.
  KeyData first = verifyIdentity(*server, password);
  ASSERT_FALSE(first.participantId.empty());
  ASSERT_FALSE(first.credential.empty());
  EXPECT_EQ(first.status, "unregistered");
  auto own = wallet->wallet;
  ServerResponse registered = registerOwnAccount(*own, first, server);
  ASSERT_TRUE(registered.isOk()) << ErrorMessage(registered).displayText;
  EXPECT_EQ(keyCheck(*own, server), std::optional<bool>(true));

  // The event list tells the participant that a lot code waits in the Urabstimmung.
  auto wg = server->getGroupById("wg-lindenpark");
  ASSERT_TRUE(wg);
  ASSERT_TRUE(runSync(server->eventsByGroup(own, wg, true)).isOk());
  auto ua = server->getEventById(*wg, "urabstimmung-2025");
  ASSERT_TRUE(ua);
  EXPECT_TRUE(ua->lotCodeDeposited);

  // The deposited code is fetched by the own account, decrypted and redeemed.
  HttpController http;
  ServerResponse depositReply =
      runSync(http.serverRequestSigned(*own, lotCodeRequest(ua->id), *server, "lotCodeRequest"));
  ASSERT_TRUE(depositReply.isOk()) << ErrorMessage(depositReply).displayText;
  auto deposit = runSync(LotCodeFromDeposit::fromMap(*depositReply.bodyMap, ua, server, own));
  ASSERT_TRUE(deposit);
  EXPECT_EQ(deposit->eventId, ua->id);
  ASSERT_TRUE(deposit->lotCode) << "the deposited code did not decrypt";
  EXPECT_TRUE(std::regex_match(*deposit->lotCode, std::regex("[0-9]{4}-[0-9]{4}-[0-9]{4}")));
  EXPECT_FALSE(runSync(deposit->wrongCodeAlreadySaved()));
  CredentialResponse redeemed =
      runSync(wallet->requestCredentialsFromLot(ua, *deposit->lotCode, server, nullptr));
  ASSERT_TRUE(redeemed.lotOk) << ErrorMessage(redeemed.lotResponse).displayText;
  ASSERT_TRUE(redeemed.submissionOk) << ErrorMessage(redeemed.submissionResponse).displayText;
  auto account = redeemed.account;
  ASSERT_TRUE(account);
  EXPECT_EQ(account->eventId, std::optional<std::string>("urabstimmung-2025"));
  EXPECT_EQ(keyCheck(*account, server), std::optional<bool>(true));
  // A usable event account: it votes in the Urabstimmung.
  ASSERT_TRUE(runSync(ua->sVotingListRequest(server, account)).isOk());
  auto variante = find(*ua, "ua25-variante");
  ASSERT_TRUE(variante);
  ASSERT_FALSE(variante->options.empty());
  variante->setVoteSingle(variante->options[1]);
  ServerResponse vote = send(*account, *ua, *variante);
  EXPECT_TRUE(vote.isOk()) << ErrorMessage(vote).displayText;
  // The deposit is used up: the event list no longer names it.
  ASSERT_TRUE(runSync(server->eventsByGroup(own, wg, true)).isOk());
  ua = server->getEventById(*wg, "urabstimmung-2025");
  ASSERT_TRUE(ua);
  EXPECT_FALSE(ua->lotCodeDeposited);

  // Another device (a second profile) verifies the same login and renews the credential.
  auto other = test::newProfile("Bernd", test::units("pass-word-2"));
  auto otherServer = std::make_shared<ApiServer>(sb->url());
  ASSERT_TRUE(runSync(otherServer->requestServerDetails()).isOk());
  KeyData second = verifyIdentity(*otherServer, password);
  EXPECT_EQ(second.participantId, first.participantId);
  EXPECT_EQ(second.status, "complete");
  EXPECT_TRUE(second.credential != first.credential) << "renewal handed out the old credential";
  ServerResponse reRegistered = registerOwnAccount(*other->wallet, second, otherServer);
  ASSERT_TRUE(reRegistered.isOk()) << ErrorMessage(reRegistered).displayText;
  // The key check now says true for the new device and false for the first.
  EXPECT_EQ(keyCheck(*other->wallet, otherServer), std::optional<bool>(true));
  KeyCheckResult stale = runSync(own->checkUsersPubKeyOnServer(server));
  EXPECT_EQ(stale.matches, std::optional<bool>(false));
  EXPECT_TRUE(stale.response.isOk());
  // The first device's old credential no longer matches: its key submission is refused.
  own->credential = SecureBytes(std::string_view(first.credential));
  ServerResponse refused = runSync(own->submitIdToServer(server));
  EXPECT_FALSE(refused.isOk());
  EXPECT_EQ(ErrorMessage(refused).displayText,
            "Die Zugangsdaten passen nicht zu diesem Teilnehmer. (Code: 204)");
  // Nor may the first device fetch the deposit any more.
  ServerResponse notRegistered =
      runSync(http.serverRequestSigned(*own, lotCodeRequest("urabstimmung-2025"), *server, "lotCodeRequest"));
  EXPECT_NE(ErrorMessage(notRegistered).displayText.find("(Code: 103)"), std::string::npos)
      << ErrorMessage(notRegistered).displayText;

  // The new device gets the deposit, encrypted for the first device's keys: it does not
  // decrypt and is remembered once as a wrong code.
  auto uaOther = std::make_shared<VotingEvent>("urabstimmung-2025");
  ServerResponse otherDeposit = runSync(
      http.serverRequestSigned(*other->wallet, lotCodeRequest(uaOther->id), *otherServer, "lotCodeRequest"));
  ASSERT_TRUE(otherDeposit.isOk()) << ErrorMessage(otherDeposit).displayText;
  auto unreadable =
      runSync(LotCodeFromDeposit::fromMap(*otherDeposit.bodyMap, uaOther, otherServer, other->wallet));
  ASSERT_TRUE(unreadable);
  EXPECT_FALSE(unreadable->lotCode);
  EXPECT_FALSE(runSync(unreadable->wrongCodeAlreadySaved()));
  runSync(unreadable->setAsWrong(other, nullptr));
  EXPECT_TRUE(runSync(unreadable->wrongCodeAlreadySaved()));
  runSync(unreadable->setAsWrong(other, nullptr));
  EXPECT_EQ(otherServer->accounts->size(), 1u);
}

TEST_F(SandboxFlowsTest, SecondListedServerWithoutKeyServiceTakesAManualRegistration) {
  setenv("ZELVOR_SERVER_LIST_URL", sb->serverListUrl().c_str(), 1);
  auto servers = runSync(ServerListService::createServerListFromAssetUrl());
  unsetenv("ZELVOR_SERVER_LIST_URL");
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[0]->serverUrl, sb->url());
  EXPECT_TRUE(servers[0]->registrationRequired());
  auto second = servers[1];
  EXPECT_EQ(second->serverUrl, sb->url() + "/ohne-pruefung");
  EXPECT_EQ(second->shortCode, "ohne-pruefung");
  EXPECT_FALSE(second->registrationRequired());
  // The same host name in the client: the description tells them apart.
  EXPECT_EQ(second->name(), servers[0]->name());
  EXPECT_NE(second->description, servers[0]->description);

  ServerResponse details = runSync(second->requestServerDetails());
  ASSERT_TRUE(details.isOk()) << ErrorMessage(details).displayText;
  EXPECT_TRUE(second->keyManagerUrl.empty());
  EXPECT_NE(second->serverPublicKeys, server->serverPublicKeys);
  EXPECT_TRUE(second->getGroupById("kgv-sonnenhang"));

  // The operator issues a participant id and verification code; the profile's own account
  // registers its keys with them, as the manual registration screen does.
  auto issued = sb->admin({"issue-participant", "--server", "ohne-pruefung"});
  ASSERT_TRUE(issued);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(*issued, m, std::regex("Teilnehmerkennung: (\\S+)\nVerifizierungscode: (\\S+)")));
  const std::string participantId = m[1];
  const std::string code = m[2];
  auto own = wallet->wallet;
  own->userId = participantId;
  own->credential = SecureBytes(std::string_view(code + "X"));
  ServerResponse wrong = runSync(own->submitIdToServer(second));
  EXPECT_FALSE(wrong.isOk());
  EXPECT_FALSE(wrong.signatureFailed());  // a refusal signed with the second server's key
  EXPECT_EQ(ErrorMessage(wrong).displayText,
            "Die Zugangsdaten passen nicht zu diesem Teilnehmer. (Code: 204)");
  own->credential = SecureBytes(std::string_view(code));
  ServerResponse registered = runSync(own->submitIdToServer(second));
  ASSERT_TRUE(registered.isOk()) << ErrorMessage(registered).displayText;
  EXPECT_EQ(keyCheck(*own, second), std::optional<bool>(true));
  // The main server does not know the participant.
  EXPECT_NE(keyCheck(*own, server), std::optional<bool>(true));
}

TEST_F(SandboxFlowsTest, ReplySignedWithAnotherKeyIsNotTrusted) {
  auto event = std::make_shared<VotingEvent>("mv-2025");
  auto account = redeem(event);
  ASSERT_TRUE(account);
  ASSERT_EQ(keyCheck(*account, server), std::optional<bool>(true));

  // The server's held Ed25519 key swapped for another: the same signed request's reply no
  // longer verifies, and the client says so instead of using it.
  Account stranger(Mode::event);
  ASSERT_TRUE(stranger.createNewKeys());
  const auto serverKey = server->publicKeyEd;
  server->publicKeyEd = stranger.publicKeyEd();
  KeyCheckResult forged = runSync(account->checkUsersPubKeyOnServer(server));
  server->publicKeyEd = serverKey;
  EXPECT_FALSE(forged.matches);
  EXPECT_TRUE(forged.response.signatureFailed());
  EXPECT_FALSE(forged.response.isOk());
  EXPECT_EQ(ErrorMessage(forged.response).displayText,
            std::string("[ERROR]: ") + ServerResponse::kSignatureInvalid);
  // With the right key the same request verifies again.
  EXPECT_EQ(keyCheck(*account, server), std::optional<bool>(true));
}

// A lot code of the event's pattern whose check digits are right (and that was never issued).
std::string wellFormedLotCode(const std::string& pattern, int crcLength) {
  std::mt19937 random(7);
  for (int attempt = 0; attempt < 100000; ++attempt) {
    std::string code = pattern;
    for (char& c : code)
      if (c == '0') c = static_cast<char>('0' + random() % 10);
    const std::string decimal = std::to_string(
        crc32(0, reinterpret_cast<const Bytef*>(code.data()), static_cast<uInt>(code.size() - 1)));
    if (decimal.size() >= static_cast<size_t>(crcLength) &&
        code.substr(code.size() - crcLength) == decimal.substr(decimal.size() - crcLength))
      return code;
  }
  return "";
}

TEST_F(SandboxFlowsTest, MalformedForgedAndUnknownRequestsAreRefused) {
  HttpController http;
  // A malformed request gets a failure notice, shown as "[ERROR]: ...".
  struct Raw {
    const char* text;
    const char* shown;
  };
  const std::string failure = "[ERROR]: ServerResponse: Failure-Description: ";
  for (const Raw& c : {
           Raw{"Message-Type: [ballot\nEvent-Id: mv-2025\n", "Die Nachricht ist kein gültiges YAML"},
           Raw{"Guten Tag, lieber Server!", "Die Nachricht ist keine YAML-Map."},
           Raw{"- Message-Type: ballot\n", "Die Nachricht ist keine YAML-Map."},
           Raw{"Event-Id: mv-2025\n", "Pflichtfeld fehlt: Message-Type"},
           Raw{"Message-Type: wahlzettel\n", "Unbekannter Nachrichtentyp: wahlzettel"},
           Raw{"Message-Type: voting-list-request\n", "Pflichtfeld fehlt: Event-Id"},
           Raw{"Message-Type: event-list-request\nGroup-Id: ''\n", "Pflichtfeld fehlt: Group-Id"},
           Raw{"Signature: 'AAAA'", "Die Nachricht besteht nur aus einer Signaturzeile."},
       }) {
    SCOPED_TRACE(c.text);
    ServerResponse r = runSync(http.sendToServer(sb->url(), c.text, "raw"));
    EXPECT_EQ(r.statusCode, std::optional<int>(200));
    EXPECT_FALSE(r.isOk());
    const std::string shown = ErrorMessage(r).displayText;
    EXPECT_EQ(shown.rfind(failure + c.shown, 0), 0u) << shown;
  }

  // Forged signed requests: changed after signing, a key that is no key, another recipient.
  auto own = wallet->wallet;
  own->userId = "noch-unbekannt";
  Value::Map request = eventListRequest("tsv-birkenau", false);
  request.set("To", HttpController::hostOf(sb->url()));
  auto text = runSync(http.createServerRequest(*server, *own, request));
  ASSERT_TRUE(text);
  EXPECT_TRUE(runSync(http.sendToServer(sb->url(), *text, "signed")).isOk());
  auto replaced = [](std::string t, const std::string& from, const std::string& to) {
    auto p = t.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    return p == std::string::npos ? t : t.replace(p, from.size(), to);
  };
  RequestServer elsewhere{"https://abstimmung.example.org", server->publicKeyEd};
  auto addressedElsewhere = runSync(http.createServerRequest(elsewhere, HttpController::senderOf(*own), [&] {
    Value::Map m = eventListRequest("tsv-birkenau", false);
    m.set("To", "abstimmung.example.org");
    return m;
  }()));
  ASSERT_TRUE(addressedElsewhere);
  struct Forged {
    const char* name;
    std::string text;
    const char* shown;
  };
  for (const Forged& c : {
           Forged{"changed after signing", replaced(*text, "tsv-birkenau", "wg-lindenpark"),
                  "Die Signatur der Nachricht ist ungültig. (Code: 102)"},
           Forged{
               "public key of the wrong length", replaced(*text, *own->publicKeysConcat(), "AAAA"),
               "Die signierte Nachricht trägt keinen gültigen Public-Key (64 Bytes in Base64). (Code: 102)"},
           Forged{"addressed to another server", *addressedElsewhere,
                  "Die Nachricht ist an einen anderen Server adressiert. (Code: 104)"},
       }) {
    SCOPED_TRACE(c.name);
    ServerResponse r = runSync(http.sendToServer(sb->url(), c.text, "forged"));
    EXPECT_FALSE(r.isOk());
    EXPECT_EQ(ErrorMessage(r).displayText, c.shown);
  }

  // Lot codes: one that breaks the check-digit rule, one that is well formed but was never
  // issued.
  auto ua = std::make_shared<VotingEvent>("urabstimmung-2025");
  std::string unknownCode = wellFormedLotCode("0000-0000-0000", 2);
  ASSERT_FALSE(unknownCode.empty());
  std::string malformedCode = unknownCode;
  malformedCode.back() = malformedCode.back() == '9' ? '0' : static_cast<char>(malformedCode.back() + 1);
  struct Lot {
    std::string code;
    const char* shown;
  };
  for (const Lot& c : {
           Lot{malformedCode, "Der Teilnahmecode ist fehlerhaft. Bitte prüfe Deine Eingabe. (Code: 201)"},
           Lot{unknownCode, "Dieser Teilnahmecode ist für diese Veranstaltung nicht bekannt. (Code: 202)"},
       }) {
    CredentialResponse r = runSync(wallet->requestCredentialsFromLot(ua, c.code, server, nullptr));
    EXPECT_FALSE(r.lotOk);
    EXPECT_FALSE(r.account);
    EXPECT_EQ(ErrorMessage(r.lotResponse).displayText, c.shown);
  }
}

}  // namespace
}  // namespace zelvor
