// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/server_user_manager/key_manager_page_controller.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "controller/main_controller.h"
#include "objects/api_server.h"
#include "objects/wallet.h"
#include "platform/browser_window.h"
#include "platform/platform.h"
#include "ui/home/index_controller.h"
#include "ui/page_navigation.h"
#include "ui/server_user_manager/server_user_manager_controller.h"
#include "utils/log.h"
#include "utils/value/json_reader.h"

namespace zelvor {

namespace {
// Shown when there is no window factory, or the factory gives no window and leaves the error text
// empty.
constexpr const char* kNoWindow = "Auf diesem System kann kein Browserfenster geöffnet werden.";
constexpr const char* kTooLong =
    "Die Identitätsprüfung wurde nicht rechtzeitig abgeschlossen. Bitte versuche es erneut.";
constexpr const char* kUnsafeAddress = "Der Schlüsseldienst nannte eine unsichere Adresse: ";

// Lowercases byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above
// 127.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Only the exact key "credential" matches by equality, while token, secret and password match
// anywhere in the key: "refreshToken" counts as secret.
bool isSecretKey(const std::string& key) {
  const std::string k = lower(key);
  return k == "credential" || k.find("token") != std::string::npos || k.find("secret") != std::string::npos ||
         k.find("password") != std::string::npos;
}

// Recursive: a map replaces the value of each secret key with "***", a list is redacted item by
// item, and a text containing "://" loses its query and fragment; other values pass unchanged.
Value redact(const Value& value) {
  if (value.isMap()) {
    Value::Map out;
    for (const auto& [key, item] : value.asMap())
      out.set(key, isSecretKey(key) ? Value("***") : redact(item));
    return Value(std::move(out));
  }
  if (value.isList()) {
    Value::List out;
    for (const auto& item : value.asList()) out.push_back(redact(item));
    return Value(std::move(out));
  }
  if (value.isText() && value.asText().find("://") != std::string::npos)
    return Value(KeyManagerPageController::addressForLog(value.asText()));
  return value;
}
}  // namespace

const char* toString(RegStatus status) {
  switch (status) {
    case RegStatus::none:
      return "none";
    case RegStatus::startLogin:
      return "startLogin";
    case RegStatus::registerKeys:
      return "registerKeys";
    case RegStatus::finish:
      return "finish";
    case RegStatus::canceled:
      return "canceled";
    case RegStatus::aborted:
      return "aborted";
    case RegStatus::error:
      return "error";
  }
  return "?";
}

KeyManagerPageController::KeyManagerPageController(std::shared_ptr<HttpClient> client)
    : Controller("KeyManagerPageController"), mainController(MainController::to()), client_(std::move(client)) {}

// The handlers are cleared before closing, so closing the window does not call back into a
// controller being destroyed.
KeyManagerPageController::~KeyManagerPageController() {
  // The window never outlives its page.
  if (browserWindow) {
    browserWindow->setClosedHandler({});
    browserWindow->setLoadHandler({});
    browserWindow->clearData();
    browserWindow->close();
  }
}

void KeyManagerPageController::runFlow(Task<void> flow) {
  // Bound to this controller: leaving the page aborts a status request in flight.
  spawnOwned(std::move(flow));
}

void KeyManagerPageController::initController(std::shared_ptr<ApiServer> server, int routeId) {
  apiServer = std::move(server);
  routeId_ = routeId;
}

// isForeignRedirect starts as true, so a poll before any redirect asks for the status again
// instead of registering.
void KeyManagerPageController::_restoreDefaultsAfterCancel() {
  serverResponse = ServerResponse();
  keyData.reset();
  redirect.reset();
  urlStatus.reset();
  keyServerRequest = false;
  showWebView = false;
  waitingForOpenWindowClick = false;
  isForeignRedirect = true;
  windowUrl.clear();
}

// Order matters: the old window goes, state is reset, and the generation is raised so replies and
// waits of an earlier round change nothing; only then do the counters reset and the first request
// start.
void KeyManagerPageController::startRegistration() {
  // A window of an earlier round would keep a session the new round knows nothing of.
  closeBrowserWindow();
  _restoreDefaultsAfterCancel();
  ++generation_;
  pollScheduled_ = false;
  polls_ = 0;
  automaticFollowUps_ = 0;
  waitingForOpenWindowClick = true;
  regStatus = RegStatus::startLogin;
  updateMe();
  requestApiStatus();
}

void KeyManagerPageController::requestApiStatus(std::optional<std::string> url) {
  runFlow(_requestApiStatus(std::move(url), generation_));
}

// An empty message keeps whatever error the last response already holds.
void KeyManagerPageController::failWith(std::string message) {
  regStatus = RegStatus::error;
  // Without an address the open-window card would offer nothing to open.
  if (windowUrl.empty()) waitingForOpenWindowClick = false;
  if (!message.empty()) serverResponse.setErrorMessage(std::move(message));
  updateMe();
}

Task<void> KeyManagerPageController::_requestApiStatus(std::optional<std::string> url, unsigned generation) {
  auto self = std::static_pointer_cast<KeyManagerPageController>(shared_from_this());
  // Allows at most one status request at a time, and none once the round is finished, canceled,
  // aborted or submitting keys.
  if (regStatus == RegStatus::finish || regStatus == RegStatus::canceled || regStatus == RegStatus::aborted ||
      regStatus == RegStatus::registerKeys || keyServerRequest) {
    Log::d(tag, std::string("requestApiStatus: not now (") + toString(regStatus) +
                    (keyServerRequest ? ", a request runs)" : ")"));
    co_return;
  }
  if (!apiServer) co_return;
  // The address is taken in this order: the given url, then the url_status the service reported,
  // then the server's key manager address.
  const std::string address = url ? *url : urlStatus ? *urlStatus : apiServer->keyManagerUrl;
  if (!acceptableAddress(address)) {
    Log::w(tag, "requestApiStatus: refused address " + addressForLog(address));
    failWith(kUnsafeAddress + addressForLog(address));
    co_return;
  }

  // Each request gets a number, so the reply of an older request cannot clear the guard of a newer
  // one.
  const unsigned me = ++nextRequest_;
  keyServerRequest = true;
  requestOwner_ = me;
  updateMe();
  Log::d(tag, "_loadDataFromKeyServer: " + addressForLog(address));
  auto client = client_ ? client_ : HttpClient::create();
  HttpHeaders headers;
  headers.emplace_back(std::string("Accept"), std::string("application/json"));
  HttpResult reply = co_await client->getWithin(address, std::move(headers), statusTimeout);
  // Only the request that set the guard clears it.
  if (requestOwner_ == me) keyServerRequest = false;
  // A reply from an earlier round, or after cancel or abort, is dropped; only the view is updated.
  if (generation != generation_ || regStatus == RegStatus::canceled || regStatus == RegStatus::aborted) {
    updateMe();
    co_return;
  }
  // A failed reply keeps the text "error", which is not JSON, so _parseJson fails and sets the
  // error state.
  std::string text("error");
  if (reply.failure == HttpFailure::None && reply.statusCode && *reply.statusCode >= 200 &&
      *reply.statusCode < 300 && reply.body) {
    text = std::move(*reply.body);
  } else {
    Log::w(tag, "_loadDataFromKeyServer: " + addressForLog(address) + " failed: " +
                    (reply.statusCode ? std::to_string(*reply.statusCode) + " " : std::string()) + reply.statusText);
  }
  if (!_parseJson(text) || regStatus == RegStatus::error) {
    updateMe();
    co_return;
  }

  const bool hasCredential = keyData && keyData->credential;
  if (redirect && !hasCredential) {
    // While the window is open the participant is on the service's pages: keep polling.
    if (!webTabIsOpen) {
      showWebView = true;
      // The redirect is foreign when its host differs, case-insensitively, from the key manager's
      // host; polls then ask for the status again instead of registering.
      isForeignRedirect = hostOf(*redirect) != hostOf(apiServer->keyManagerUrl);
      if (!acceptableAddress(*redirect)) {
        const std::string refused = addressForLog(*redirect);
        redirect.reset();  // never offered ("Go") either
        showWebView = false;
        failWith(kUnsafeAddress + refused);
        co_return;
      }
      // The redirect is only offered through the open-window card, not opened at once.
      externalWebGoTo(*redirect);
      redirect.reset();
    }
  } else {
    showWebView = false;
    // No page to show: the open-window card would offer nothing.
    if (windowUrl.empty()) waitingForOpenWindowClick = false;
    if (keyData) {
      // Logged in: the service's pages have done their part.
      if (webTabIsOpen) closeBrowserWindow();
      if (hasCredential) {
        co_await _registerParticipant();
        co_return;
      }
      // No credential yet: ask for one (register or renew) on the schedule, never at once.
      if (automaticFollowUps_ >= maxAutomaticFollowUps) {
        Log::w(tag, "requestApiStatus: no credential after " + std::to_string(automaticFollowUps_) + " follow-ups");
        failWith("");
        co_return;
      }
      // Example: participant_status "unregistered" schedules a registration; any other value,
      // absent included, schedules a renewal.
      schedule(keyData->participantStatus == "unregistered" ? FollowUp::registerParticipant : FollowUp::renewal);
    } else if (regStatus != RegStatus::finish && regStatus != RegStatus::canceled &&
               regStatus != RegStatus::aborted) {
      regStatus = RegStatus::startLogin;
    }
  }
  // While the window is open and no credential has arrived, another check follows after
  // pollInterval.
  if (webTabIsOpen && (!keyData || !keyData->credential)) {
    Log::d(tag, "requestApiStatus; webTabIsOpen => DELAYED requestApiStatus");
    schedule(FollowUp::poll);
  }
  updateMe();
}

void KeyManagerPageController::schedule(FollowUp what) {
  // At most one follow-up waits at a time; a second call while one waits is dropped, even when it
  // asks for another kind.
  if (pollScheduled_) return;
  pollScheduled_ = true;
  const unsigned generation = generation_;
  // A weak reference, so the wait does not keep the controller alive.
  std::weak_ptr<Controller> weak = weak_from_this();
  runFlow([](std::weak_ptr<Controller> weak, unsigned generation, FollowUp what,
             std::chrono::milliseconds wait) -> Task<void> {
    co_await delay(static_cast<unsigned>(wait.count()));
    auto self = std::static_pointer_cast<KeyManagerPageController>(weak.lock());
    // A gone controller or a new round ends the wait without effect.
    if (!self || generation != self->generation_) co_return;
    self->pollScheduled_ = false;
    self->runScheduled(what);
  }(weak, generation, what, pollInterval));
}

void KeyManagerPageController::runScheduled(FollowUp what) {
  if (regStatus == RegStatus::canceled || regStatus == RegStatus::aborted || regStatus == RegStatus::finish)
    return;
  if (what == FollowUp::poll) {
    // polls_ was reset to 0 by startRegistration, so the window is checked at most maxPolls times
    // before the round fails.
    if (++polls_ > maxPolls) {
      Log::w(tag, "requestApiStatus: polling ended after " + std::to_string(maxPolls) + " checks");
      closeBrowserWindow();
      failWith(kTooLong);
      return;
    }
    // A foreign redirect, or no participant data yet, means asking the service again; otherwise
    // the poll turns into a registration.
    if (isForeignRedirect || !keyData) {
      requestApiStatus();
      return;
    }
    what = FollowUp::registerParticipant;
  }
  // Counts registrations and renewals together, against the maxAutomaticFollowUps limit checked in
  // _requestApiStatus.
  ++automaticFollowUps_;
  if (what == FollowUp::registerParticipant)
    onRegister();
  else
    onRenewal();
}

void KeyManagerPageController::onRegister() {
  // Without a register address nothing happens.
  if (keyData && keyData->urlRegister) requestApiStatus(*keyData->urlRegister);
}

void KeyManagerPageController::onRenewal() {
  if (keyData && keyData->urlRenewal) requestApiStatus(*keyData->urlRenewal);
}

void KeyManagerPageController::onLogout() {
  if (keyData && keyData->urlLogout) requestApiStatus(*keyData->urlLogout);
  // The participant data goes at once, before the logout reply arrives; that reply may set it
  // again through _parseJson.
  keyData.reset();
  updateMe();
}

void KeyManagerPageController::externalWebGoTo(const std::string& url) {
  if (!acceptableAddress(url)) {
    failWith(kUnsafeAddress + addressForLog(url));
    return;
  }
  windowUrl = url;
  waitingForOpenWindowClick = true;
  updateMe();
}

void KeyManagerPageController::onOpenBrowserWindow() {
  // Nothing happens without an address to open.
  if (windowUrl.empty()) return;
  waitingForOpenWindowClick = false;
  webTabIsOpen = true;
  _onOpenBrowserWindow();
  // Cleared after showing, so the card stops offering the same address.
  windowUrl.clear();
  updateMe();
}

void KeyManagerPageController::_onOpenBrowserWindow() {
  if (!browserWindow) {
    auto factory = Platform::instance().browserWindows;
    std::string error = kNoWindow;
    // The window is made for the key manager's host, or an empty host without a server; the
    // factory may fill error.
    if (factory) browserWindow = factory->create(apiServer ? hostOf(apiServer->keyManagerUrl) : "", &error);
    if (!browserWindow) {
      Log::e(tag, "_onOpenBrowserWindow: " + error);
      webTabIsOpen = false;
      failWith(error.empty() ? kNoWindow : error);
      return;
    }
    std::weak_ptr<Controller> weak = weak_from_this();
    browserWindow->setClosedHandler([weak] {
      // Closing the window by hand cancels the round through onWindowCosed.
      if (auto self = std::static_pointer_cast<KeyManagerPageController>(weak.lock())) self->onWindowCosed();
    });
    // Load reports are only logged, each address without query or fragment.
    browserWindow->setLoadHandler([tag = tag](const BrowserWindow::LoadReport& report) {
      switch (report.kind) {
        case BrowserWindow::LoadReport::Kind::started:
          Log::d(tag, "onLoadStart: " + addressForLog(report.url));
          break;
        case BrowserWindow::LoadReport::Kind::finished:
          Log::d(tag, "onLoadStop: " + addressForLog(report.url));
          break;
        case BrowserWindow::LoadReport::Kind::failed:
          Log::w(tag, "onLoadError: " + addressForLog(report.url) + " " + std::to_string(report.errorCode) + " " +
                          report.description);
          break;
      }
    });
  }
  // An existing window is reused and only moves to the new address.
  browserWindow->show(windowUrl);
  // A second later the first check; then once a second while the window is open.
  schedule(FollowUp::poll);
}

void KeyManagerPageController::closeBrowserWindow() {
  webTabIsOpen = false;
  showWebView = false;
  if (!browserWindow) return;
  // The window is moved out first and its closed handler cleared, so closing it here does not
  // trigger onCancel.
  auto window = std::move(browserWindow);
  browserWindow.reset();
  window->setClosedHandler({});
  window->clearData();
  window->close();
}

void KeyManagerPageController::onCancel() {
  // A participant whose status is "complete" keeps the current status; onUserAbort sets canceled
  // beforehand in any case.
  if (!(keyData && keyData->participantStatus == "complete")) regStatus = RegStatus::canceled;
  closeBrowserWindow();
  waitingForOpenWindowClick = false;
  // Checks and polls of this round change nothing any more (a submission under way still
  // reports its outcome).
  ++generation_;
  // Lets a later round schedule again; the follow-up still waiting is dropped by its generation
  // check.
  pollScheduled_ = false;
  updateMe();
}

void KeyManagerPageController::onUserAbort() {
  regStatus = RegStatus::canceled;
  onCancel();
}

void KeyManagerPageController::onWindowCosed() {
  Log::d(tag, "onWindowCosed");
  // Only while the window counts as open; closeBrowserWindow clears the handler before it closes
  // the window itself.
  if (webTabIsOpen) onCancel();
}

void KeyManagerPageController::goToIndexPage() {
  closeBrowserWindow();
  // The home screen is updated before navigating to it.
  if (auto index = IndexController::to()) index->updateMe();
  goHomePage();
}

bool KeyManagerPageController::onWillPop() {
  // A finished round goes home itself and refuses the pop by returning false.
  if (regStatus == RegStatus::finish) {
    goToIndexPage();
    return false;
  }
  // Any other state aborts, and the raised generation makes requests in flight change nothing.
  regStatus = RegStatus::aborted;
  ++generation_;
  closeBrowserWindow();
  return true;
}

Task<void> KeyManagerPageController::_registerParticipant() {
  auto self = std::static_pointer_cast<KeyManagerPageController>(shared_from_this());
  // Guards against a second submission while one runs or after success.
  if (regStatus == RegStatus::registerKeys || regStatus == RegStatus::finish) {
    Log::d(tag, "_registerParticipant -> ignore & return");
    co_return;
  }
  const auto wallet = mainController ? mainController->wallet : nullptr;
  const auto own = wallet ? wallet->wallet : nullptr;
  if (!own || !apiServer || !keyData || !keyData->credential) {
    failWith("Kein entsperrtes Benutzerprofil");
    co_return;
  }
  regStatus = RegStatus::registerKeys;
  serverResponse.waiting = true;
  updateMe();
  // The one own account takes the service's id and credential; a refused submission puts the
  // previous ones back, so the next save does not store what the server refused.
  auto previousUserId = own->userId;
  // The credential moves out of keyData, so a later attempt needs a status reply that brings it
  // again.
  auto previousCredential = std::move(own->credential);
  own->credential = std::move(keyData->credential);
  keyData->credential.reset();
  own->userId = keyData->participantId;
  ServerResponse response = co_await own->submitIdToServer(apiServer, client_);
  const bool ok = response.isOk("_registerParticipant");
  serverResponse = std::move(response);
  bool done = false;
  if (ok) {
    // The wallet is saved only after the server accepted, erasing earlier versions; a false result
    // keeps the server's message replaced by the text below.
    done = co_await mainController->saveWallet(wallet, WalletSaver::EarlierVersions::Erase);
    if (!done)
      serverResponse.setErrorMessage("Das Benutzerprofil wurde inzwischen gesperrt oder gewechselt; "
                                     "die Teilnehmerkennung wurde nicht gespeichert.");
  }
  if (done) {
    regStatus = RegStatus::finish;
    // The keys count as valid on the server only once the wallet is saved.
    own->pubKeysOnServerValid = true;
    if (auto index = IndexController::to()) index->updateMe();
  } else {
    regStatus = RegStatus::error;
    // On a refusal or a failed save the previous id and credential go back into the account.
    own->userId = std::move(previousUserId);
    own->credential = std::move(previousCredential);
  }
  updateMe();
}

bool KeyManagerPageController::_parseJson(const std::string& text) {
  std::string why;
  const auto parsed = JsonReader::read(text, &why);
  auto parseError = [&](const std::string& shown) {
    Log::w(tag, "_parseJson; parse error");
    Log::w(tag, shown);
    failWith("");
    return false;
  };
  // Unparsable text, or JSON that is not an object, is logged as an excerpt and fails.
  if (!parsed || !parsed->isMap()) return parseError(Log::excerpt(text));
  const Value::Map& record = parsed->asMap();
  const std::string logged = recordForLog(*parsed);

  const Value* r = record.find("redirect");
  if (r && !r->isNull() && !r->isText()) return parseError(logged);
  // The redirect is replaced by each reply: an absent or null redirect clears it.
  redirect = r && r->isText() ? std::optional<std::string>(r->asText()) : std::nullopt;

  // Unlike redirect, url_status stays from an earlier reply when a reply leaves it out.
  if (const Value* s = record.find("url_status"); s && !s->isNull()) {
    if (!s->isText()) return parseError(logged);
    urlStatus = s->asText();
  }
  // keyData changes only when the reply has a profile key; a profile without the required fields
  // clears it without an error.
  if (record.contains("profile")) {
    bool wrongType = false;
    keyData = KeyData::fromMap(record, &wrongType);
    if (wrongType) return parseError(logged);
  }
  // A credential is accepted only with participant data, from this reply or an earlier one.
  if (const Value* c = record.find("credential"); c && !c->isNull()) {
    if (!c->isText() || !keyData) return parseError(logged);
    keyData->credential = SecureBytes(std::string_view(c->asText()));
  }
  // The email fields are only type-checked; their values are not kept.
  if (const Value* e = record.find("email_verified"); e && !e->isNull() && !e->isBool()) return parseError(logged);
  if (const Value* e = record.find("email"); e && !e->isNull() && !e->isText()) return parseError(logged);

  Log::d(tag, "_parseJson: " + logged);
  Log::d(tag, "_parseJson: redirect: " + (redirect ? addressForLog(*redirect) : std::string("null")) +
                  ", urlStatus: " + (urlStatus ? addressForLog(*urlStatus) : std::string("null")));
  return true;
}

KeyManagerPageController::Card KeyManagerPageController::card() const {
  // An in-page browser covers the page while it follows a redirect; a separate window leaves
  // the page with its card (and "abbrechen").
  if (showWebView && !waitingForOpenWindowClick && !useExternalWebView) return Card::none;
  if (regStatus == RegStatus::finish) return Card::finish;
  if (regStatus == RegStatus::registerKeys) return Card::registerKeys;
  // The open-window card comes before the error card, so an error that still holds an address
  // keeps offering the window.
  if (waitingForOpenWindowClick && useExternalWebView) return Card::openWindow;
  if (regStatus == RegStatus::error) return Card::error;
  if (regStatus == RegStatus::canceled) return Card::canceled;
  return Card::verifying;
}

std::vector<KeyManagerPageController::ButtonEntry> KeyManagerPageController::errorButtons() const {
  // The first three buttons are always there; Go joins while a redirect is held, and three more
  // while participant data is held.
  std::vector<ButtonEntry> buttons{{ErrorButton::back, "Zurück"},
                                   {ErrorButton::restart, "Verifizierung erneut starten"},
                                   {ErrorButton::checkStatus, "Check Status"}};
  if (redirect) buttons.push_back({ErrorButton::go, "Go"});
  if (keyData) {
    buttons.push_back({ErrorButton::logout, "Logout"});
    buttons.push_back({ErrorButton::register_, "Register"});
    buttons.push_back({ErrorButton::renewal, "Renewal"});
  }
  return buttons;
}

std::string KeyManagerPageController::identityCreatedText() const {
  return ServerUserManagerController::identityCreatedText(apiServer ? apiServer->name() : "");
}

std::string KeyManagerPageController::hostOf(const std::string& url) {
  // An address GLib cannot parse, or one without a host, gives an empty host.
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return "";
  const char* host = g_uri_get_host(uri);
  std::string result = host ? lower(host) : "";
  g_uri_unref(uri);
  return result;
}

// https to any host is accepted; http only to a loopback host; anything unparsable or without a
// host is refused.
bool KeyManagerPageController::acceptableAddress(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const std::string scheme = lower(g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "");
  const char* h = g_uri_get_host(uri);
  const std::string host = h ? lower(h) : "";
  g_uri_unref(uri);
  if (host.empty()) return false;
  if (scheme == "https") return true;
  // The IPv6 loopback is checked both bare and in brackets.
  return scheme == "http" && (host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]");
}

std::string KeyManagerPageController::addressForLog(const std::string& url) {
  const size_t cut = url.find_first_of("?#");
  return cut == std::string::npos ? url : url.substr(0, cut);
}

// Logs a redacted copy; the record itself is left unchanged.
std::string KeyManagerPageController::recordForLog(const Value& record) {
  return redact(record).toString();
}

}  // namespace zelvor
