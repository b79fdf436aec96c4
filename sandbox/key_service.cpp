// SPDX-License-Identifier: GPL-3.0-or-later
#include "key_service.h"

#include <openssl/evp.h>

#include <atomic>

#include "lot_codes.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/log.h"
#include "utils/s_util.h"
#include "utils/s_util_date.h"

namespace zelvor::sandbox {

namespace {
// PBKDF2 rounds for each new login. checkPassword uses the round count stored with the login and
// falls back to this value.
constexpr int kIterations = 100000;
constexpr const char* kCredentialChars = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
// Age is measured from creation, not last use. touchSession drops expired sessions on every call.
constexpr auto kSessionLifetime = std::chrono::hours(2);

// Counts every PBKDF2 run, including failed ones and those for unknown names. It is file-level and
// atomic, so all instances share it and callers need no mutex to bump it.
std::atomic<uint64_t> passwordHashes{0};

// Returns the 32-byte SHA-256 derivation as 64 hex characters, or nullopt when OpenSSL reports
// failure. The salt is the hex text itself, not its decoded bytes, so setLogin and checkPassword
// must both pass the stored hex string.
std::optional<std::string> pbkdf2(const std::string& password, const std::string& saltHex, int iterations) {
  ++passwordHashes;
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(saltHex.data()),
                        static_cast<int>(saltHex.size()), iterations, EVP_sha256(), sizeof out, out) != 1) {
    return std::nullopt;
  }
  return crypto::hex(std::span<const uint8_t>(out, sizeof out));
}

// Accepts 3 to 40 characters that are alphanumeric by isalnum or one of . _ -. For example, "ab"
// is refused and "anna.m" passes.
bool validUsername(const std::string& name) {
  if (name.size() < 3 || name.size() > 40) return false;
  for (char c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
  }
  return true;
}

// Always yields 2*bytes characters; when random bytes are unavailable, that many '0's.
std::string randomHex(size_t bytes) {
  auto random = crypto::randomBytes(bytes);
  return random ? crypto::hex(random->span()) : std::string(bytes * 2, '0');
}

// "in 45 Sekunden", "in 2 Minuten": when a locked login may be tried again.
std::string waitText(std::chrono::seconds wait) {
  // Up to 90 seconds stays in seconds, so 1 gives "in 1 Sekunde" and 75 gives "in 75 Sekunden".
  // Above that it rounds up to minutes: 91 gives (91+59)/60 = 2, "in 2 Minuten".
  const auto s = wait.count();
  if (s <= 90) return "in " + std::to_string(s) + (s == 1 ? " Sekunde" : " Sekunden");
  const auto m = (s + 59) / 60;
  return "in " + std::to_string(m) + " Minuten";
}
}  // namespace

// unknownLogin_ is built once with a random salt and hash at the same iteration count, so checking
// it costs as much as checking a real login.
KeyService::KeyService(SandboxState& state, LoginThrottle::Clock clock)
    : state_(state),
      throttle_(std::move(clock)),
      unknownLogin_({{"salt", randomHex(16)}, {"iterations", kIterations}, {"hash", randomHex(32)}}) {}

uint64_t KeyService::passwordHashesComputed() {
  return passwordHashes.load();
}

// Only these five characters are replaced. Every other byte, including UTF-8, passes through
// unchanged.
std::string KeyService::htmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Validation failures fill *error. A failure of random bytes or hashing returns false with *error
// untouched, so callers need their own fallback message.
bool KeyService::setLogin(nlohmann::json& state, const std::string& username, const std::string& password,
                          const std::string& email, const std::string& displayName, std::string* error) {
  if (!validUsername(username)) {
    if (error) *error = "Der Benutzername muss 3 bis 40 Zeichen lang sein (Buchstaben, Ziffern, . _ -).";
    return false;
  }
  if (password.size() < 8) {
    if (error) *error = "Das Passwort muss mindestens 8 Zeichen lang sein.";
    return false;
  }
  auto salt = crypto::randomBytes(16);
  if (!salt) return false;
  std::string saltHex = crypto::hex(salt->span());
  auto hash = pbkdf2(password, saltHex, kIterations);
  if (!hash) return false;
  // operator[] creates the entry if needed. An existing id and participant_id are kept, so a new
  // password keeps the same participant record.
  auto& login = state["logins"][username];
  if (!login.contains("id")) login["id"] = SUtil::createUuid();
  if (!login.contains("participant_id")) {
    std::string pid = SUtil::createUuid();
    login["participant_id"] = pid;
    // A new participant starts as "unregistered"; statusRecord turns it "complete" when it issues
    // a credential.
    state["participants"][pid] = {{"login", username},
                                  {"status", "unregistered"},
                                  {"created", SUtilDate::convertToMessageDate(DateTime::now())}};
  }
  login["salt"] = saltHex;
  login["iterations"] = kIterations;
  login["hash"] = *hash;
  login["email"] = email;
  // An empty display name falls back to the username.
  login["name"] = displayName.empty() ? username : displayName;
  return true;
}

bool KeyService::checkPassword(const nlohmann::json& login, const std::string& password) {
  // Missing fields hash against an empty salt, and a stored hash of "" can never equal the
  // 64-character result. The comparison runs in constant time.
  auto hash = pbkdf2(password, login.value("salt", ""), login.value("iterations", kIterations));
  std::string stored = login.value("hash", "");
  return hash && crypto::equalConstantTime(crypto::asBytes(*hash), crypto::asBytes(stored));
}

// Prunes expired sessions first. It returns the caller's token only if it still exists; otherwise
// it creates a fresh one, so an expired or unknown token silently becomes a new anonymous session.
std::string KeyService::touchSession(const std::string& token) {
  std::lock_guard guard(mutex_);
  auto now = std::chrono::steady_clock::now();
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    it = (now - it->second.created > kSessionLifetime) ? sessions_.erase(it) : std::next(it);
  }
  if (!token.empty() && sessions_.count(token)) return token;
  // At kMaxSessions, the session with the oldest creation time is evicted before the new one is
  // added.
  if (sessions_.size() >= kMaxSessions) {
    auto oldest = sessions_.begin();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
      if (it->second.created < oldest->second.created) oldest = it;
    }
    sessions_.erase(oldest);
  }
  auto bytes = crypto::randomBytes(32);
  // A 64-character hex token, or a UUID if random bytes are unavailable.
  std::string fresh = bytes ? crypto::hex(bytes->span()) : SUtil::createUuid();
  sessions_[fresh] = Session{now, "", ""};
  return fresh;
}

// Without a signed-in login, the record holds only url_status and a redirect to the login page,
// both carrying the possibly new token the client must keep using.
nlohmann::json KeyService::statusRecord(const std::string& tokenIn, const std::string& origin,
                                        bool issueCredential) {
  std::string token = touchSession(tokenIn);
  const std::string base = origin + "/keys/";
  nlohmann::json record = {{"url_status", base + "status?session=" + token}};
  std::string login;
  {
    std::lock_guard guard(mutex_);
    login = sessions_[token].login;
  }
  if (login.empty()) {
    record["redirect"] = base + "login?session=" + token;
    return record;
  }
  nlohmann::json loginRecord;
  std::string pid, status;
  std::string credential;
  state_.transact([&](nlohmann::json& state) {
    // If the login was removed from the state, nothing is written and pid stays empty, which signs
    // the session out below.
    if (!state["logins"].contains(login)) return false;
    loginRecord = state["logins"][login];
    pid = loginRecord.value("participant_id", "");
    auto& participant = state["participants"][pid];
    bool changed = false;
    if (issueCredential) {
      std::lock_guard guard(mutex_);
      auto& session = sessions_[token];
      // A credential is issued at most once per session. renew, signIn and logout clear it to
      // allow a new one.
      if (session.credential.empty()) {
        auto fresh = LotCodes::randomText(20, kCredentialChars);
        if (fresh) {
          session.credential = *fresh;
          // Only the SHA-256 digest is stored in the state. The plain credential lives in the
          // session's memory and is repeated in every status reply while the session holds it.
          participant["credential_digest"] = crypto::hex(crypto::sha256(crypto::asBytes(*fresh)));
          participant["status"] = "complete";
          changed = true;
        }
      }
    }
    {
      std::lock_guard guard(mutex_);
      credential = sessions_[token].credential;
    }
    status = participant.value("status", "unregistered");
    // The return value is true only when a credential was written to the participant.
    return changed;
  });
  if (pid.empty()) {
    std::lock_guard guard(mutex_);
    sessions_[token].login.clear();
    record["redirect"] = base + "login?session=" + token;
    return record;
  }
  record["profile"] = {{"id", loginRecord.value("id", "")}, {"name", loginRecord.value("name", login)}};
  record["participant_id"] = pid;
  record["participant_status"] = status;
  record["url_register"] = base + "register?session=" + token;
  record["url_renewal"] = base + "renew?session=" + token;
  record["url_logout"] = base + "logout?session=" + token;
  record["email"] = loginRecord.value("email", "");
  // Always reported as verified; no mail check exists here.
  record["email_verified"] = true;
  if (!credential.empty()) record["credential"] = credential;
  return record;
}

KeyService::Page KeyService::json(const nlohmann::json& record) const {
  Page page;
  page.contentType = "application/json";
  page.body = record.dump();
  return page;
}

// The fault is read from a fresh snapshot on every request, and a missing snapshot means no fault.
KeyService::Page KeyService::status(const std::string& session, const std::string& origin) {
  auto doc = state_.snapshot();
  const KeyServiceFault fault = doc ? KeyServiceFault::fromState(*doc) : KeyServiceFault{};
  if (fault.mode != KeyServiceFault::Mode::None) return faultyStatus(fault, session, origin);
  return json(statusRecord(session, origin, false));
}

// Setting the flag under the mutex keeps a Slow wait from missing it, so stop wakes each waiting
// request at once.
void KeyService::stop() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
}

KeyService::Page KeyService::faultyStatus(const KeyServiceFault& fault, const std::string& session,
                                          const std::string& origin) {
  using Mode = KeyServiceFault::Mode;
  Log::w(tag, "status; answered with the fault " + KeyServiceFault::nameOf(fault.mode));
  switch (fault.mode) {
    case Mode::NotJson: {
      Page page = form("Wartungsarbeiten", "<p>Der Schlüsseldienst ist gerade nicht erreichbar.</p>");
      return page;
    }
    case Mode::Http500: {
      Page page;
      page.status = 500;
      page.contentType = "text/plain; charset=utf-8";
      page.body = "Interner Fehler des Schlüsseldienstes";
      return page;
    }
    case Mode::Slow: {
      std::unique_lock lock(mutex_);
      // Waits fault.seconds, or less if stop is called, then answers normally.
      stopped_.wait_for(lock, std::chrono::seconds(fault.seconds), [this] { return stopping_; });
      lock.unlock();
      return json(statusRecord(session, origin, false));
    }
    case Mode::CredentialWithoutProfile: {
      nlohmann::json record = statusRecord(session, origin, false);
      record.erase("profile");
      // A session without a credential gets one that belongs to nobody: no participant has
      // its digest, so it registers nothing.
      if (!record.contains("credential"))
        record["credential"] = LotCodes::randomText(20, kCredentialChars).value_or("x");
      return json(record);
    }
    case Mode::ForeignRedirect: {
      nlohmann::json record = statusRecord(session, origin, false);
      auto redirect = record.find("redirect");
      if (redirect != record.end() && redirect->is_string()) {
        std::string target = redirect->get<std::string>();
        // Only a redirect, which exists only for a session without a login, is moved to another
        // host. The path and query after the origin are kept.
        if (target.starts_with(origin))
          *redirect = KeyServiceFault::otherHostOrigin(origin) + target.substr(origin.size());
      }
      return json(record);
    }
    case Mode::None:
      break;
  }
  return json(statusRecord(session, origin, false));
}

KeyService::Page KeyService::registerParticipant(const std::string& session, const std::string& origin) {
  return json(statusRecord(session, origin, true));
}

// Clearing first makes statusRecord issue a new credential, whose digest overwrites the
// participant's old one.
KeyService::Page KeyService::renew(const std::string& session, const std::string& origin) {
  {
    // A renewal always hands out a new credential.
    std::lock_guard guard(mutex_);
    auto it = sessions_.find(session);
    if (it != sessions_.end()) it->second.credential.clear();
  }
  return json(statusRecord(session, origin, true));
}

// The session keeps its token, so the reply redirects to the login page under the same session.
KeyService::Page KeyService::logout(const std::string& session, const std::string& origin) {
  {
    std::lock_guard guard(mutex_);
    auto it = sessions_.find(session);
    if (it != sessions_.end()) {
      it->second.login.clear();
      it->second.credential.clear();
    }
  }
  return json(statusRecord(session, origin, false));
}

// Only the title is escaped. inner is inserted verbatim, so callers must escape any data they put
// in it.
KeyService::Page KeyService::form(const std::string& title, const std::string& inner) const {
  Page page;
  page.body = "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) +
              "</title><style>body{font-family:sans-serif;max-width:28em;margin:3em auto;padding:0 1em}"
              "label{display:block;margin-top:1em}input{width:100%;padding:.4em}button{margin-top:1.5em;"
              "padding:.5em 1.5em}"
              ".fehler{color:#b00020}</style></head><body><h1>" +
              htmlEscape(title) + "</h1>\n" + inner + "\n</body></html>\n";
  return page;
}

KeyService::Page KeyService::loginPage(const std::string& sessionIn, const std::string&) {
  std::string session = touchSession(sessionIn);
  // The token goes into an HTML attribute, hence the escaping.
  std::string s = htmlEscape(session);
  return form(
      "Anmeldung beim Schlüsseldienst",
      "<p>Melde Dich an, um Deine Identität für den Zelvor-Sandkasten zu bestätigen.</p>"
      "<form method=\"post\" action=\"/keys/login\"><input type=\"hidden\" name=\"session\" value=\"" +
          s +
          "\"><label>Benutzername<input name=\"username\" autocomplete=\"username\"></label>"
          "<label>Passwort<input name=\"password\" type=\"password\" "
          "autocomplete=\"current-password\"></label>"
          "<button type=\"submit\">Anmelden</button></form>"
          "<p>Noch kein Zugang? <a href=\"/keys/signup?session=" +
          s + "\">Jetzt registrieren</a></p>");
}

KeyService::Page KeyService::loginPost(const std::string& sessionIn, const std::string& username,
                                       const std::string& password, const std::string& address,
                                       const std::string& origin) {
  std::string session = touchSession(sessionIn);
  // The lock is checked before any hashing, so a locked name and address cost no PBKDF2.
  // retryAfterSeconds carries the remaining wait.
  if (auto wait = throttle_.lockedFor(username, address); wait.count() > 0) {
    Log::w(tag, "loginPost; locked after too many failed logins");
    Page page = loginPage(session, origin);
    page.status = 429;
    page.retryAfterSeconds = static_cast<int>(wait.count());
    // Inserts the message just above the form, which the login page always contains.
    page.body.insert(page.body.find("<form"),
                     "<p class=\"fehler\">Zu viele fehlgeschlagene Anmeldeversuche. Bitte versuche es " +
                         waitText(wait) + " erneut.</p>");
    return page;
  }
  auto snapshot = state_.snapshot();
  const bool known = snapshot && (*snapshot)["logins"].contains(username);
  // An unknown name is checked against a record no password matches, at the same cost.
  const bool matches = checkPassword(known ? (*snapshot)["logins"][username] : unknownLogin_, password);
  if (!known || !matches) {
    Log::w(tag, "loginPost; login refused");
    // A refused login counts against the name and address pair whether or not the name exists.
    throttle_.failed(username, address);
    Page page = loginPage(session, origin);
    page.status = 401;
    page.body.insert(page.body.find("<form"),
                     "<p class=\"fehler\">Benutzername oder Passwort ist falsch.</p>");
    return page;
  }
  throttle_.succeeded(username);
  return signIn(session, username);
}

// Logs the session in (a fresh login has no credential yet) and sends the browser to the
// confirmation page.
KeyService::Page KeyService::signIn(const std::string& session, const std::string& username) {
  {
    std::lock_guard guard(mutex_);
    sessions_[session].login = username;
    sessions_[session].credential.clear();
  }
  Page page;
  page.status = 303;
  page.location = "/keys/done?session=" + session + "&success=1";
  return page;
}

KeyService::Page KeyService::signupPage(const std::string& sessionIn, const std::string&) {
  std::string s = htmlEscape(touchSession(sessionIn));
  return form(
      "Registrierung beim Schlüsseldienst",
      "<form method=\"post\" action=\"/keys/signup\"><input type=\"hidden\" name=\"session\" value=\"" + s +
          "\"><label>Benutzername<input name=\"username\" autocomplete=\"username\"></label>"
          "<label>E-Mail-Adresse<input name=\"email\" type=\"email\"></label>"
          "<label>Passwort (mindestens 8 Zeichen)<input name=\"password\" type=\"password\" "
          "autocomplete=\"new-password\"></label>"
          "<label>Passwort wiederholen<input name=\"password2\" type=\"password\" "
          "autocomplete=\"new-password\"></label>"
          "<button type=\"submit\">Registrieren</button></form>"
          "<p>Schon registriert? <a href=\"/keys/login?session=" +
          s + "\">Zur Anmeldung</a></p>");
}

KeyService::Page KeyService::signupPost(const std::string& sessionIn, const std::string& username,
                                        const std::string& email, const std::string& password,
                                        const std::string& repeat, const std::string& origin) {
  std::string session = touchSession(sessionIn);
  std::string error;
  // A mismatch is reported before any state is touched.
  if (password != repeat) error = "Die beiden Passwörter stimmen nicht überein.";
  if (error.empty()) {
    state_.transact([&](nlohmann::json& state) {
      // The duplicate-name check and the write of the new login happen in the same transact call.
      // Returning false there marks that nothing changed.
      if (state["logins"].contains(username)) {
        error = "Dieser Benutzername ist bereits vergeben.";
        return false;
      }
      if (!setLogin(state, username, password, email, username, &error)) {
        if (error.empty()) error = "Die Registrierung ist fehlgeschlagen.";
        return false;
      }
      return true;
    });
  }
  if (!error.empty()) {
    Page page = signupPage(session, origin);
    page.status = 400;
    page.body.insert(page.body.find("<form"), "<p class=\"fehler\">" + htmlEscape(error) + "</p>");
    return page;
  }
  // A successful signup signs the session in directly, without asking for the password again.
  return signIn(session, username);
}

// Confirmation page for /keys/done. The session and the success flag in the query are not read.
KeyService::Page KeyService::donePage(const std::string&) {
  return form("Anmeldung erfolgreich",
              "<p>Deine Identität ist bestätigt. Die Zelvor-App schließt die Registrierung jetzt ab; "
              "Du kannst dieses Fenster schließen.</p>");
}

}  // namespace zelvor::sandbox
