// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The key service of the sandbox: identity verification for the client's key manager screen.
//
// JSON status records at <origin>/keys/status (GET). Without a known session the record names
// a new session: {"redirect": login page, "url_status": status address with the session
// token}. Once the browser has logged in on that session, the record describes the
// participant: "profile" {"id", "name"}, "participant_id", "participant_status"
// ("unregistered" until the participant is registered, then "complete"), "url_register",
// "url_renewal", "url_logout", "email", "email_verified", and "credential" once register or
// renewal has issued one. Register and renewal issue a fresh credential for the session
// (kept in memory only; the state keeps its SHA-256), which the client then submits with its
// keys in a key-submission. HTML pages: login, registration of a new login, a done page.
//
// The status address can be switched to a fault (KeyServiceFault, read from the state for every
// status request) so that the client's handling of a broken key service can be tried.
//
// Logins are throttled (LoginThrottle: per name and per client address; a locked login is
// answered with HTTP 429 and a German message), and an unknown name costs the same PBKDF2 work
// as a known one, so the answer's timing does not tell which names exist.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "key_service_fault.h"
#include "login_throttle.h"
#include "sandbox_state.h"

namespace zelvor::sandbox {

class KeyService {
 public:
  static constexpr const char* tag = "KeyService";

  struct Page {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::string location;       // for a 303 redirect
    int retryAfterSeconds = 0;  // for a 429: the Retry-After header
  };

  // clock: for the login throttle (the steady clock unless a test gives its own).
  explicit KeyService(SandboxState& state, LoginThrottle::Clock clock = {});

  // The status record, or the fault the state has switched the status address to.
  Page status(const std::string& session, const std::string& origin);
  Page registerParticipant(const std::string& session, const std::string& origin);
  Page renew(const std::string& session, const std::string& origin);
  Page logout(const std::string& session, const std::string& origin);
  Page loginPage(const std::string& session, const std::string& origin);
  // address: the client's address, for the throttle.
  Page loginPost(const std::string& session, const std::string& username, const std::string& password,
                 const std::string& address, const std::string& origin);
  Page signupPage(const std::string& session, const std::string& origin);
  Page signupPost(const std::string& session, const std::string& username, const std::string& email,
                  const std::string& password, const std::string& repeat, const std::string& origin);
  Page donePage(const std::string& session);

  // Creates or replaces a login (and its identity participant); the password is kept only as
  // a salted PBKDF2-HMAC-SHA-256 hash. False when the name or password is not acceptable.
  static bool setLogin(nlohmann::json& state, const std::string& username, const std::string& password,
                       const std::string& email, const std::string& displayName,
                       std::string* error = nullptr);
  static bool checkPassword(const nlohmann::json& login, const std::string& password);
  // How many password hashes (PBKDF2 runs) this process has computed: a login of an unknown
  // name must cost one just as a known name does.
  static uint64_t passwordHashesComputed();
  static std::string htmlEscape(const std::string& text);

  // Ends the wait of slow status replies at once (the server is stopping).
  void stop();

 private:
  // The status reply under a fault other than none.
  Page faultyStatus(const KeyServiceFault& fault, const std::string& session, const std::string& origin);
  Page signIn(const std::string& session, const std::string& username);
  struct Session {
    std::chrono::steady_clock::time_point created;
    std::string login;
    std::string credential;
  };
  static constexpr size_t kMaxSessions = 2000;

  // The session for the token (a new one when unknown or empty); returns its token.
  std::string touchSession(const std::string& token);
  nlohmann::json statusRecord(const std::string& token, const std::string& origin, bool issueCredential);
  Page json(const nlohmann::json& record) const;
  Page form(const std::string& title, const std::string& inner) const;

  SandboxState& state_;
  LoginThrottle throttle_;
  // Checked in place of a login record for unknown names: a random salt and hash that no
  // password matches, with the same iteration count.
  nlohmann::json unknownLogin_;
  std::mutex mutex_;
  std::map<std::string, Session> sessions_;
  std::condition_variable stopped_;
  bool stopping_ = false;  // guarded by mutex_
};

}  // namespace zelvor::sandbox
