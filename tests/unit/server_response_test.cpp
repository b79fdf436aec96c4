// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and judging replies, the failure message and its display form.
#include "objects/server_response.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <string>

#include "objects/error_message.h"
#include "test_support.h"

namespace zelvor {
namespace {

// The body map is filled only when a body is given, so reply(200, nullopt) has neither; a body
// that does not convert would turn the status into 999.
ServerResponse reply(std::optional<int> status, std::optional<std::string> body) {
  ServerResponse r;
  r.statusCode = status;
  r.body = body;
  if (body) r.fillBodyMap(body);
  return r;
}

TEST(ServerResponseTest, IsOkTable) {
  struct Case {
    std::string name;
    ServerResponse response;
    bool ok;
    std::optional<std::string> message;  // read form afterwards
    std::string logLine;                 // part of the warning line
  };
  // Body text without a map, a state reply() cannot build.
  ServerResponse noMap = reply(200, std::nullopt);
  noMap.body = "x";
  // A Rejection-Code that is not an integer, such as zwölf or 1.5, reads as 0, and a reason that
  // is a number or a list is shown as its text.
  const Case cases[] = {
      {"no status", reply(std::nullopt, std::nullopt), false, "[ERROR]: statusCode is Null!",
       "ServerResponse.isOk() - [ERROR]: statusCode is Null! - loc:here"},
      {"404", reply(404, std::nullopt), false, "[ERROR]: statusCode is: 404!",
       "ServerResponse.isOk() - [ERROR]: statusCode is: 404! - loc:here"},
      {"2xx other than 200", reply(201, "Message-Type: x"), false, "[ERROR]: statusCode is: 201!",
       "loc:here"},
      {"no body", reply(200, std::nullopt), false, "[ERROR]: body is Null!", "body is Null! - loc:here"},
      {"no body map", noMap, false, "[ERROR]: bodyMap is Null!", "bodyMap is Null! - loc:here"},
      {"no Message-Type", reply(200, "a: 1"), true, std::nullopt, "No Message-Type found... - loc:here"},
      {"list reply", reply(200, "- a\n- b"), true, std::nullopt, "No Message-Type found... - loc:here"},
      {"rejection", reply(200, "Message-Type: rejection-notice\nRejection-Code: 12\nRejection-Reason: x"),
       false, "[ERROR]: Server response: x (12)", "Rejection-Reason: x (12) - loc:here"},
      {"rejection with code text and reason number",
       reply(200, "Message-Type: rejection-notice\nRejection-Code: zwölf\nRejection-Reason: 42"), false,
       "[ERROR]: Server response: 42 (0)", "Rejection-Reason: 42 (0)"},
      {"rejection without code and reason", reply(200, "Message-Type: rejection-notice"), false,
       "[ERROR]: Server response:  (0)", "Rejection-Reason:  (0)"},
      {"rejection with a list as reason",
       reply(200, "Message-Type: rejection-notice\nRejection-Code: 1.5\nRejection-Reason: [a, b]"), false,
       "[ERROR]: Server response: [a, b] (0)", "Rejection-Reason: [a, b] (0)"},
      {"failure notice", reply(200, "Message-Type: failure-notice\nFailure-Description: kaputt"), false,
       "[ERROR]: ServerResponse: Failure-Description: kaputt",
       "ServerResponse: .isOk() - Message-Type: 'failure-notice' found! - Description: kaputt - loc:here"},
      {"any other type", reply(200, "Message-Type: event-list"), true, std::nullopt, ""},
      {"type that is no text", reply(200, "Message-Type: 5"), true, std::nullopt, ""},
  };
  // Each case is copied because isOk changes the response, its id for one, and the array is const.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    EXPECT_EQ(c.response.isOk("here"), c.ok);
    EXPECT_EQ(c.response.errorMessage(), c.message);
    if (!c.logLine.empty()) {
      EXPECT_TRUE(log.contains(c.logLine)) << log.all();
    }
    // Passing cases without a log line must log no warning; the cases without Message-Type pass
    // yet still warn.
    if (c.ok && c.logLine.empty()) {
      EXPECT_EQ(log.all().find("[WARNING]"), std::string::npos) << log.all();
    }
  }
}

// isOk fills the rejection code and reason; ErrorMessage shows the reason followed by the code, as
// "x (Code: 12)".
TEST(ServerResponseTest, RejectionFillsCodeReasonAndDisplayText) {
  ServerResponse r = reply(200, "Message-Type: rejection-notice\nRejection-Code: 12\nRejection-Reason: x");
  EXPECT_FALSE(r.isOk());
  EXPECT_EQ(r.serverRejectionCode, 12);
  EXPECT_EQ(r.serverRejectionReason, "x");
  const ErrorMessage e(r);
  EXPECT_EQ(e.code, 12);
  EXPECT_EQ(e.reason, "x");
  EXPECT_EQ(e.displayText, "x (Code: 12)");
  EXPECT_EQ(e.body, *r.body);
}

TEST(ServerResponseTest, DisplayForms) {
  struct Case {
    std::string name;
    ServerResponse response;
    std::string displayText;
    int64_t code;
    std::string reason;
    std::string body;
  };
  ServerResponse plain;
  plain.setErrorMessage("Can not create Public Keys");
  ServerResponse http404 = reply(404, std::nullopt);
  http404.body = "weg";
  http404.setErrorMessage("Not Found : weg");
  ServerResponse reasonOnly = reply(200, "Message-Type: rejection-notice\nRejection-Reason: nein");
  // isOk is called for its effect: it records the rejection that ErrorMessage reads.
  reasonOnly.isOk();
  ServerResponse codeOnly = reply(200, "Message-Type: rejection-notice\nRejection-Code: 7");
  codeOnly.isOk();
  // With code 0 the display is the reason alone; with code 7 and no reason, the reason falls back
  // to the error message and " (Code: 7)" is appended; without a body, body is empty.
  const Case cases[] = {
      {"no failure", reply(200, "a: 1"), "", 0, "", "a: 1"},
      {"plain failure", plain, "[ERROR]: Can not create Public Keys", 0,
       "[ERROR]: Can not create Public Keys", ""},
      {"HTTP failure", http404, "[ERROR]: Not Found : weg", 0, "[ERROR]: Not Found : weg", "weg"},
      {"rejection without code", reasonOnly, "nein", 0, "nein", *reasonOnly.body},
      {"rejection without reason", codeOnly, "[ERROR]: Server response:  (7) (Code: 7)", 7,
       "[ERROR]: Server response:  (7)", *codeOnly.body},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ErrorMessage e(c.response);
    EXPECT_EQ(e.displayText, c.displayText);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.reason, c.reason);
    EXPECT_EQ(e.body, c.body);
  }
}

TEST(ServerResponseTest, FillBodyMapCases) {
  const std::string prefix = "[ERROR]: Could not convert server's YAML message:\n ";
  struct Case {
    std::string name;
    std::optional<std::string> text;
    std::optional<Value::Map> map;
    std::string messageStart;  // when the conversion fails
  };
  // A list reply is wrapped under the key list; scalars, numbers and empty text are not
  // convertible, and for broken YAML, map keys and duplicate keys only the prefix is checked.
  const Case cases[] = {
      {"map", "Message-Type: x\nN: 1\nPublic-Key: abc",
       Value::Map{{"Message-Type", "x"}, {"N", 1}, {"Public-Key", "abc"}}, ""},
      {"list", "- a\n- 2", Value::Map{{"list", Value::List{"a", 2}}}, ""},
      {"scalar", "just a text", std::nullopt, prefix + ServerResponse::kNotConvertible},
      {"number", "12", std::nullopt, prefix + ServerResponse::kNotConvertible},
      {"empty", "", std::nullopt, prefix + ServerResponse::kNotConvertible},
      {"not YAML", "a: [1, 2\nb: {", std::nullopt, prefix},
      {"map as key", "? [a, b]\n: 1", std::nullopt, prefix},
      {"duplicate key", "a: 1\na: 2", std::nullopt, prefix},
      {"Public-Key not a text", "Public-Key: 12", std::nullopt, prefix + "Public-Key is not a text"},
      {"Public-Key a map", "Public-Key:\n  a: b", std::nullopt, prefix + "Public-Key is not a text"},
      {"absent text", std::nullopt, std::nullopt, prefix + "no reply text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerResponse r;
    r.statusCode = 200;
    // A stale map, so each case shows the old map replaced on success or cleared on failure.
    r.bodyMap = Value::Map{{"old", 1}};
    // Success keeps this id; failure renews it and sets status 999.
    const std::string idBefore = r.responseId;
    auto result = r.fillBodyMap(c.text);
    EXPECT_EQ(result, c.map);
    EXPECT_EQ(r.bodyMap, c.map);
    if (c.map) {
      EXPECT_EQ(r.statusCode, 200);
      EXPECT_FALSE(r.errorMessage());
      EXPECT_EQ(r.responseId, idBefore);
    } else {
      EXPECT_EQ(r.statusCode, 999);
      ASSERT_TRUE(r.errorMessage());
      // rfind at position 0 returning 0 is a starts-with check.
      EXPECT_EQ(r.errorMessage()->rfind(c.messageStart, 0), 0u) << *r.errorMessage();
      EXPECT_NE(r.responseId, idBefore);
    }
  }
}

TEST(ServerResponseTest, ErrorMessageWritesRenewTheIdAndSetStatus400) {
  ServerResponse r;
  // A new response has a 36-character id, no message and no status.
  EXPECT_EQ(r.responseId.size(), 36u);
  EXPECT_FALSE(r.errorMessage());
  EXPECT_FALSE(r.statusCode);
  std::string id = r.responseId;
  r.setErrorMessage("eins");
  EXPECT_NE(r.responseId, id);
  // setErrorMessage sets 400 only when there is no status yet; the 404 below is kept.
  EXPECT_EQ(r.statusCode, 400);
  EXPECT_EQ(r.errorMessage(), "[ERROR]: eins");

  ServerResponse withStatus;
  withStatus.statusCode = 404;
  withStatus.setErrorMessage("zwei");
  EXPECT_EQ(withStatus.statusCode, 404);

  // Every isOk that fails renews the id, so the message bar shows the failure again.
  id = r.responseId;
  EXPECT_FALSE(r.isOk());
  EXPECT_NE(r.responseId, id);
  // The failed isOk replaces the caller's message with the status check's message, since status
  // 400 fails that check first.
  EXPECT_EQ(r.errorMessage(), "[ERROR]: statusCode is: 400!");
  id = r.responseId;
  r.setErrorMessage(std::nullopt);
  EXPECT_NE(r.responseId, id);
  EXPECT_FALSE(r.errorMessage());
}

TEST(ServerResponseTest, FailedSignatureOverridesAGoodReply) {
  ServerResponse good = reply(200, "Message-Type: event-list");
  // The signature failure sticks: the second isOk fails the same way.
  good.setSignatureFailed();
  EXPECT_FALSE(good.isOk("x"));
  EXPECT_EQ(good.errorMessage(), std::string("[ERROR]: ") + ServerResponse::kSignatureInvalid);
  EXPECT_FALSE(good.isOk("again"));

  // A rejection still shows the server's words.
  ServerResponse rejected =
      reply(200, "Message-Type: rejection-notice\nRejection-Code: 3\nRejection-Reason: no");
  rejected.setSignatureFailed();
  EXPECT_FALSE(rejected.isOk());
  // A rejection's message wins over the signature failure.
  EXPECT_EQ(rejected.errorMessage(), "[ERROR]: Server response: no (3)");
}

// A caller that finds a judged reply unusable records its failure: later judgements say no and
// keep the caller's words; the reply's own failures still come first.
TEST(ServerResponseTest, ACallersFailureAfterTheJudgementSticks) {
  ServerResponse r = reply(200, "Message-Type: server-details\nServer-Data: {}");
  ASSERT_TRUE(r.isOk("first"));
  EXPECT_FALSE(r.callerFailed());
  // After a passing judgement the caller's failure is recorded as such, and the status stays 200.
  r.setErrorMessage("Missing PublicKey");
  EXPECT_TRUE(r.callerFailed());
  EXPECT_EQ(r.statusCode, 200);
  test::LogCapture log;
  std::string id = r.responseId;
  // A later isOk fails with the caller's words, logs them with its location and renews the id.
  EXPECT_FALSE(r.isOk("later"));
  EXPECT_EQ(r.errorMessage(), "[ERROR]: Missing PublicKey");
  EXPECT_NE(r.responseId, id);
  EXPECT_TRUE(log.contains("ServerResponse.isOk() - [ERROR]: Missing PublicKey - loc:later"));
  EXPECT_FALSE(r.isOk("again"));
  EXPECT_EQ(r.errorMessage(), "[ERROR]: Missing PublicKey");
  const ErrorMessage shown(r);
  EXPECT_EQ(shown.displayText, "[ERROR]: Missing PublicKey");

  // Withdrawn: the reply is judged on its own again.
  r.setErrorMessage(std::nullopt);
  EXPECT_FALSE(r.callerFailed());
  // Clearing the message withdraws the failure, so the good reply passes again.
  EXPECT_TRUE(r.isOk());
  EXPECT_FALSE(r.errorMessage());

  // The reply's own failures keep their place in the order of the checks.
  ServerResponse http = reply(404, std::nullopt);
  http.setErrorMessage("Not Found : weg");
  // The 404 check comes before the caller's failure.
  EXPECT_FALSE(http.isOk());
  EXPECT_EQ(http.errorMessage(), "[ERROR]: statusCode is: 404!");
  ServerResponse local;  // a failure recorded before any request: status 400
  local.setErrorMessage("eventsByGroup: no group");
  // setErrorMessage without a status set 400, which the status check reports first.
  EXPECT_FALSE(local.isOk());
  EXPECT_EQ(local.errorMessage(), "[ERROR]: statusCode is: 400!");
  ServerResponse rejected =
      reply(200, "Message-Type: rejection-notice\nRejection-Code: 3\nRejection-Reason: no");
  rejected.setErrorMessage("later words");
  EXPECT_FALSE(rejected.isOk());
  // The rejection check also comes before the caller's words.
  EXPECT_EQ(rejected.errorMessage(), "[ERROR]: Server response: no (3)");
  // A good reply nobody complained about still passes.
  ServerResponse good = reply(200, "Message-Type: event-list");
  EXPECT_TRUE(good.isOk());
  // A second isOk on a good reply passes too.
  EXPECT_TRUE(good.isOk());
  EXPECT_FALSE(good.errorMessage());
}

}  // namespace
}  // namespace zelvor

namespace zelvor {
namespace {

// Reply ids are random version-4 UUIDs in lower-case hex: no two replies share one.
TEST(ServerResponseTest, ResponseIdsAreDistinctVersion4Uuids) {
  // Version digit 4 starts the third group, and 8, 9, a or b starts the fourth.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    ServerResponse r;
    EXPECT_TRUE(std::regex_match(r.responseId, uuid)) << r.responseId;
    seen.insert(r.responseId);
  }
  // A set of 64 means no two of the 64 ids were equal.
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace zelvor
