// SPDX-License-Identifier: GPL-3.0-or-later
// The signed envelope, posting rules and reply verification of HttpController, with a fake
// HTTP client (the real transport is tested in tests/transport).
#include "controller/http_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/async.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/error_message.h"
#include "test_support.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"

namespace zelvor {
namespace {

// Records every call in order and answers each one with a copy of whatever `next` holds at that
// moment. Tests set `next` before the call and may reuse one instance, so `calls` keeps growing
// and later checks index into it by position or use `back()`.
class FakeHttpClient : public HttpClient {
 public:
  struct Call {
    std::string method;
    std::string url;
    std::string body;
    HttpHeaders headers;
  };
  HttpResult next;
  std::vector<Call> calls;

  // Copies the URL, body and headers into the record before returning `next`, so a test can later
  // compare the exact posted text and header list byte for byte.
  Task<HttpResult> post(std::string url, std::string body, HttpHeaders headers) override {
    calls.push_back({"POST", url, body, headers});
    co_return next;
  }
  Task<HttpResult> get(std::string url, HttpHeaders headers) override {
    // A GET is recorded with an empty body, so every record has all four fields filled in.
    calls.push_back({"GET", url, "", headers});
    co_return next;
  }
};

// Builds a successful reply with status 200 and text "OK"; `failure` keeps its default, so only
// the body varies between tests.
HttpResult ok(std::string body) {
  HttpResult r;
  r.statusCode = 200;
  r.statusText = "OK";
  r.body = std::move(body);
  return r;
}

// Derives a key pair from a 32-byte seed made of one repeated byte. The same fill always gives the
// same key, and different fills give different keys, so tests can build a "right" key and a
// "wrong" key without any randomness.
KeyPairEd fixedKey(uint8_t fill) {
  const Bytes seed(32, fill);
  return MyEcCrypt::createKeyPairEdFromSeed(seed).value();
}

// Builds a reply in the envelope form the controller checks: a first line `Signature: '<sig>'`,
// then the text. The signature covers only the part after the first newline.
std::string sign(const std::string& text, const KeyPairEd& key) {
  return "Signature: '" + MyEcCrypt::createSignatureString(text, key).value() + "'\n" + text;
}

// `hostOf` keeps only the host name. Scheme, port, path and query are all dropped, and text that
// does not parse as a URL gives an empty string, as an empty input does.
TEST(HttpControllerTest, HostOf) {
  EXPECT_EQ(HttpController::hostOf("https://vote.example.org"), "vote.example.org");
  EXPECT_EQ(HttpController::hostOf("https://vote.example.org:8443/api?x=1"), "vote.example.org");
  EXPECT_EQ(HttpController::hostOf("https://127.0.0.1:9000/"), "127.0.0.1");
  EXPECT_EQ(HttpController::hostOf("not a url"), "");
  EXPECT_EQ(HttpController::hostOf(""), "");
}

// Pins the exact signed envelope. The map's entries appear in insertion order as YAML block text,
// with nested lists indented two spaces. They are followed by `From`, made of the user id and the
// host of the server URL with the port dropped, and then `Public-Key`, with no trailing newline.
// The signature line comes first.
TEST(HttpControllerTest, SignedMessageTextIsExact) {
  const KeyPairEd key = fixedKey(7);
  const RequestSender account{"u-1", key, "PUBKEYS"};
  const RequestServer server{"https://vote.example.org:8443", std::nullopt};
  Value::Map map{{"Message-Type", "ballot"},
                 {"Event-Id", "e1"},
                 {"Votes", Value::List{Value::Map{{"id", "o1"}, {"vote", 1}}}},
                 {"To", "vote.example.org"}};
  const std::string signedText =
      "Message-Type: ballot\nEvent-Id: e1\nVotes:\n  - id: o1\n    vote: 1\nTo: vote.example.org\n"
      "From: \"u-1@vote.example.org\"\nPublic-Key: PUBKEYS";
  const std::string signature = MyEcCrypt::createSignatureString(signedText, key).value();
  // The signature string has a fixed length of 88 characters; later tests rely on this when they
  // cut it out of a posted body.
  EXPECT_EQ(signature.size(), 88u);

  // `runSync` drives the coroutine to completion on the spot. The result is optional-like, so the
  // ASSERT guards the dereference below.
  auto text =
      runSync(HttpController(std::make_shared<FakeHttpClient>()).createServerRequest(server, account, map));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "Signature: '" + signature + "'\n" + signedText);
  // Checks that the signature covers exactly the text after the first line, and not the signature
  // line itself.
  EXPECT_TRUE(MyEcCrypt::verifySignature(signedText, signature, key.publicKey));
}

// A missing user id and an empty user id both give a plain text with no `From`, `Public-Key` or
// `Signature` line, even though a key is present. `buildServerRequest` is synchronous and returns
// the string directly.
TEST(HttpControllerTest, WithoutUserIdTheTextIsUnsignedAndHasNoSender) {
  const RequestSender account{std::nullopt, fixedKey(1), "PUBKEYS"};
  const RequestSender emptyId{"", fixedKey(1), "PUBKEYS"};
  const RequestServer server{"https://vote.example.org", std::nullopt};
  for (const auto& a : {account, emptyId}) {
    auto text = HttpController::buildServerRequest(server, a, Value::Map{{"Message-Type", "x"}, {"To", "h"}});
    EXPECT_EQ(text, "Message-Type: x\nTo: h");
  }
}

// A user id without a signing key is refused before anything is posted. The fake records no call,
// and the reply is a 400 carrying the `kCannotSign` text behind the "[ERROR]: " prefix.
TEST(HttpControllerTest, UserIdWithoutSigningKeyIsNotSent) {
  auto fake = std::make_shared<FakeHttpClient>();
  HttpController http(fake);
  const RequestSender account{"u-1", std::nullopt, "PUBKEYS"};
  ServerResponse r = runSync(http.serverRequestSigned(account, Value::Map{{"Message-Type", "x"}},
                                                      RequestServer{"https://h", std::nullopt}, "test"));
  EXPECT_TRUE(fake->calls.empty());
  EXPECT_EQ(r.statusCode, 400);
  EXPECT_EQ(r.errorMessage(), std::string("[ERROR]: ") + HttpController::kCannotSign);
  EXPECT_FALSE(r.isOk());
}

// The unsigned request adds only `From`, and its body ends with a newline, unlike the signed
// envelope. The URL is passed on unchanged, path included, while `From` uses only its host.
TEST(HttpControllerTest, UnsignedRequestCarriesOnlyFromAndKeepsItsLineBreak) {
  auto fake = std::make_shared<FakeHttpClient>();
  fake->next = ok("Message-Type: group-list\nGroups: []");
  HttpController http(fake);
  const RequestSender account{"u-9", fixedKey(2), "PUBKEYS"};
  ServerResponse r = runSync(http.serverRequest(Value::Map{{"Message-Type", "group-list-request"}}, account,
                                                RequestServer{"https://a.example/x", std::nullopt}));
  ASSERT_EQ(fake->calls.size(), 1u);
  EXPECT_EQ(fake->calls[0].url, "https://a.example/x");
  EXPECT_EQ(fake->calls[0].body, "Message-Type: group-list-request\nFrom: \"u-9@a.example\"\n");
  EXPECT_TRUE(r.isOk());

  // Without an account, only the map's text is posted, still followed by its trailing newline.
  runSync(http.serverRequest(Value::Map{{"Message-Type", "m"}}, std::nullopt,
                             RequestServer{"https://a.example", std::nullopt}));
  EXPECT_EQ(fake->calls[1].body, "Message-Type: m\n");
}

// The header list is compared whole, so its order and spelling matter. `content-length` counts
// UTF-8 bytes: "Grüße: 1" has 8 characters, but ü and ß take two bytes each, which gives 10.
TEST(HttpControllerTest, PostsWithTheProtocolHeaders) {
  auto fake = std::make_shared<FakeHttpClient>();
  fake->next = ok("Message-Type: x");
  ServerResponse r = runSync(HttpController(fake).sendToServer("https://h/", "Grüße: 1", "loc"));
  ASSERT_EQ(fake->calls.size(), 1u);
  const HttpHeaders expected{{"X-Zelvor-Version", "1.0"},
                             {"X-Zelvor-Kx-Method", "1"},
                             {"content-type", "text/plain"},
                             {"content-length", "10"}};  // bytes, not characters
  EXPECT_EQ(fake->calls[0].headers, expected);
  EXPECT_EQ(fake->calls[0].method, "POST");
  EXPECT_EQ(r.requestBody, "Grüße: 1");
  EXPECT_FALSE(r.waiting);
  EXPECT_EQ(r.statusText, "OK");
}

// Maps HTTP outcomes to `ServerResponse`. Transport failures and requests that could not be built
// become 400, with `statusText` as the reason. HTTP errors keep their code and add the body after
// " : " only when it is non-empty. A 200 body that is not readable YAML becomes 999. A rejection
// notice keeps 200 but reports its reason and code.
TEST(HttpControllerTest, SendToServerOutcomes) {
  struct Case {
    std::string name;
    HttpResult result;
    std::optional<int> status;
    std::optional<std::string> message;
    // Set for the failure cases: there `bodyMap` must be present but empty, not absent.
    bool bodyMapEmpty;
  };
  HttpResult refused;
  refused.failure = HttpFailure::Transport;
  refused.statusText = "Failed to connect to h port 443";
  HttpResult malformed;
  malformed.failure = HttpFailure::InvalidRequest;
  malformed.statusText = "invalid URL";
  HttpResult notFound;
  notFound.statusCode = 404;
  notFound.statusText = "Not Found";
  notFound.body = "fehlt";
  HttpResult emptyError = notFound;
  emptyError.body = "";
  // "a: [" opens a flow sequence that is never closed, so reading it as YAML fails and the status
  // becomes 999.
  HttpResult notYaml = ok("a: [");
  HttpResult rejection = ok("Message-Type: rejection-notice\nRejection-Code: 5\nRejection-Reason: nein");
  const Case cases[] = {
      {"transport failure", refused, 400, "[ERROR]: Failed to connect to h port 443", true},
      {"request not built", malformed, 400, "[ERROR]: Can not connect to server. Reason: invalid URL", true},
      {"404 with body", notFound, 404, "[ERROR]: Not Found : fehlt", true},
      {"404 without body", emptyError, 404, "[ERROR]: Not Found", true},
      {"unreadable reply", notYaml, 999, std::nullopt, false},
      {"rejection", rejection, 200, "[ERROR]: Server response: nein (5)", false},
      {"good", ok("Message-Type: x"), 200, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<FakeHttpClient>();
    fake->next = c.result;
    ServerResponse r = runSync(HttpController(fake).sendToServer("https://h", "text", "loc"));
    EXPECT_EQ(r.statusCode, c.status);
    if (c.message) {
      EXPECT_EQ(r.errorMessage(), c.message);
    }
    if (c.bodyMapEmpty) {
      ASSERT_TRUE(r.bodyMap);
      EXPECT_TRUE(r.bodyMap->empty());
    }
    // In every case the raw reply body is kept unchanged, and `waiting` is cleared once the
    // request has ended.
    EXPECT_EQ(r.body, c.result.body);
    EXPECT_FALSE(r.waiting);
  }
}

// With no known server key (first contact), an unsigned reply is accepted. Once a key is held, the
// reply must carry a signature by that key. A rejection notice is turned into an error with its
// reason and code, and is not checked for a signature at all.
TEST(HttpControllerTest, ReplyVerificationDependsOnAKnownServerKey) {
  const KeyPairEd serverKey = fixedKey(3);
  const RequestSender account{"u-1", fixedKey(4), "PUBKEYS"};
  const std::string text = "Message-Type: event-list\nEvents: []";
  struct Case {
    std::string name;
    std::optional<PublicKey> knownKey;
    std::string reply;
    bool ok;
    std::string message;
  };
  const Case cases[] = {
      {"first contact, unsigned", std::nullopt, text, true, ""},
      {"known key, signed", serverKey.publicKey, sign(text, serverKey), true, ""},
      {"known key, unsigned", serverKey.publicKey, text, false, ServerResponse::kSignatureInvalid},
      {"known key, signed by another", serverKey.publicKey, sign(text, fixedKey(5)), false,
       ServerResponse::kSignatureInvalid},
      {"known key, rejection is not verified", serverKey.publicKey,
       "Message-Type: rejection-notice\nRejection-Code: 1\nRejection-Reason: r", false,
       "Server response: r (1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<FakeHttpClient>();
    fake->next = ok(c.reply);
    ServerResponse r = runSync(
        HttpController(fake).serverRequestSigned(account, Value::Map{{"Message-Type", "event-list-request"}},
                                                 RequestServer{"https://h", c.knownKey}, "t"));
    EXPECT_EQ(r.isOk(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(r.errorMessage(), "[ERROR]: " + c.message);
    }
    // The posted text names the server and ends with the sender's fields.
    ASSERT_EQ(fake->calls.size(), 1u);
    const std::string& posted = fake->calls[0].body;
    // The leading "\n" in the search shows that the message begins after a first line, the
    // signature line, because the account holds a key. `To` and `From` both use only the host "h".
    EXPECT_NE(posted.find("\nMessage-Type: event-list-request\nTo: h\nFrom: \"u-1@h\"\nPublic-Key: PUBKEYS"),
              std::string::npos)
        << posted;
  }
}

// Raw-text checks on the reply. `\n`, `\r\n` and `\r` line ends all verify, because line ends are
// normalised first. Blank lines around the reply are trimmed, and single quotes, double quotes and
// blanks inside the quotes are accepted. A signature that is missing, not first, malformed, not
// Base64, altered or made with another key is refused. So are changed text, unreadable YAML, a
// reply with no text, and a signature appearing again.
TEST(HttpControllerTest, ReplySignatureVerificationTable) {
  const KeyPairEd key = fixedKey(9);
  const std::string text = "Message-Type: event-list\nEvents:\n  - id: \"1\"\n    title: Wahl";
  const std::string good = sign(text, key);
  // Rewrites every `\n` to the given line end, so the same signed text can be tried under other
  // line conventions.
  auto withLineEnds = [](std::string s, const std::string& end) {
    std::string out;
    for (char c : s) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  const std::string signature = MyEcCrypt::createSignatureString(text, key).value();
  std::string flipped = signature;
  // Changes one Base64 character to another letter, so the string still decodes but no longer
  // matches the text.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  struct Case {
    std::string name;
    std::string body;
    bool ok;
  };
  const Case cases[] = {
      {"\\n line ends", good, true},
      {"\\r\\n line ends", withLineEnds(good, "\r\n"), true},
      {"\\r line ends", withLineEnds(good, "\r"), true},
      {"surrounding blank lines", "\n\n" + good + "\n\n", true},
      {"double-quoted signature", "Signature: \"" + signature + "\"\n" + text, true},
      {"signature with spaces inside quotes", "Signature: '  " + signature + " '\n" + text, true},
      {"missing signature line", text, false},
      {"signature line not first", text + "\nSignature: '" + signature + "'", false},
      {"malformed signature line", "Signature '" + signature + "'\n" + text, false},
      {"signature not Base64", "Signature: '***'\n" + text, false},
      {"flipped signature", "Signature: '" + flipped + "'\n" + text, false},
      {"signature is a number", "Signature: 12\n" + text, false},
      {"empty signature", "Signature:\n" + text, false},
      {"other key name", "Signatures: '" + signature + "'\n" + text, false},
      {"text changed", good + "\nExtra: 1", false},
      {"not YAML", "Signature: '" + signature + "'\n" + text + "\n  - : [", false},
      {"signature only", "Signature: '" + signature + "'", false},
      // A copy of the signature line spliced in after a nested key's indentation: removing every
      // copy would give back the signed text, while the reply read has the copy in it.
      {"signature line spliced into the text",
       "Signature: '" + signature + "'\nMessage-Type: event-list\nEvents:\n  - id: \"1\"\n    Signature: '" +
           signature + "'\ntitle: Wahl",
       false},
      {"signature value again in another form",
       "Signature: '" + signature + "'\n" + text + "\nCopy: \"" + signature + "\"", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HttpController::_verifyResponseSignature(c.body, key.publicKey), c.ok);
  }
  EXPECT_FALSE(HttpController::_verifyResponseSignature(good, fixedKey(10).publicKey));
  EXPECT_FALSE(HttpController::_verifyResponseSignature(good, PublicKey{}));

  // `_verifyServerResponse` also requires status exactly 200, so 201 is refused. It also needs the
  // body map filled when the reply arrived. The same body passes only after `fillBodyMap` has run.
  ServerResponse notOk;
  notOk.statusCode = 201;
  notOk.body = good;
  EXPECT_FALSE(HttpController::_verifyServerResponse(notOk, key.publicKey));
  notOk.statusCode = 200;
  EXPECT_FALSE(HttpController::_verifyServerResponse(notOk, key.publicKey)) << "not read on arrival";
  ASSERT_TRUE(notOk.fillBodyMap(notOk.body));
  EXPECT_TRUE(HttpController::_verifyServerResponse(notOk, key.publicKey));
}

// The signature is checked on the raw text without reading it as YAML; every reply whose
// bytes are signed but which the reply's reader would see differently from what was verified is
// refused, as are signature lines in forms that only a YAML reader would understand.
TEST(HttpControllerTest, RawTextVerificationRefusesWhatTheReaderWouldReadOtherwise) {
  const KeyPairEd key = fixedKey(9);
  const std::string text = "Message-Type: event-list\nEvents:\n  - id: \"1\"\n    title: Wahl";
  // Signs any given text with the same key, so a case can carry a correct signature for a text
  // other than `text`.
  auto lineFor = [&](const std::string& signed_) {
    return MyEcCrypt::createSignatureString(signed_, key).value();
  };
  const std::string signature = lineFor(text);
  struct Case {
    std::string name;
    std::string body;
    bool ok;
  };
  // A text that is itself signed but holds its own top-level `Signature` key; the reply reader
  // would then meet two such keys.
  const std::string other = "Message-Type: event-list\nSignature: 'AAAA'";
  const std::string quotedKey = "Message-Type: event-list\n\"Signature\" : x";
  // The two leading spaces would make a YAML reader take this line as part of the `Signature`
  // line's value instead of as a new key, so the verified text and the text as read would differ.
  const std::string indented = "  Extra: 1\n" + text;
  // Here the `Signature` key is nested under `Data`, so only one top-level `Signature` exists and
  // the case verifies.
  const std::string nested = "Message-Type: event-list\nData:\n  Signature: 'AAAA'";
  const Case cases[] = {
      {"plain signature value", "Signature: " + signature + "\n" + text, true},
      {"blanks after the quoted value", "Signature: '" + signature + "' \t\n" + text, true},
      {"a nested key named Signature", sign(nested, key), true},
      {"a second Signature key, signed", sign(other, key), false},
      {"a second quoted Signature key, signed", sign(quotedKey, key), false},
      {"signed text continuing the first line", "Signature: '" + lineFor(indented) + "'\n" + indented, false},
      {"data after the quoted value", "Signature: '" + signature + "' x\n" + text, false},
      {"a comment after the value", "Signature: '" + signature + "' # c\n" + text, false},
      {"no blank after the colon", "Signature:'" + signature + "'\n" + text, false},
      {"blank before the colon", "Signature : '" + signature + "'\n" + text, false},
      {"unclosed quote", "Signature: '" + signature + "\n" + text, false},
      {"mixed quotes", "Signature: '" + signature + "\"\n" + text, false},
      {"escape in double quotes", "Signature: \"\\x41" + signature + "\"\n" + text, false},
      {"signature line then nothing", "Signature: '" + signature + "'\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HttpController::_verifyResponseSignature(c.body, key.publicKey), c.ok);
  }
}

// A reply read into its map on arrival must hold the signature that was verified.
TEST(HttpControllerTest, VerifiedSignatureMustBeTheOneTheMapHolds) {
  // A body with a trailing "\r\n" that has been read on arrival verifies. The map must then still
  // hold, as text, the very signature that was checked against the raw bytes.
  const KeyPairEd key = fixedKey(9);
  const std::string text = "Message-Type: event-list\nEvents:\n  - id: \"1\"";
  ServerResponse response;
  response.statusCode = 200;
  response.body = sign(text, key) + "\r\n";
  ASSERT_TRUE(response.fillBodyMap(response.body));
  EXPECT_TRUE(HttpController::_verifyServerResponse(response, key.publicKey));

  ServerResponse swapped = response;
  // Replacing the map's `Signature` value after reading breaks the match with the verified raw
  // signature.
  swapped.bodyMap->set("Signature", Value("AAAA"));
  EXPECT_FALSE(HttpController::_verifyServerResponse(swapped, key.publicKey));
  ServerResponse missing = response;
  missing.bodyMap = Value::Map{{"Message-Type", "event-list"}};
  EXPECT_FALSE(HttpController::_verifyServerResponse(missing, key.publicKey));
  // Signed bytes that do not read as a map (a flow mapping after the signature line) are refused.
  ServerResponse flow;
  flow.statusCode = 200;
  // `sign` puts "{a: 1}" after the signature line, which is not a readable YAML document, so
  // `fillBodyMap` fails and verification refuses.
  flow.body = sign("{a: 1}", key);
  EXPECT_FALSE(flow.fillBodyMap(flow.body));
  EXPECT_FALSE(HttpController::_verifyServerResponse(flow, key.publicKey));
  ServerResponse number = response;
  // A `Signature` value that is a number, not text, is refused.
  number.bodyMap->set("Signature", Value(12));
  EXPECT_FALSE(HttpController::_verifyServerResponse(number, key.publicKey));
}

TEST(HttpControllerTest, SignedPartIsExactlyTheTextAfterTheFirstLine) {
  // Only the first line is dropped, even when the same line appears again later. A single-line
  // body comes back unchanged, so a reply made only of a signature line has no separate signed
  // text.
  EXPECT_EQ(HttpController::_extractMessageFromResponseBody("S: 1\nA: 2\nS: 1\nB: 3"), "A: 2\nS: 1\nB: 3");
  EXPECT_EQ(HttpController::_extractMessageFromResponseBody("S: 1"), "S: 1");
  // `\r\n` and a lone `\r` each become `\n`, and outer whitespace is trimmed: " a\r\nb\rc\n\r\n"
  // gives "a\nb\nc".
  EXPECT_EQ(HttpController::normaliseLineEnds(" a\r\nb\rc\n\r\n"), "a\nb\nc");
  // In "a\r\r\nb\n\rc", the first `\r` and the following `\r\n` become two breaks, and `\n`
  // followed by `\r` also counts as two, which gives "a\n\nb\n\nc".
  EXPECT_EQ(HttpController::normaliseLineEnds("a\r\r\nb\n\rc"), "a\n\nb\n\nc");
}

TEST(HttpControllerTest, SplicedReplyFailsTheSignedRequest) {
  const KeyPairEd serverKey = fixedKey(13);
  const std::string text = "Message-Type: event-list\nEvents:\n  - id: \"1\"\n    title: Wahl";
  const std::string signature = MyEcCrypt::createSignatureString(text, serverKey).value();
  const std::string line = "Signature: '" + signature + "'\n";
  std::string spliced = line + text;
  // Inserts a second signature line where "title: Wahl" starts, right after its four-space indent.
  // The copy is nested under the list item, and `title` moves to the top level.
  spliced.insert(spliced.find("title: Wahl"), line);
  auto fake = std::make_shared<FakeHttpClient>();
  // One fake serves both replies; `next` is replaced before each request.
  for (const auto& [body, good] : {std::pair{line + text, true}, std::pair{spliced, false}}) {
    SCOPED_TRACE(body);
    fake->next = ok(body);
    ServerResponse r = runSync(HttpController(fake).serverRequestSigned(
        RequestSender{"u", fixedKey(14), "PK"}, Value::Map{{"Message-Type", "m"}},
        RequestServer{"https://h", serverKey.publicKey}, "t"));
    // A spliced reply fails the signed request with a signature failure, not with any other error.
    EXPECT_EQ(r.isOk("t"), good);
    EXPECT_EQ(r.signatureFailed(), !good);
    // The Signature key stays in what is read.
    if (good) {
      EXPECT_EQ(r.bodyMap->find("Signature")->asText(), signature);
    }
  }
}

// Unreadable 200 replies each get status 999 and the message "statusCode is: 999! " followed by a
// reason of more than three characters. The cases are control bytes, a lone scalar instead of a
// map, 200 nested levels and an alias-expansion document. The same reason appears on the error bar
// and in the log.
TEST(HttpControllerTest, UnreadableRepliesSayWhy) {
  std::string deep;
  // Line i is indented by 2*i spaces, so each `k:` nests under the one before, 200 levels deep.
  for (int i = 0; i < 200; ++i) deep += std::string(static_cast<size_t>(i) * 2, ' ') + "k:\n";
  // `a` holds nine scalars. Each key from `b` to `k` holds nine aliases of the previous anchor, so
  // fully expanded `k` would stand for 9^11 scalars, about 31 billion.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'k'; ++c) {
    const std::string prev(1, static_cast<char>(c - 1));
    bomb += std::string(1, c) + ": &" + c + " [*" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev +
            ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + "]\n";
  }
  const std::string cases[] = {"\x01\x02 garbage: [", "just a scalar", deep, bomb};
  for (const auto& body : cases) {
    SCOPED_TRACE(body.substr(0, 40));
    auto fake = std::make_shared<FakeHttpClient>();
    fake->next = ok(body);
    test::LogCapture log;
    ServerResponse r = runSync(HttpController(fake).sendToServer("https://h", "text", "loc"));
    EXPECT_FALSE(r.isOk("loc"));
    EXPECT_EQ(r.statusCode, 999);
    const std::string prefix = "[ERROR]: statusCode is: 999! ";
    ASSERT_TRUE(r.errorMessage());
    ASSERT_EQ(r.errorMessage()->rfind(prefix, 0), 0u) << *r.errorMessage();
    const std::string reason = r.errorMessage()->substr(prefix.size());
    EXPECT_GT(reason.size(), 3u);
    // Shown on the error bar and logged.
    EXPECT_NE(ErrorMessage(r).displayText.find(reason), std::string::npos);
    EXPECT_TRUE(log.contains(reason));
  }
}

// The reply holds terminal escape sequences, a BEL byte, a NUL byte and 20000 'y's. Every log line
// from `sendToServer` must have these bytes escaped and stay below three excerpt lengths. The
// reply's line must show the escaped sequence and the reply's full size in bytes.
TEST(HttpControllerTest, LoggedBodiesAreCutAndEscaped) {
  auto fake = std::make_shared<FakeHttpClient>();
  std::string hostile = "Message-Type: x\nNote: \x1b[2J\x1b]0;owned\x07";
  // The NUL byte is appended on its own, because building a `std::string` from a C string literal
  // stops at the first NUL.
  hostile += std::string(1, '\0');
  hostile += "\n" + std::string(20000, 'y');
  fake->next = ok(hostile);
  test::LogCapture log;
  runSync(HttpController(fake).sendToServer("https://h", "Message-Type: m\n" + std::string(9000, 'r'), "loc"));
  bool sawReply = false;
  for (const auto& line : log.lines()) {
    if (line.find("sendToServer") == std::string::npos) continue;
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    EXPECT_EQ(line.find('\0'), std::string::npos);
    EXPECT_EQ(line.find('\x07'), std::string::npos);
    EXPECT_LT(line.size(), 3 * Log::kExcerptBytes);
    if (line.find("\\x1b[2J") != std::string::npos) {
      sawReply = true;
      EXPECT_NE(line.find("(" + std::to_string(hostile.size()) + " bytes)"), std::string::npos);
    }
  }
  EXPECT_TRUE(sawReply);
  // The request body is logged with its full size: the 16 bytes of "Message-Type: m\n" plus the
  // 9000 'r's give 9016.
  EXPECT_TRUE(log.contains("(9016 bytes)"));
}

// `Log::excerpt` keeps printable text, newlines, tabs and UTF-8. It writes ESC, NUL, BEL and DEL
// as `\xNN` and CR as `\r`. Text longer than `max` bytes is cut and followed by "…" and the full
// size; text of exactly `max` bytes is left unchanged.
TEST(LogExcerptTest, EscapesControlsAndCutsLongTexts) {
  struct Case {
    std::string name, in;
    size_t max;
    std::string out;
  };
  const Case cases[] = {
      {"plain text and line breaks stay", "a: 1\n\tb: \u00e4", 100, "a: 1\n\tb: \u00e4"},
      {"escape, NUL, bell, DEL, CR", std::string("\x1b[31m\0\x07\x7f\r", 9), 100, "\\x1b[31m\\x00\\x07\\x7f\\r"},
      {"cut with the full size", std::string(10, 'z'), 4, "zzzz\u2026 (10 bytes)"},
      {"not inside a UTF-8 sequence", "ab\u00e4\u00e4", 3, "ab\u2026 (6 bytes)"},
      {"exactly at the limit", "abcd", 4, "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Log::excerpt(c.in, c.max), c.out);
  }
}

// The signed request's text is logged, but the private key appears neither in Base64 nor in hex
// form.
TEST(HttpControllerTest, RequestTextIsLoggedButNotTheSigningKey) {
  auto fake = std::make_shared<FakeHttpClient>();
  fake->next = ok("Message-Type: x");
  const KeyPairEd key = fixedKey(11);
  test::LogCapture log;
  runSync(HttpController(fake).serverRequestSigned(RequestSender{"u", key, "PK"},
                                                   Value::Map{{"Message-Type", "m"}},
                                                   RequestServer{"https://h", std::nullopt}, "t"));
  EXPECT_TRUE(log.contains("Message-Type: m"));
  EXPECT_FALSE(log.contains(crypto::base64Encode(key.privateKey)));
  EXPECT_FALSE(log.contains(crypto::hex(key.privateKey)));
}

// `Account` and `ApiServer` objects are passed straight to the request methods. `To` and `From`
// use the host without the port, while the URL is posted as given. `Public-Key` holds the
// account's joined public keys.
TEST(HttpControllerTest, AccountAndServerRecordsSpeakThroughTheEnvelope) {
  Account account;
  ASSERT_TRUE(account.createNewKeys());
  account.userId = "0815";
  ApiServer server("https://vote.example.org:8443");
  const KeyPairEd serverKey = fixedKey(12);
  server.publicKeyEd = serverKey.publicKey;
  const std::string reply = "Message-Type: ok-notice";

  auto fake = std::make_shared<FakeHttpClient>();
  fake->next = ok(sign(reply, serverKey));
  HttpController http(fake);
  ServerResponse r =
      runSync(http.serverRequestSigned(account, Value::Map{{"Message-Type", "m"}}, server, "t"));
  EXPECT_TRUE(r.isOk());
  ASSERT_EQ(fake->calls.size(), 1u);
  EXPECT_EQ(fake->calls[0].url, "https://vote.example.org:8443");
  const std::string& posted = fake->calls[0].body;
  const size_t nl = posted.find('\n');
  const std::string signedText = posted.substr(nl + 1);
  EXPECT_EQ(signedText,
            "Message-Type: m\nTo: vote.example.org\nFrom: \"0815@vote.example.org\"\nPublic-Key: " +
                *account.publicKeysConcat());
  // "Signature: '" is 12 characters, so the 88-character signature begins at offset 12.
  EXPECT_TRUE(MyEcCrypt::verifySignature(signedText, posted.substr(12, 88), *account.publicKeyEd()));

  // A reply the server did not sign fails once its key is held.
  fake->next = ok(reply);
  EXPECT_FALSE(
      runSync(http.serverRequestSigned(account, Value::Map{{"Message-Type", "m"}}, server, "t")).isOk());

  // Unsigned, with and without the account.
  fake->next = ok(reply);
  // The unsigned form accepts an account pointer; with it only `From` is added, and with `nullptr`
  // nothing is added.
  runSync(http.serverRequest(Value::Map{{"Message-Type", "m"}}, &account, server));
  EXPECT_EQ(fake->calls.back().body, "Message-Type: m\nFrom: \"0815@vote.example.org\"\n");
  runSync(http.serverRequest(Value::Map{{"Message-Type", "m"}}, nullptr, server));
  EXPECT_EQ(fake->calls.back().body, "Message-Type: m\n");

  // A locked account (no key pairs) with a user id cannot sign.
  Account locked;
  locked.userId = "0815";
  const size_t before = fake->calls.size();
  ServerResponse refused =
      runSync(http.serverRequestSigned(locked, Value::Map{{"Message-Type", "m"}}, server, "t"));
  EXPECT_EQ(fake->calls.size(), before);
  EXPECT_EQ(refused.errorMessage(), std::string("[ERROR]: ") + HttpController::kCannotSign);
}

}  // namespace
}  // namespace zelvor
