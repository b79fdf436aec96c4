// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scripted voting server behind a fake HttpClient (installed with HttpClient::setFactory for
// the life of the object): each POST is handed to `handler` with its URL and the request as a
// map (nothing for a text that is no YAML map); the handler's reply text is answered with
// status 200, or its HttpResult as it stands; a GET goes to the GET handler likewise. A `gate`,
// when set, is awaited before either handler runs, so a test can hold requests in flight. The server has real keys so replies can
// be signed and lot contents encrypted as a real server would.
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "objects/api_server.h"
#include "platform/http_client.h"
#include "utils/crypt/key_pair.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/yaml/yaml_converter.h"
#include "utils/yaml/yaml_writer.h"

namespace zelvor::test {

class FakeVotingServer {
 public:
  struct Request {
    std::string url;
    std::string text;
    Value::Map map;  // without the signature line
  };
  using Reply = std::variant<std::string, HttpResult>;
  using Handler = std::function<Reply(const Request&)>;
  using Gate = std::function<Task<void>(const Request&)>;
  // Answers a GET (a key service's status address); unset: 404.
  using GetHandler = std::function<Reply(const std::string& url)>;

  FakeVotingServer() : ed(*MyEcCrypt::createKeyPairEd()), x(*MyEcCrypt::createKeyPairX()) {
    auto self = state_;
    HttpClient::setFactory([self] { return std::make_shared<Client>(self); });
  }
  ~FakeVotingServer() { HttpClient::setFactory(nullptr); }
  FakeVotingServer(const FakeVotingServer&) = delete;
  FakeVotingServer& operator=(const FakeVotingServer&) = delete;

  void setHandler(Handler h) { state_->handler = std::move(h); }
  void setGate(Gate g) { state_->gate = std::move(g); }
  void setGetHandler(GetHandler h) { state_->getHandler = std::move(h); }
  // Every address asked for by GET, in order.
  const std::vector<std::string>& gets() const { return state_->gets; }
  const std::vector<Request>& requests() const { return state_->requests; }
  void clearRequests() { state_->requests.clear(); }

  // Base64 of the Ed25519 then the X25519 public key.
  std::string publicKeysConcat() const { return MyEcCrypt::concatPublicKeys(ed.publicKey, x.publicKey); }
  // The reply text of a map (the YAML form), signed with the server's key when asked.
  std::string reply(const Value::Map& map, bool sign = true) const {
    std::string text = YamlWriter::write(map);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (!sign) return text;
    return "Signature: '" + MyEcCrypt::createSignatureString(text, ed).value() + "'\n" + text;
  }
  // The message cipher text of clear for an account's X25519 key.
  std::string encryptFor(const PublicKey& accountX, const std::string& clear) const {
    return MyAesCrypt::encryptMessage(x, clear, accountX).value();
  }
  // A server object that knows these keys.
  std::shared_ptr<ApiServer> server(const std::string& url = "https://vote.test") const {
    auto s = std::make_shared<ApiServer>(url);
    s->serverPublicKeys = publicKeysConcat();
    s->createPublicKeysFromConcat();
    return s;
  }

  KeyPairEd ed;
  KeyPairX x;

 private:
  struct State {
    Handler handler;
    Gate gate;
    GetHandler getHandler;
    std::vector<Request> requests;
    std::vector<std::string> gets;
  };
  class Client : public HttpClient {
   public:
    explicit Client(std::shared_ptr<State> s) : state_(std::move(s)) {}
    Task<HttpResult> post(std::string url, std::string body, HttpHeaders) override {
      Request request{url, body, {}};
      std::string unsigned_ = body;
      if (unsigned_.rfind("Signature: ", 0) == 0) unsigned_ = unsigned_.substr(unsigned_.find('\n') + 1);
      auto parsed = YamlConverter::parse(unsigned_);
      if (parsed && parsed->isMap()) request.map = parsed->asMap();
      state_->requests.push_back(request);
      if (Gate gate = state_->gate) co_await gate(request);
      Reply reply = state_->handler ? state_->handler(request) : Reply(HttpResult{});
      if (auto* text = std::get_if<std::string>(&reply)) {
        HttpResult r;
        r.statusCode = 200;
        r.statusText = "OK";
        r.body = *text;
        co_return r;
      }
      co_return std::get<HttpResult>(reply);
    }
    Task<HttpResult> get(std::string url, HttpHeaders) override {
      state_->gets.push_back(url);
      // A named request: GCC mishandles a temporary built inside a co_await expression.
      Request asked{url, "", {}};
      if (Gate gate = state_->gate) co_await gate(asked);
      if (!state_->getHandler) {
        HttpResult r;
        r.statusCode = 404;
        r.statusText = "Not Found";
        co_return r;
      }
      Reply reply = state_->getHandler(url);
      if (auto* text = std::get_if<std::string>(&reply)) {
        HttpResult r;
        r.statusCode = 200;
        r.statusText = "OK";
        r.body = *text;
        co_return r;
      }
      co_return std::get<HttpResult>(reply);
    }

   private:
    std::shared_ptr<State> state_;
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

inline std::string messageType(const FakeVotingServer::Request& r) {
  const Value* t = r.map.find("Message-Type");
  return t && t->isText() ? t->asText() : "";
}

}  // namespace zelvor::test
