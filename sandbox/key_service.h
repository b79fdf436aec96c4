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
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sandbox_state.h"

namespace zelvor::sandbox {

class KeyService {
 public:
  static constexpr const char* tag = "KeyService";

  struct Page {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::string location;  // for a 303 redirect
  };

  explicit KeyService(SandboxState& state);

  Page status(const std::string& session, const std::string& origin);
  Page registerParticipant(const std::string& session, const std::string& origin);
  Page renew(const std::string& session, const std::string& origin);
  Page logout(const std::string& session, const std::string& origin);
  Page loginPage(const std::string& session, const std::string& origin);
  Page loginPost(const std::string& session, const std::string& username, const std::string& password,
                 const std::string& origin);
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
  static std::string htmlEscape(const std::string& text);

 private:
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
  std::mutex mutex_;
  std::map<std::string, Session> sessions_;
};

}  // namespace zelvor::sandbox
