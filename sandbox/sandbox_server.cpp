// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandbox_server.h"

#include <httplib.h>

#include <iostream>

#include "admin_verbs.h"
#include "sandbox_ca.h"
#include "serving_address.h"
#include "update_feed.h"
#include "utils/log.h"
#include "utils/s_utils.h"
#include "utils/value/value.h"

namespace zelvor::sandbox {

namespace {
// A missing parameter and an empty one both yield "", so handlers cannot tell them apart.
std::string param(const httplib::Request& req, const char* name) {
  return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// True when the request announces a body longer than the limit (or an unreadable length).
bool announcesTooMuch(const httplib::Request& req) {
  // Without Content-Length nothing is refused here; the body is then bounded by
  // set_payload_max_length.
  if (!req.has_header("Content-Length")) return false;
  const std::string text = req.get_header_value("Content-Length");
  // At most 18 digits keeps the value below 10^18, so stoull cannot overflow or throw. Empty or
  // non-digit text counts as too much.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return true;
  return std::stoull(text) > SandboxServer::kMaxBody;
}

// Sets Connection: close so the unread body is not taken as the next request on the connection.
void refuseTooLarge(httplib::Response& res) {
  res.status = 413;
  res.set_header("Connection", "close");
  res.set_content("Die Anfrage ist zu groß (höchstens 1 MiB).", "text/plain; charset=utf-8");
}

// Location is set only when non-empty, and Retry-After only when positive.
void send(httplib::Response& res, const KeyService::Page& page) {
  res.status = page.status;
  if (!page.location.empty()) res.set_header("Location", page.location);
  if (page.retryAfterSeconds > 0) res.set_header("Retry-After", std::to_string(page.retryAfterSeconds));
  res.set_content(page.body, page.contentType.c_str());
}
}  // namespace

// Members are initialised in declaration order. state is built from listed.folder, and handler
// refers to state, keys and listed, so all three must precede handler in the struct.
SandboxServer::Served::Served(ListedServer listedIn, SandboxKeys keysIn)
    : listed(std::move(listedIn)),
      keys(std::move(keysIn)),
      state(listed.folder),
      handler(state, keys, listed) {}

// The main server must come first: front() is used for the key service, the server list reply and
// the update feed.
std::vector<std::unique_ptr<SandboxServer::Served>> SandboxServer::makeServed(
    const std::filesystem::path& dir, SandboxKeys mainKeys, SandboxKeys unverifiedKeys) {
  std::vector<std::unique_ptr<Served>> served;
  served.push_back(std::make_unique<Served>(ListedServer::main(dir), std::move(mainKeys)));
  served.push_back(std::make_unique<Served>(ListedServer::unverified(dir), std::move(unverifiedKeys)));
  return served;
}

// servers_ is declared before keyService_, so it is filled before the key service takes the main
// server's state.
SandboxServer::SandboxServer(const std::filesystem::path& dir, SandboxKeys mainKeys,
                             SandboxKeys unverifiedKeys)
    : dir_(dir),
      servers_(makeServed(dir, std::move(mainKeys), std::move(unverifiedKeys))),
      keyService_(servers_.front()->state) {}

SandboxServer::~SandboxServer() = default;

// Each server's description is read from a fresh snapshot, and an unreadable state gives "". The
// list is then rendered by the main server's handler.
std::string SandboxServer::serverList(const std::string& origin) {
  Value::List entries;
  for (const auto& served : servers_) {
    auto doc = served->state.snapshot();
    const std::string description = doc ? (*doc)["server"].value("description", "") : "";
    entries.emplace_back(served->listed.listEntry(origin, description));
  }
  return servers_.front()->handler.serverList(std::move(entries));
}

std::string SandboxServer::originFor(const std::string& hostHeader) const {
  // Only the names the certificate carries, with this port, are taken from the Host header.
  const std::string port = ":" + std::to_string(port_);
  for (const char* h : {"127.0.0.1", "localhost", "[::1]"}) {
    if (hostHeader == std::string(h) + port) return "https://" + hostHeader;
  }
  return defaultOrigin_;
}

// server_ is null until serve() has created it, hence the check.
void SandboxServer::stop() {
  keyService_.stop();
  if (server_) server_->stop();
}

int SandboxServer::serve(const std::string& host, int port) {
  const auto cert = (dir_ / SandboxCa::kServerCert).string();
  const auto key = (dir_ / SandboxCa::kServerKey).string();
  // Certificate and key are read from the data folder; is_valid() is false when either cannot be
  // loaded.
  server_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  if (!server_->is_valid()) {
    std::cerr << "Zertifikat oder Schlüssel in " << dir_.string() << " nicht lesbar.\n";
    return 1;
  }
  server_->set_payload_max_length(kMaxBody);
  // An announced body over the limit is refused before any of it is read: the transport's own
  // limit would first read (and throw away) all of it.
  server_->set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response& res) {
    // Returning 100 lets the client send its body.
    if (!announcesTooMuch(req)) return 100;
    refuseTooLarge(res);
    return 413;
  });
  // Covers clients that send no Expect header; the announced length is checked before routing.
  server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (!announcesTooMuch(req)) return httplib::Server::HandlerResponse::Unhandled;
    refuseTooLarge(res);
    return httplib::Server::HandlerResponse::Handled;
  });
  // The exception is only logged. The client gets a generic 500 with no detail.
  server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Log::e(tag, "exception in a handler");
    res.status = 500;
    res.set_content("Interner Fehler", "text/plain; charset=utf-8");
  });

  // Each handler lives on the heap inside its unique_ptr, so the reference the lambda captures
  // stays valid while servers_ exists.
  for (const auto& served : servers_) {
    MessageHandler& handler = served->handler;
    const std::string path = served->listed.path.empty() ? "/" : served->listed.path;
    server_->Post(path, [this, &handler](const httplib::Request& req, httplib::Response& res) {
      int status = 200;
      res.set_content(handler.handle(req.body, originFor(req.get_header_value("Host")), &status),
                      "text/plain; charset=utf-8");
      res.status = status;
    });
  }
  server_->Post("/server-list", [this](const httplib::Request& req, httplib::Response& res) {
    res.set_content(serverList(originFor(req.get_header_value("Host"))), "text/plain; charset=utf-8");
  });
  // An unreadable state gives a default-constructed feed. The reply depends on ZELVOR_VERSION, and
  // only a 200 is served as YAML.
  server_->Get("/revision/index.yaml.php", [this](const httplib::Request&, httplib::Response& res) {
    auto doc = servers_.front()->state.snapshot();
    const UpdateFeed feed = doc ? UpdateFeed::fromState(*doc) : UpdateFeed{};
    const UpdateFeed::Reply reply = feed.reply(ZELVOR_VERSION);
    res.status = reply.status;
    res.set_content(reply.body, reply.status == 200 ? "text/yaml; charset=utf-8" : "text/plain; charset=utf-8");
  });

  // Shared by the /keys/ routes so every key page is built for the origin the browser used.
  auto origin = [this](const httplib::Request& req) { return originFor(req.get_header_value("Host")); };
  server_->Get("/keys/status", [this, origin](const httplib::Request& req, httplib::Response& res) {
    send(res, keyService_.status(param(req, "session"), origin(req)));
  });
  server_->Get("/keys/register", [this, origin](const httplib::Request& req, httplib::Response& res) {
    send(res, keyService_.registerParticipant(param(req, "session"), origin(req)));
  });
  server_->Get("/keys/renew", [this, origin](const httplib::Request& req, httplib::Response& res) {
    send(res, keyService_.renew(param(req, "session"), origin(req)));
  });
  server_->Get("/keys/logout", [this, origin](const httplib::Request& req, httplib::Response& res) {
    send(res, keyService_.logout(param(req, "session"), origin(req)));
  });
  server_->Get("/keys/login", [this, origin](const httplib::Request& req, httplib::Response& res) {
    send(res, keyService_.loginPage(param(req, "session"), origin(req)));
  });
  // The remote address is passed along with the credentials.
  server_->Post("/keys/login", [this, origin](const httplib::Request& req, httplib::Response& res) {
    send(res, keyService_.loginPost(param(req, "session"), param(req, "username"), param(req, "password"),
                                    req.remote_addr, origin(req)));
  });
  server_->Get("/keys/signup", [this, origin](const httplib::Request& req, httplib::Response& res) {
    send(res, keyService_.signupPage(param(req, "session"), origin(req)));
  });
  server_->Post("/keys/signup", [this, origin](const httplib::Request& req, httplib::Response& res) {
    send(res, keyService_.signupPost(param(req, "session"), param(req, "username"), param(req, "email"),
                                     param(req, "password"), param(req, "password2"), origin(req)));
  });
  // The done page needs only the session, so no origin is taken.
  server_->Get("/keys/done", [this](const httplib::Request& req, httplib::Response& res) {
    send(res, keyService_.donePage(param(req, "session")));
  });

  // bind_to_any_port returns the chosen port. A failed bind_to_port becomes -1, so both paths fail
  // the check below with a value of 0 or less.
  if (port == 0) {
    port_ = server_->bind_to_any_port(host);
  } else {
    port_ = server_->bind_to_port(host, port) ? port : -1;
  }
  if (port_ <= 0) {
    std::cerr << "Kann " << host << ":" << port << " nicht binden.\n";
    return 1;
  }
  const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  defaultOrigin_ = "https://" + shownHost + ":" + std::to_string(port_);
  // Recorded before the line is printed: a verb run once the line is seen finds the address.
  ServingAddress::record(dir_, defaultOrigin_);
  std::cout << "listening on " << defaultOrigin_ << std::endl;
  // Blocks until stop(). The record is then removed whether listening ended normally or not.
  const bool served = server_->listen_after_bind();
  ServingAddress::clear(dir_);
  return served ? 0 : 1;
}

}  // namespace zelvor::sandbox
