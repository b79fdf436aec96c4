// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fixed values and paths.
#include <optional>
#include <string>
#include <string_view>

namespace zelvor {

class Constants {
 public:
  // The application web host with exactly one trailing "/": the environment variable
  // ZELVOR_APP_HOST when set and not empty, else the build setting ZELVOR_APP_HOST.
  static std::string appHost();
  // The project's own web site as the texts show it (the welcome card): the build setting only.
  // ZELVOR_APP_HOST moves the update feed (a test server), never what a participant reads.
  static std::string projectWebsite();

  // Update feed: appHost() + "revision/index.yaml.php?appClient=" + the client kind ("linux"
  // on Linux, "windows" on Windows, "" elsewhere).
  static std::string APP_REV_URL();

  // Phone storage folders; absent on desktop systems.
  static std::optional<std::string> externalStorageRootDir();
  static std::optional<std::string> appDirExternal();

  // The text with every character other than an ASCII letter, an ASCII digit or "." replaced
  // by "-", one for one (a character is a Unicode code point; a byte that is not UTF-8 counts
  // as one character).
  static std::string fileNameRegExp(std::string_view text);
};

}  // namespace zelvor
