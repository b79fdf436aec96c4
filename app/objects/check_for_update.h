// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CheckForUpdate: reads the update feed of the application web host and tells whether it names
// a newer version than the one installed. Nothing is downloaded or installed: the download
// address is only shown, and only when it stays on the application host.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "async/task.h"
#include "objects/app_update.h"
#include "platform/http_client.h"

namespace zelvor {

// The installed application as the platform describes it.
struct PackageInfo {
  std::string appName = "Unknown";
  std::string packageName = "Unknown";
  std::string version = "Unknown";
  std::string buildNumber = "Unknown";
  std::string buildSignature = "Unknown";

  // This build: "Zelvor Vote", "zelvor-vote", its version.
  static PackageInfo current();
};

// A version as major, minor and patch.
struct Revision {
  uint64_t major = 0, minor = 0, patch = 0;
  // The letter after the numbers ("d" a development build, "r" a release), or 0.
  char suffix = 0;
  friend auto operator<=>(const Revision& a, const Revision& b) {
    if (a.major != b.major) return a.major <=> b.major;
    if (a.minor != b.minor) return a.minor <=> b.minor;
    return a.patch <=> b.patch;
  }
  friend bool operator==(const Revision& a, const Revision& b) {
    return a.major == b.major && a.minor == b.minor && a.patch == b.patch;
  }
};

class CheckForUpdate {
 public:
  static constexpr const char* tag = "CheckForUpdate";
  static constexpr const char* kUnknown = "Unknown";
  // How much of a feed a log line shows.
  static constexpr size_t kLoggedFeedChars = 300;

  // "1", "1.4", "1.4.2", each with an optional one-letter suffix ("1.4.2r"); numbers after the
  // third are ignored. Anything else (junk, empty numbers, a number too large) reads as nothing.
  static std::optional<Revision> readRevision(std::string_view text);
  // Whether the feed names a newer version: the published one is greater, or the same number
  // as a release ("r") for a development build ("d"). False when either is absent or unreadable.
  static bool isNewRev(const std::optional<PackageInfo>& installed, const std::optional<AppUpdate>& feed);

  // Fetches and reads the feed (APP_REV_URL). Nothing when it could not be had: no reply, a
  // status other than 200, no YAML map, no App-Revision text. client: nullptr for
  // HttpClient::create().
  static Task<std::optional<AppUpdate>> fetch(std::string_view loc, std::shared_ptr<HttpClient> client = nullptr);
  // The check of the start-up: true when a newer version is published.
  static Task<bool> check(std::shared_ptr<HttpClient> client = nullptr);

  // The download address: the application host's base without its final "/", then App-Dir and
  // App-Filename — only when App-Dir starts with "/" and holds no "@", "\\", ".." or control
  // characters, the file name is a single name, and the result is https on the application
  // host; otherwise "Unknown" (also without a feed).
  static std::string appUrl(const std::optional<AppUpdate>& feed);
  // The text for a log line: on one line, control characters escaped, cut after kLoggedFeedChars.
  static std::string forLog(std::string_view feed);
};

}  // namespace zelvor
