// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP transport against a real HTTPS peer on 127.0.0.1 with a CA made for the test run and
// trusted through ZELVOR_CA_FILE.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "async/async.h"
#include "controller/http_controller.h"
#include "message_type/event_details_request.h"
#include "message_type/server_list_request.h"
#include "objects/error_message.h"
#include "platform/curl_http_client.h"
#include "test_pki.h"
#include "test_support.h"
#include "transferable/file_read.h"
#include "utils/crypt/my_ec_crypt.h"

namespace zelvor {
namespace {

using namespace std::chrono_literals;
using test::CertFiles;
using test::TempDir;
using test::TestCa;

// An HTTPS server on 127.0.0.1 at a free port, serving until destroyed.
class TlsPeer {
 public:
  // SSLServer loads the certificate and key from the PEM files. A load failure only shows later,
  // as is_valid() returning false in start().
  explicit TlsPeer(const CertFiles& files) : server_(files.certPath.c_str(), files.keyPath.c_str()) {
    // The client keeps connections alive; a short keep-alive lets the peer stop quickly.
    server_.set_keep_alive_timeout(1);
  }
  // stop() makes listen_after_bind return so the thread can be joined. Destroying a std::thread
  // that is still joinable would call std::terminate.
  ~TlsPeer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  httplib::SSLServer& server() { return server_; }
  // Register handlers before calling this. The port is bound first so that url() knows it before
  // any request. A failed ASSERT only returns from start(). The final loop waits for the listener,
  // so the first request cannot race it.
  void start() {
    ASSERT_TRUE(server_.is_valid());
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  std::string url(const std::string& path = "/", const std::string& host = "127.0.0.1") const {
    return "https://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  httplib::SSLServer server_;
  std::thread thread_;
  int port_ = 0;
};

struct Pki {
  TempDir dir;
  TestCa trusted{dir.path(), "trusted"};
  TestCa stranger{dir.path(), "stranger"};
  TestCa system{dir.path(), "system"};
  CertFiles bySystemCa = system.issueServer("by-system", {"localhost"}, {"127.0.0.1"});
  CertFiles local = trusted.issueServer("local", {"localhost"}, {"127.0.0.1"});
  CertFiles otherHost = trusted.issueServer("other", {"other.example"}, {});
  CertFiles unknownCa = stranger.issueServer("unknown", {"localhost"}, {"127.0.0.1"});
};

class TransportTest : public ::testing::Test {
 protected:
  // The keys and files are made once and shared by every test of the suite, then freed in
  // TearDownTestSuite.
  static void SetUpTestSuite() { pki_ = new Pki(); }
  static void TearDownTestSuite() {
    delete pki_;
    pki_ = nullptr;
  }
  // The old value is copied into a std::string before setenv, which may invalidate the pointer
  // getenv returned. TearDown puts it back, so a test that unsets the variable does not affect the
  // next one. Each test gets a new fixture, and so a new savedCaFile_.
  void SetUp() override {
    if (const char* old = std::getenv("ZELVOR_CA_FILE")) savedCaFile_ = old;
    setenv("ZELVOR_CA_FILE", pki_->trusted.caPath().c_str(), 1);
  }
  void TearDown() override {
    if (savedCaFile_) {
      setenv("ZELVOR_CA_FILE", savedCaFile_->c_str(), 1);
    } else {
      unsetenv("ZELVOR_CA_FILE");
    }
  }
  // Passes the client to the controller unchanged, nullptr when the caller gives none. runSync
  // blocks until the request task finishes.
  static ServerResponse post(const std::string& url, const std::string& text,
                             std::shared_ptr<HttpClient> client = nullptr) {
    HttpController http(std::move(client));
    return runSync(http.sendToServer(url, text, "test"));
  }

  static Pki* pki_;
  std::optional<std::string> savedCaFile_;
};
Pki* TransportTest::pki_ = nullptr;

// Builds the reply shape the client checks: a quoted signature line followed by the signed text.
// EXPECT is used because ASSERT cannot appear in a function that returns a value.
std::string signedReply(const std::string& text, const KeyPairEd& key) {
  auto signature = MyEcCrypt::createSignatureString(text, key);
  EXPECT_TRUE(signature.ok());
  return "Signature: '" + *signature + "'\n" + text;
}

// The handler writes here on the server thread and the test reads on its own thread, so both take
// the mutex. Only the last request is kept; hits counts them all.
struct Received {
  std::mutex mutex;
  std::string body;
  httplib::Headers headers;
  std::string method;
  int hits = 0;
  void record(const httplib::Request& req) {
    std::lock_guard lock(mutex);
    body = req.body;
    headers = req.headers;
    method = req.method;
    ++hits;
  }
};

TEST_F(TransportTest, SignedRequestArrivesExactlyAndSignedReplyVerifies) {
  auto serverKey = MyEcCrypt::createKeyPairEd();
  auto accountKey = MyEcCrypt::createKeyPairEd();
  auto accountX = MyEcCrypt::createKeyPairX();
  ASSERT_TRUE(serverKey && accountKey && accountX);

  Received received;
  // The test loop changes the reply for each case while the server thread may read it, so both
  // sides lock replyMutex.
  std::mutex replyMutex;
  std::string reply;
  TlsPeer peer(pki_->local);
  peer.server().Post("/", [&](const httplib::Request& req, httplib::Response& res) {
    received.record(req);
    std::lock_guard lock(replyMutex);
    res.set_content(reply, "text/plain");
  });
  peer.start();

  RequestSender account{"user-7", *accountKey,
                        MyEcCrypt::concatPublicKeys(accountKey->publicKey, accountX->publicKey)};
  RequestServer server{peer.url(), serverKey->publicKey};
  const std::string replyText = "Message-Type: event-details\nEvent-Data:\n  id: \"42\"\n  title: Wahl";

  struct Case {
    std::string name;
    std::string reply;
    bool ok;
  };
  const std::string good = signedReply(replyText, *serverKey);
  std::string tampered = good;
  // Changing one letter of the signed text keeps the format but no longer matches the signature.
  tampered.replace(tampered.find("Wahl"), 4, "Wahk");
  std::string crlf;
  // Every "\n" becomes "\r\n", including the one ending the signature line. The case expects this
  // reply to verify all the same.
  for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const Case cases[] = {
      {"signed", good, true},
      {"signed with CRLF line ends", crlf, true},
      {"tampered", tampered, false},
      {"unsigned", replyText, false},
      {"signed by another key", signedReply(replyText, *accountKey), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(replyMutex);
      reply = c.reply;
    }
    // A new controller for each case, so nothing carries over from the case before.
    HttpController http;
    ServerResponse response =
        runSync(http.serverRequestSigned(account, eventDetailsRequest("42"), server, "test"));
    EXPECT_EQ(response.isOk("test"), c.ok);
    EXPECT_EQ(response.signatureFailed(), !c.ok);
    if (!c.ok) {
      EXPECT_EQ(response.errorMessage(), std::string("[ERROR]: ") + ServerResponse::kSignatureInvalid);
    }

    // The recorded request must match byte for byte the body the client reports having sent.
    std::lock_guard lock(received.mutex);
    ASSERT_TRUE(response.requestBody);
    EXPECT_EQ(received.body, *response.requestBody);
    EXPECT_EQ(received.method, "POST");
    auto header = [&](const std::string& name) {
      auto it = received.headers.find(name);
      return it == received.headers.end() ? std::string("<none>") : it->second;
    };
    EXPECT_EQ(header("X-Zelvor-Version"), "1.0");
    EXPECT_EQ(header("X-Zelvor-Kx-Method"), "1");
    EXPECT_EQ(header("Content-Type"), "text/plain");
    EXPECT_EQ(header("Content-Length"), std::to_string(received.body.size()));
    // The body is the signature line and the signed text, with the addressing fields last.
    const size_t nl = received.body.find('\n');
    ASSERT_NE(nl, std::string::npos);
    const std::string firstLine = received.body.substr(0, nl);
    const std::string signedText = received.body.substr(nl + 1);
    ASSERT_EQ(firstLine.rfind("Signature: '", 0), 0u);
    // 12 is the length of the prefix "Signature: '", and the signature is taken as the next 88
    // characters. It must verify with the account key over everything after the first line.
    EXPECT_TRUE(MyEcCrypt::verifySignature(signedText, firstLine.substr(12, 88), accountKey->publicKey));
    // The signed text starts with the type, the event id and the date in this order. The
    // addressing fields come later, with To being the URL's host without the port.
    EXPECT_EQ(signedText.rfind("Message-Type: event-details-request\nEvent-Id: \"42\"\nDate: ", 0), 0u);
    EXPECT_NE(signedText.find("\nTo: 127.0.0.1\nFrom: \"user-7@127.0.0.1\"\nPublic-Key: " +
                              account.publicKeysConcat),
              std::string::npos);
    // The signed text has no trailing newline, so the last byte signed is the last byte sent.
    EXPECT_NE(signedText.back(), '\n');
  }
}

// With no known server key (nullopt), an unsigned reply is accepted and not counted as a signature
// failure.
TEST_F(TransportTest, FirstContactWithoutServerKeyIsTakenOnTrust) {
  TlsPeer peer(pki_->local);
  peer.server().Post("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("Message-Type: server-details\nPublic-Key: abc", "text/plain");
  });
  peer.start();
  auto key = MyEcCrypt::createKeyPairEd();
  RequestSender account{"u", *key, "keys"};
  HttpController http;
  ServerResponse r = runSync(http.serverRequestSigned(account, Value::Map{{"Message-Type", "x"}},
                                                      RequestServer{peer.url(), std::nullopt}, "test"));
  EXPECT_TRUE(r.isOk());
  EXPECT_FALSE(r.signatureFailed());
}

// For 404 and 500 the status, reason and raw body are kept, bodyMap exists but is empty, and
// waiting is cleared.
TEST_F(TransportTest, HttpFailuresKeepStatusAndBody) {
  TlsPeer peer(pki_->local);
  peer.server().Post("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no such thing", "text/plain");
  });
  peer.server().Post("/broken", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("it broke", "text/plain");
  });
  peer.server().Post("/created", [](const httplib::Request&, httplib::Response& res) {
    res.status = 201;
    res.set_content("Message-Type: x", "text/plain");
  });
  peer.start();

  struct Case {
    std::string path;
    int status;
    std::string reason;
    std::string body;
  };
  for (const Case& c : {Case{"/missing", 404, "Not Found", "no such thing"},
                        Case{"/broken", 500, "Internal Server Error", "it broke"}}) {
    SCOPED_TRACE(c.path);
    ServerResponse r = post(peer.url(c.path), "Message-Type: x\n");
    EXPECT_EQ(r.statusCode, c.status);
    EXPECT_EQ(r.statusText, c.reason);
    EXPECT_EQ(r.body, c.body);
    ASSERT_TRUE(r.bodyMap);
    EXPECT_TRUE(r.bodyMap->empty());
    EXPECT_FALSE(r.waiting);
    // Before isOk is called, the error message is "[ERROR]: <reason> : <body>". After isOk("test")
    // it reads "statusCode is: N!", while ErrorMessage still carries the original body.
    EXPECT_EQ(r.errorMessage(), "[ERROR]: " + c.reason + " : " + c.body);
    EXPECT_FALSE(r.isOk("test"));
    EXPECT_EQ(r.errorMessage(), "[ERROR]: statusCode is: " + std::to_string(c.status) + "!");
    EXPECT_EQ(ErrorMessage(r).body, c.body);
  }
  // A 2xx other than 200 is read but is no success.
  ServerResponse created = post(peer.url("/created"), "Message-Type: x\n");
  EXPECT_EQ(created.statusCode, 201);
  EXPECT_TRUE(created.bodyMap);
  EXPECT_EQ(created.errorMessage(), "[ERROR]: statusCode is: 201!");
}

// Each redirect of /loop comes back to the same handler, so hits counts the first request plus
// every redirect followed.
TEST_F(TransportTest, RedirectLoopStopsAfterFiveAndPostStaysPost) {
  std::atomic<int> hits{0};
  TlsPeer peer(pki_->local);
  peer.server().Post("/loop", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_redirect("/loop", 302);
  });
  peer.server().Post(
      "/moved", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/target", 301); });
  peer.server().Post("/target", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_content(
        "Message-Type: moved\nMethod: " + req.method + "\nBody-Bytes: " + std::to_string(req.body.size()),
        "text/plain");
  });
  peer.start();

  ServerResponse loop = post(peer.url("/loop"), "Message-Type: x\n");
  // A sixth redirect is not followed. The result is a local 400 with no body and a reason
  // mentioning redirects.
  EXPECT_EQ(hits.load(), 6);  // the request and five redirects
  EXPECT_EQ(loop.statusCode, 400);
  EXPECT_FALSE(loop.body);
  ASSERT_TRUE(loop.statusText);
  EXPECT_NE(loop.statusText->find("redirects"), std::string::npos) << *loop.statusText;

  ServerResponse moved = post(peer.url("/moved"), "Message-Type: x\n");
  ASSERT_TRUE(moved.isOk());
  // After the 301 the request is still a POST carrying the full body: "Message-Type: x\n" is 16
  // bytes.
  EXPECT_EQ(moved.bodyMap->find("Method")->asText(), "POST");
  EXPECT_EQ(moved.bodyMap->find("Body-Bytes")->asInt(), 16);
}

// A Location with a non-HTTPS scheme ends the exchange as a local 400 with no body and an error
// message.
TEST_F(TransportTest, RedirectToAnotherSchemeIsRefused) {
  TlsPeer peer(pki_->local);
  peer.server().Post("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/passwd", 302);
  });
  peer.start();
  ServerResponse r = post(peer.url(), "x");
  EXPECT_EQ(r.statusCode, 400);
  EXPECT_FALSE(r.body);
  EXPECT_TRUE(r.errorMessage());
}

// hits staying 0 shows the handler was never reached, meaning the refusal happens before any
// request is delivered.
TEST_F(TransportTest, UntrustedCertificatesAreRefused) {
  struct Case {
    std::string name;
    const CertFiles* cert;
    std::string host;
  };
  const Case cases[] = {
      {"certificate from an unknown CA", &pki_->unknownCa, "127.0.0.1"},
      {"certificate for another host", &pki_->otherHost, "127.0.0.1"},
      {"certificate for another host by name", &pki_->otherHost, "localhost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> hits{0};
    TlsPeer peer(*c.cert);
    peer.server().Post("/", [&](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content("Message-Type: x", "text/plain");
    });
    peer.start();
    ServerResponse r = post(peer.url("/", c.host), "Message-Type: x\n");
    EXPECT_EQ(hits.load(), 0);
    EXPECT_EQ(r.statusCode, 400);
    EXPECT_FALSE(r.body);
    EXPECT_FALSE(r.isOk());
    ASSERT_TRUE(r.statusText);
    EXPECT_FALSE(r.statusText->empty());
  }
  // Without the extra anchor the test CA's own server is refused as well.
  unsetenv("ZELVOR_CA_FILE");
  TlsPeer peer(pki_->local);
  peer.server().Post(
      "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("a: 1", "text/plain"); });
  peer.start();
  EXPECT_EQ(post(peer.url(), "x").statusCode, 400);
  setenv("ZELVOR_CA_FILE", pki_->trusted.caPath().c_str(), 1);
  EXPECT_EQ(post(peer.url(), "x").statusCode, 200);
  EXPECT_EQ(post(peer.url("/", "localhost"), "x").statusCode, 200);
}

TEST_F(TransportTest, ExtraTrustAnchorsAddToTheSystemStore) {
  // A CA of the test stands in for the system's bundle; ZELVOR_CA_FILE names another one.
  CurlHttpClient::Options options;
  // SetUp still points ZELVOR_CA_FILE at the trusted CA, so two anchors apply: the system bundle
  // and the trusted CA.
  options.systemCaBundle = pki_->system.caPath();
  struct Case {
    std::string name;
    const CertFiles* cert;
    int status;
  };
  const Case cases[] = {
      {"server of the system's CA", &pki_->bySystemCa, 200},
      {"server of the added CA", &pki_->local, 200},
      {"server of an unknown CA", &pki_->unknownCa, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TlsPeer peer(*c.cert);
    peer.server().Post("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("Message-Type: x", "text/plain");
    });
    peer.start();
    // Each post gets a new client built from the same options.
    EXPECT_EQ(post(peer.url(), "x", std::make_shared<CurlHttpClient>(options)).statusCode, c.status);
  }
  // Without ZELVOR_CA_FILE only the system's anchors count.
  unsetenv("ZELVOR_CA_FILE");
  TlsPeer peer(pki_->local);
  peer.server().Post(
      "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("a: 1", "text/plain"); });
  peer.start();
  EXPECT_EQ(post(peer.url(), "x", std::make_shared<CurlHttpClient>(options)).statusCode, 400);
}

// One byte over the standard limit. /length announces its size, while /chunked sends no total and
// has to be counted as it arrives.
TEST_F(TransportTest, OversizedRepliesAreRefused) {
  const std::string big(HttpClient::kMaxBodyBytes + 1, 'a');
  TlsPeer peer(pki_->local);
  peer.server().Post("/length", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(big, "text/plain");
  });
  peer.server().Post("/chunked", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
      if (offset >= big.size()) {
        sink.done();
        return true;
      }
      // Pieces are at most 64 KiB. The offset grows by what was written, and done() is sent once
      // it reaches the size.
      const size_t n = std::min<size_t>(64 * 1024, big.size() - offset);
      return sink.write(big.data() + offset, n);
    });
  });
  peer.server().Post("/limit", [&](const httplib::Request& req, httplib::Response& res) {
    // The request body gives the reply's length, e.g. "1000" yields 1000 bytes of 'b'.
    res.set_content(std::string(std::stoul(req.body), 'b'), "text/plain");
  });
  peer.start();
  for (const char* path : {"/length", "/chunked"}) {
    SCOPED_TRACE(path);
    ServerResponse r = post(peer.url(path), "x");
    EXPECT_EQ(r.statusCode, 400);
    EXPECT_FALSE(r.body);
    EXPECT_EQ(r.errorMessage(), std::string("[ERROR]: ") + HttpClient::kBodyTooLarge);
  }
  // The limit is inclusive.
  CurlHttpClient::Options small;
  small.maxBodyBytes = 1000;
  auto client = std::make_shared<CurlHttpClient>(small);
  // Exactly maxBodyBytes is accepted and one more byte is refused, hence inclusive.
  EXPECT_EQ(post(peer.url("/limit"), "1000", client).body->size(), 1000u);
  EXPECT_EQ(post(peer.url("/limit"), "1001", client).errorMessage(),
            std::string("[ERROR]: ") + HttpClient::kBodyTooLarge);
}

TEST_F(TransportTest, HeadTimeOutDoesNotCutALongBody) {
  // Head at once, then the body trickles in for longer than the head time-out.
  TlsPeer peer(pki_->local);
  peer.server().Post("/", [](const httplib::Request&, httplib::Response& res) {
    // Each call sleeps 400 ms and writes "a: " at offset 0, then "x" at offsets 3, 4 and 5. The
    // body takes about 1.6 s, past the 1000 ms head time-out, and parses as "a: xxx".
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= 6) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(400ms);
      return sink.write(offset == 0 ? "a: " : "x", offset == 0 ? 3 : 1);
    });
  });
  peer.start();
  CurlHttpClient::Options quick;
  quick.headTimeout = 1000ms;
  ServerResponse r = post(peer.url(), "x", std::make_shared<CurlHttpClient>(quick));
  ASSERT_TRUE(r.isOk()) << r.errorMessage().value_or("");
  EXPECT_EQ(r.bodyMap->find("a")->asText(), "xxx");
}

TEST_F(TransportTest, GetWithinGivesUpAtItsOwnLimitThoughTheStandardOnesAreLonger) {
  std::mutex mutex;
  std::condition_variable released;
  bool done = false;
  TlsPeer peer(pki_->local);
  // The peer must not drop the connection itself while the handler waits up to 60 s.
  peer.server().set_read_timeout(60, 0);
  peer.server().Get("/status", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    released.wait_for(lock, 60s, [&] { return done; });
    res.set_content("{}", "application/json");
  });
  peer.server().Get("/quick", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"ok\": true}", "application/json");
  });
  peer.start();

  auto client = std::make_shared<CurlHttpClient>();  // standard limits: 15 s to the head
  // A quick reply shows getWithin works normally before its own limit is tested.
  const HttpResult quick = runSync(client->getWithin(peer.url("/quick"), {}, 1500ms));
  EXPECT_EQ(quick.statusCode, 200);
  EXPECT_EQ(quick.body, "{\"ok\": true}");

  const auto start = std::chrono::steady_clock::now();
  const HttpResult late = runSync(client->getWithin(peer.url("/status"), {}, 1500ms));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  released.notify_all();
  EXPECT_EQ(late.failure, HttpFailure::Transport);
  EXPECT_FALSE(late.statusCode);
  EXPECT_EQ(late.statusText, "Reply took too long: not complete within 1.5 seconds");
  // Well below the standard 15 s, so the request's own 1.5 s limit ended it.
  EXPECT_LT(elapsed, 14s);  // the request's own limit, not the standard 15 s
}

TEST_F(TransportTest, ServerThatNeverAnswersTimesOutAfterTheHeadTimeOut) {
  // The standard settings: 15 s to connect and 15 s to the reply's head, 60 s in all, and a
  // reply slower than 1 KiB/s over 10 s fails. The test runs them shortened.
  const CurlHttpClient::Options standard;
  EXPECT_EQ(standard.connectTimeout, 15000ms);
  EXPECT_EQ(standard.headTimeout, 15000ms);
  EXPECT_EQ(standard.transferTimeout, 60000ms);
  EXPECT_EQ(standard.lowSpeedBytesPerSecond, 1024);
  EXPECT_EQ(standard.lowSpeedTime, 10000ms);

  std::mutex mutex;
  std::condition_variable released;
  bool done = false;
  TlsPeer peer(pki_->local);
  // The handler waits up to 60 s on the condition variable, so only the client's head time-out can
  // end the exchange early.
  peer.server().set_read_timeout(60, 0);
  peer.server().Post("/", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    released.wait_for(lock, 60s, [&] { return done; });
    res.set_content("too late", "text/plain");
  });
  peer.start();

  CurlHttpClient::Options quick;
  quick.headTimeout = 1500ms;
  const auto start = std::chrono::steady_clock::now();
  ServerResponse r = post(peer.url(), "Message-Type: x\n", std::make_shared<CurlHttpClient>(quick));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  released.notify_all();

  EXPECT_EQ(r.statusCode, 400);
  EXPECT_EQ(r.statusText, "No reply from server within 1.5 seconds");
  EXPECT_FALSE(r.body);
  const ErrorMessage display(r);
  EXPECT_EQ(display.displayText.rfind("[ERROR]: ", 0), 0u) << display.displayText;
  // The lower bound leaves room for timer slack under 1.5 s.
  EXPECT_GE(elapsed, 1400ms);
  EXPECT_LT(elapsed, 30s);  // not the peer's 60 s: the client gave up
}

// A peer that sends the head at once and then `bytes` every `every` until the client goes away
// (or `limit` passes, so that a client that never gives up ends the test with a failure).
void serveTrickle(TlsPeer& peer, size_t bytes, std::chrono::milliseconds every, std::chrono::seconds limit) {
  peer.server().Post("/", [=](const httplib::Request&, httplib::Response& res) {
    const auto end = std::chrono::steady_clock::now() + limit;
    res.set_chunked_content_provider("text/plain", [=](size_t offset, httplib::DataSink& sink) {
      if (std::chrono::steady_clock::now() > end) {
        sink.done();
        return true;
      }
      if (offset > 0) std::this_thread::sleep_for(every);
      const std::string piece = offset == 0 ? std::string("a: ") : std::string(bytes, 'x');
      return sink.write(piece.data(), piece.size());
    });
  });
}

// The stall and the unfinished transfer are told apart only by the status text.
TEST_F(TransportTest, TricklingRepliesTakeTooLong) {
  struct Case {
    std::string name;
    size_t bytes;
    std::chrono::milliseconds every;
    CurlHttpClient::Options options;
    std::string message;
  };
  // 2 bytes every 100 ms is about 20 bytes/s, far below 1024, so one second of measuring is enough
  // to fail.
  CurlHttpClient::Options slow;  // 2 bytes per 100 ms under a 1 KiB/s floor
  slow.lowSpeedTime = 1000ms;
  // About 80 KiB/s at 4096 bytes every 50 ms, but the peer keeps sending for 20 s, so the 1.5 s
  // transfer limit ends it first.
  CurlHttpClient::Options endless;  // fast enough, but never finished
  endless.lowSpeedBytesPerSecond = 0;
  endless.transferTimeout = 1500ms;
  const Case cases[] = {
      {"below the speed floor", 2, 100ms, slow,
       "Reply took too long: less than 1024 bytes per second over 1 seconds"},
      {"beyond the whole deadline", 4096, 50ms, endless, "Reply took too long: not complete within 1.5 seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TlsPeer peer(pki_->local);
    serveTrickle(peer, c.bytes, c.every, 20s);
    peer.start();
    ServerResponse r = post(peer.url(), "x", std::make_shared<CurlHttpClient>(c.options));
    EXPECT_EQ(r.statusCode, 400);
    EXPECT_EQ(r.statusText, c.message);
    EXPECT_FALSE(r.body);
    EXPECT_EQ(r.errorMessage(), "[ERROR]: " + c.message);
  }
}

// Sets a flag when the coroutine frame holding it is destroyed.
struct FrameEnd {
  bool* ended;
  ~FrameEnd() { *ended = true; }
};

// after is set only if the co_await resumes the coroutine; ended is set whenever its frame goes
// away. Both point to locals of the test that outlive the pump.
Task<void> postAndMark(std::shared_ptr<HttpClient> client, std::string url, bool* after, bool* ended) {
  FrameEnd end{ended};
  HttpController http(std::move(client));
  ServerResponse r = co_await http.sendToServer(std::move(url), "Message-Type: x\n", "test");
  *after = true;
}

// Runs the main context until the condition holds or the limit passes. It returns the condition's
// final value, so a time-out reads as false.
template <typename Cond>
bool pumpUntil(Cond cond, std::chrono::seconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!cond() && std::chrono::steady_clock::now() < end) detail::iterateMainContext(false);
  return cond();
}

// The peer holds every request until release(), and the 60 s head time-out is far away, so only
// cancellation can end each exchange. hits reaches 1 in the first part and 2 in the second.
TEST_F(TransportTest, CancellingTheOwnerAbortsTheTransferAndEndsTheFlow) {
  std::mutex mutex;
  std::condition_variable released;
  bool done = false;
  std::atomic<int> hits{0};
  TlsPeer peer(pki_->local);
  peer.server().set_read_timeout(60, 0);
  peer.server().Post("/", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    std::unique_lock lock(mutex);
    released.wait_for(lock, 60s, [&] { return done; });
    res.set_content("Message-Type: x", "text/plain");
  });
  peer.start();
  auto release = [&] {
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    released.notify_all();
  };

  // The time-outs stay far away: only the cancellation can end the exchange in time.
  CurlHttpClient::Options patient;
  patient.headTimeout = 60000ms;
  auto client = std::make_shared<CurlHttpClient>(patient);

  // Through the flow: the owner goes, the flow ends without running the code after the await.
  {
    CancellationSource owner;
    bool after = false, ended = false;
    spawn(owner, postAndMark(client, peer.url(), &after, &ended), "TransportTest");
    // Cancelling only after the request has reached the peer makes the test cover an abort during
    // the transfer.
    ASSERT_TRUE(pumpUntil([&] { return hits.load() == 1; }));
    owner.cancel();
    ASSERT_TRUE(pumpUntil([&] { return ended; }));
    EXPECT_FALSE(after);
  }
  // The blocking exchange itself reports the abort while the peer still holds the request.
  {
    CancellationSource owner;
    std::optional<HttpResult> result;
    // perform blocks, so it runs on a worker thread while the test thread cancels the token.
    std::thread worker([&] {
      result = CurlHttpClient::perform(peer.url(), std::string("x"), {}, patient, owner.token());
    });
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (hits.load() < 2 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(hits.load(), 2);
    owner.cancel();
    worker.join();
    {
      std::lock_guard lock(mutex);
      EXPECT_FALSE(done);  // the peer never answered: the client gave up
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->failure, HttpFailure::Transport);
    EXPECT_EQ(result->statusText, CurlHttpClient::kCancelled);
    EXPECT_FALSE(result->body);
  }
  // Wakes both handler calls still waiting, so the peer can stop.
  release();
}

// Each address yields a local 400 whose status text starts with the connect-failure prefix, and
// the error message repeats that text.
TEST_F(TransportTest, MalformedAddressesAreNotSent) {
  for (const std::string url : {"not a url", "ftp://127.0.0.1/list", "file:///etc/passwd", "https://"}) {
    SCOPED_TRACE(url);
    ServerResponse r = post(url, "x");
    EXPECT_EQ(r.statusCode, 400);
    ASSERT_TRUE(r.statusText);
    EXPECT_EQ(r.statusText->rfind("Can not connect to server. Reason: ", 0), 0u) << *r.statusText;
    EXPECT_EQ(r.errorMessage(), "[ERROR]: " + *r.statusText);
  }
}

TEST_F(TransportTest, ServerListRequestPostsAnEmptyBodyWithTheHeaders) {
  Received received;
  TlsPeer peer(pki_->local);
  peer.server().Post("/list", [&](const httplib::Request& req, httplib::Response& res) {
    received.record(req);
    res.set_content("Server-List:\n  - name: a.example\n    short_code: A", "text/plain");
  });
  peer.start();
  // The request has no body, yet it still carries Content-Length 0 and both protocol headers.
  ServerResponse r = runSync(serverListRequest(peer.url("/list")));
  ASSERT_TRUE(r.isOk());
  EXPECT_EQ(received.body, "");
  EXPECT_EQ(received.headers.find("Content-Length")->second, "0");
  EXPECT_EQ(received.headers.find("X-Zelvor-Version")->second, "1.0");
  EXPECT_EQ(received.headers.find("X-Zelvor-Kx-Method")->second, "1");
  EXPECT_TRUE(r.bodyMap->find("Server-List")->isList());
}

TEST_F(TransportTest, FileReadCallsBackByOutcome) {
  Received received;
  TlsPeer peer(pki_->local);
  peer.server().Get("/feed.yaml", [&](const httplib::Request& req, httplib::Response& res) {
    received.record(req);
    res.set_content("version: 1.2.3", "text/yaml");
  });
  peer.server().Get("/gone", [](const httplib::Request&, httplib::Response& res) {
    res.status = 410;
    res.set_content("gone away", "text/plain");
  });
  peer.server().Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  peer.start();

  struct Outcome {
    std::optional<std::string> success;
    std::optional<std::pair<int, std::string>> error;
  };
  // The outcome sits in a shared_ptr copied into both callbacks, so the callbacks never refer to a
  // local that has gone away. The loop runs the main context until the read is finished.
  auto run = [](const std::string& url) {
    auto outcome = std::make_shared<Outcome>();
    FileRead read(
        url, [outcome](int status, const std::string& text) { outcome->error.emplace(status, text); },
        [outcome](const std::string& data) { outcome->success = data; });
    while (!read.finished()) detail::iterateMainContext(true);
    return *outcome;
  };

  Outcome ok = run(peer.url("/feed.yaml"));
  EXPECT_EQ(ok.success, "version: 1.2.3");
  EXPECT_FALSE(ok.error);
  EXPECT_EQ(received.method, "GET");
  // Each header FileRead declares must arrive with exactly its value.
  for (const auto& [name, value] : FileRead::requestHeaders()) {
    auto it = received.headers.find(name);
    ASSERT_NE(it, received.headers.end()) << name;
    EXPECT_EQ(it->second, value);
  }

  Outcome gone = run(peer.url("/gone"));
  EXPECT_FALSE(gone.success);
  EXPECT_EQ(gone.error, std::make_pair(410, std::string("gone away")));

  // 204 calls neither callback.
  Outcome empty = run(peer.url("/empty"));
  EXPECT_FALSE(empty.success);
  EXPECT_FALSE(empty.error);

  test::LogCapture log;
  Outcome refused = run("https://127.0.0.1:1/nothing");
  EXPECT_FALSE(refused.success);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->first, 500);
  EXPECT_FALSE(refused.error->second.empty());
  EXPECT_TRUE(log.contains(refused.error->second));
}

}  // namespace
}  // namespace zelvor
