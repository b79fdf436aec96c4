// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/check_for_update.h"

#include <charconv>

#include "utils/constants.h"
#include "utils/log.h"
#include "utils/yaml/yaml_converter.h"

#ifndef ZELVOR_VERSION
// Used when the build supplies no version; "0.0.0" reads as 0.0.0, so any readable published
// version above it counts as newer.
#define ZELVOR_VERSION "0.0.0"
#endif

namespace zelvor {
namespace {

// ASCII control characters only: bytes below a blank, and DEL; bytes from 0x80 up are not counted.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool hasControl(std::string_view text) {
  for (unsigned char c : text)
    if (isControl(c)) return true;
  return false;
}

// "https://host[:port]/" → "host[:port]"; "" for anything else.
std::string authorityOf(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.substr(0, scheme.size()) != scheme) return "";
  url.remove_prefix(scheme.size());
  const size_t end = url.find_first_of("/?#");
  return std::string(url.substr(0, end));
}

}  // namespace

PackageInfo PackageInfo::current() {
  PackageInfo info;
  info.appName = "Zelvor Vote";
  info.packageName = "zelvor-vote";
  info.version = ZELVOR_VERSION;
  return info;
}

std::optional<Revision> CheckForUpdate::readRevision(std::string_view text) {
  Revision r;
  // Only one trailing ASCII letter is taken as the suffix: "1.4.2r" leaves "1.4.2", while "1.4rc"
  // leaves "1.4r", which then fails the number check below.
  if (!text.empty() && ((text.back() >= 'a' && text.back() <= 'z') || (text.back() >= 'A' && text.back() <= 'Z'))) {
    r.suffix = text.back();
    text.remove_suffix(1);
  }
  // A lone letter such as "r" leaves no numbers and reads as nothing.
  if (text.empty()) return std::nullopt;
  // The numbers fill major, minor and patch in order; the ones not given stay 0, so "1.4" equals
  // "1.4.0".
  uint64_t* parts[] = {&r.major, &r.minor, &r.patch};
  size_t index = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view number = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    // Rejects "", a leading dot, a trailing dot and "1..2".
    if (number.empty()) return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars on an unsigned value refuses a sign, reports overflow as an error, and stops at
    // the first non-digit, so "1a.2" fails the end check.
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    // A fourth or later number must still parse, but it is not stored.
    if (index < 3) *parts[index] = value;
    ++index;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return r;
}

bool CheckForUpdate::isNewRev(const std::optional<PackageInfo>& installed, const std::optional<AppUpdate>& feed) {
  if (!installed || !feed) return false;
  // The installed version is this build's own: only its digits and dots count.
  std::string own;
  // Dropping the other characters turns "1.4.2d" into "1.4.2" and "Unknown" into "", which reads
  // as nothing; the suffix is taken from installed->version itself below.
  for (char c : installed->version)
    if ((c >= '0' && c <= '9') || c == '.') own += c;
  const auto current = readRevision(own);
  // The published version comes from outside: it must read as a version as it stands.
  const auto latest = readRevision(feed->appRevision);
  if (!current || !latest) {
    Log::w(tag, "isNewRev: a version cannot be read");
    return false;
  }
  Log::d(tag, "isNewRev-> currentVersion: " + own + "; latestVersion: " + forLog(feed->appRevision));
  // Revision equality ignores the suffix. Installed "1.4.2d" with published "1.4.2r" gives true;
  // installed "1.4.2r", or a published "1.4.2d", gives false.
  if (*latest == *current)
    return !installed->version.empty() && installed->version.back() == 'd' && latest->suffix == 'r';
  // Ordered by major, then minor, then patch: "1.10" is above "1.9".
  return *latest > *current;
}

Task<std::optional<AppUpdate>> CheckForUpdate::fetch(std::string_view loc, std::shared_ptr<HttpClient> client) {
  const std::string where(loc);
  if (!client) client = HttpClient::create();
  Task<HttpResult> request = client->get(Constants::APP_REV_URL(), HttpHeaders{});
  const HttpResult reply = co_await std::move(request);
  // A transport failure, a status other than 200 and a missing body all give nothing; the status
  // is added to the log line only when a reply carried one.
  if (reply.failure != HttpFailure::None || reply.statusCode != 200 || !reply.body) {
    Log::e(where, "check; onError: " + forLog(reply.statusText) +
                      (reply.statusCode ? " (status " + std::to_string(*reply.statusCode) + ")" : std::string()));
    co_return std::nullopt;
  }
  Log::d(where, "check; response: " + forLog(*reply.body));
  std::string error;
  const Value::Map map = YamlConverter::toMap(*reply.body);
  // Whether the parsed body holds a usable feed is decided by AppUpdate::fromMap; its failure text
  // is logged.
  auto update = AppUpdate::fromMap(map, &error);
  if (!update) {
    Log::e(where, "check: " + error);
    co_return std::nullopt;
  }
  Log::d(where, "check; App-Revision: " + forLog(update->appRevision));
  Log::d(where, "check; App-Filename: " + forLog(update->appFileName));
  Log::d(where, "check; App-Dir: " + forLog(update->appDir));
  co_return update;
}

Task<bool> CheckForUpdate::check(std::shared_ptr<HttpClient> client) {
  // The class tag serves as the log location of the start-up check.
  Task<std::optional<AppUpdate>> read = fetch(tag, std::move(client));
  const auto feed = co_await std::move(read);
  co_return isNewRev(PackageInfo::current(), feed);
}

std::string CheckForUpdate::appUrl(const std::optional<AppUpdate>& feed) {
  if (!feed) return kUnknown;
  const std::string_view dir = feed->appDir;
  const std::string_view file = feed->appFileName;
  // App-Dir must be an absolute path with no "@", backslash, ".." or control character.
  if (dir.empty() || dir.front() != '/' || dir.find('@') != dir.npos || dir.find('\\') != dir.npos ||
      dir.find("..") != dir.npos || hasControl(dir))
    return kUnknown;
  // App-Filename must be one name: not "." or "..", and with no separator, "@", "?", "#" or
  // control character.
  if (file.empty() || file == "." || file == ".." || file.find_first_of("/\\@?#") != file.npos || hasControl(file))
    return kUnknown;
  std::string base = Constants::appHost();
  if (!base.empty() && base.back() == '/') base.pop_back();
  const std::string url = base + std::string(dir) + std::string(file);
  // Still https on the application host after the joining.
  const std::string host = authorityOf(Constants::appHost());
  if (host.empty() || authorityOf(url) != host) return kUnknown;
  return url;
}

std::string CheckForUpdate::forLog(std::string_view feed) {
  // Line breaks become blanks, so one feed stays one log line; the rest Log::excerpt makes safe
  // (control characters escaped) and cuts.
  std::string flat(feed);
  for (char& c : flat)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return Log::excerpt(flat, kLoggedFeedChars);
}

}  // namespace zelvor
