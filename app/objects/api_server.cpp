// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/api_server.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "objects/group.h"
#include "objects/stored_map_reader.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"
#include "utils/s_utils.h"

namespace zelvor {

std::string ApiServer::name() const {
  GError* error = nullptr;
  // GLib parses the URL. A text it rejects gives "" after the GError is freed. A parsed URI
  // without a host also gives "".
  GUri* uri = g_uri_parse(serverUrl.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_clear_error(&error);
    return "";
  }
  const char* host = g_uri_get_host(uri);
  std::string result = host ? host : "";
  // The host has been copied into result before the URI is released, so the returned string does
  // not point into freed memory.
  g_uri_unref(uri);
  return result;
}

namespace {
// scheme://authority in lower case, the rest as it stands, without one trailing "/".
std::string comparableUrl(std::string_view url) {
  std::string out(SUtils::trim(url));
  const size_t scheme = out.find("://");
  // The authority ends at the first "/", "?" or "#" after "://". When none follows, authorityEnd
  // is npos and lowerEnd is capped at the size, so the whole text is lowered. Without "://",
  // nothing is lowered.
  const size_t authorityEnd = scheme == std::string::npos ? 0 : out.find_first_of("/?#", scheme + 3);
  const size_t lowerEnd = scheme == std::string::npos ? 0 : std::min(authorityEnd, out.size());
  for (size_t i = 0; i < lowerEnd; ++i)
    out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}
}  // namespace

bool ApiServer::sameUrl(std::string_view a, std::string_view b) {
  return comparableUrl(a) == comparableUrl(b);
}

std::optional<PublicKeys> ApiServer::createPublicKeysFromConcat() {
  if (!serverPublicKeys) return std::nullopt;
  auto bytes = crypto::base64Decode(SUtils::trim(*serverPublicKeys));
  // Two 32-byte keys make exactly 64 bytes. Any other length, or text that is not Base64, clears
  // both keys instead of keeping keys made from an earlier text.
  if (!bytes || bytes->size() != 64) {
    Log::w(tag, "createPublicKeysFromConcat: the server's keys are not 64 Base64-encoded bytes");
    publicKeyX.reset();
    publicKeyEd.reset();
    return std::nullopt;
  }
  // createPublicKeysFromConcat splits the bytes into the Ed25519 and X25519 halves, which are
  // stored as the server's keys.
  PublicKeys keys = MyEcCrypt::createPublicKeysFromConcat(*bytes);
  publicKeyEd = keys.ed;
  publicKeyX = keys.x;
  Log::d(tag, "createPublicKeysFromConcat: Ed: " + crypto::base64Encode(keys.ed.bytes) +
                  "; X: " + crypto::base64Encode(keys.x.bytes));
  return keys;
}

Value::Map ApiServer::toMap(const std::optional<Utf16Units>& pwd) const {
  Value::Map map;
  map.append(kUrl, Value(serverUrl));
  // NAME is derived from serverUrl each time the map is written.
  map.append(kName, Value(name()));
  map.append(kShortCode, Value(shortCode));
  map.append(kCommunity, Value(description));
  // An absent key text is written as a null value.
  map.append(kPublicKeyConcat, serverPublicKeys ? Value(*serverPublicKeys) : Value());
  Value::List list;
  for (const auto& account : *accounts) {
    // Null entries in the shared list are skipped. Each account writes its server form with pwd.
    if (account) list.emplace_back(account->toMap(false, pwd));
  }
  map.append(kAccounts, Value(std::move(list)));
  return map;
}

std::shared_ptr<ApiServer> ApiServer::fromWalletMap(const Value& value, std::string* error) {
  auto setError = [error](std::string text) {
    if (error) *error = std::move(text);
  };
  // The error is cleared first, so a null return with an empty *error means the entry was simply
  // absent.
  if (error) error->clear();
  if (value.isNull()) return nullptr;
  if (!value.isMap()) {
    setError("server entry: expected a map, found " + StoredMapReader::kindName(value));
    return nullptr;
  }
  StoredMapReader r(value.asMap());
  auto url = r.text(kUrl);
  auto community = r.text(kCommunity);
  auto keys = r.text(kPublicKeyConcat);
  auto shortCode = r.text(kShortCode);
  const Value::List* accountItems = r.list(kAccounts);
  // All fields are read first, and the reader's collected error is checked once. A field of the
  // wrong kind rejects the whole entry before URL and keys are required.
  if (!r.ok()) {
    setError(r.error());
    return nullptr;
  }
  if (!url) {
    setError(std::string(kUrl) + " missing");
    return nullptr;
  }
  if (!keys) {
    setError(std::string(kPublicKeyConcat) + " missing");
    return nullptr;
  }
  auto server = std::make_shared<ApiServer>(*url);
  server->description = community.value_or("");
  server->serverPublicKeys = keys;
  server->shortCode = shortCode.value_or("");
  // The result is not checked. An entry whose key text gives no keys is still loaded, but
  // publicKeyX and publicKeyEd stay absent.
  server->createPublicKeysFromConcat();
  if (accountItems) {
    for (const Value& item : *accountItems) {
      if (!item.isMap()) {
        // A single account item that is not a map, or that cannot be read, rejects the whole
        // server entry. No partial list is returned.
        setError(std::string(kAccounts) + ": expected maps, found " + StoredMapReader::kindName(item));
        return nullptr;
      }
      std::string accountError;
      auto account = Account::fromMap(item.asMap(), &accountError);
      if (!account) {
        setError(accountError);
        return nullptr;
      }
      server->accounts->push_back(std::move(account));
    }
  }
  return server;
}

void ApiServer::loadAccountsFromWallet(const Wallet& wallet) {
  for (const auto& entry : wallet.servers) {
    if (!entry || !sameUrl(entry->serverUrl, serverUrl)) continue;
    // The pointer is shared, not copied, so accounts added through this server or through the
    // profile entry show up in both.
    accounts = entry->accounts;
    if (!wallet.pwdBytes) {
      Log::w(tag, "loadAccountsFromWallet: the profile is locked; user ids stay wrapped");
      return;
    }
    // Only the first matching entry is used.
    decryptAccountsUserId(*wallet.pwdBytes);
    return;
  }
}

void ApiServer::decryptAccountsUserId(std::span<const uint16_t> pwd) {
  for (const auto& account : *accounts) {
    // A failed decryption of one account is not reported. That account keeps its wrapped id, and
    // the loop goes on with the others.
    if (account) account->decryptUserId(pwd);
  }
}

void ApiServer::_fillGroupList(const Value::Map& map) {
  // Clearing first means a missing or malformed "Groups" leaves no stale groups behind.
  groups.clear();
  for (auto& group : Group::listFromValue(map.find("Groups"), "_fillGroupList")) {
    groups.push_back(std::make_shared<Group>(std::move(group)));
  }
}

std::shared_ptr<Group> ApiServer::getGroupById(std::string_view id) const {
  if (id.empty()) return nullptr;
  for (const auto& group : groups) {
    if (group && group->id == id) return group;
  }
  return nullptr;
}

std::shared_ptr<VotingEvent> ApiServer::getEventById(const Group& group, std::string_view eventId) const {
  // Only the cache filled by _sEventListRequest is searched. A group whose events were never
  // fetched gives nullptr, and no request is made.
  auto cached = eventsByGroupId.find(group.id);
  if (cached == eventsByGroupId.end()) return nullptr;
  for (const auto& event : cached->second) {
    if (event && event->id == eventId) {
      Log::d(tag, "getEventById (" + std::string(eventId) + ") => " + event->name);
      return event;
    }
  }
  Log::d(tag, "getEventById (" + std::string(eventId) + ") => null");
  return nullptr;
}

}  // namespace zelvor
