// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/constants.h"

#include <cstdlib>

#include "utils/utf8.h"

#ifndef ZELVOR_APP_HOST
#define ZELVOR_APP_HOST ""
#endif

namespace zelvor {

namespace {
// Strips every trailing "/" and then adds exactly one, so "host//" and "host" both become "host/".
std::string withOneSlash(std::string host) {
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/";
}
}  // namespace

std::string Constants::appHost() {
  const char* env = std::getenv("ZELVOR_APP_HOST");
  // A variable that is set but empty (its first byte is the terminator) falls back to the build
  // setting, just like an unset one.
  return withOneSlash(env && *env ? env : ZELVOR_APP_HOST);
}

std::string Constants::projectWebsite() { return withOneSlash(ZELVOR_APP_HOST); }

std::string Constants::APP_REV_URL() {
#if defined(__linux__)
  const char* client = "linux";
#elif defined(_WIN32)
  const char* client = "windows";
#else
  const char* client = "";
#endif
  // Because appHost() ends in exactly one "/", the path joins without a doubled slash.
  return appHost() + "revision/index.yaml.php?appClient=" + client;
}

std::optional<std::string> Constants::externalStorageRootDir() {
  return std::nullopt;
}

std::optional<std::string> Constants::appDirExternal() {
  return std::nullopt;
}

std::string Constants::fileNameRegExp(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // decode reads one code point starting at i and moves i past it, so the loop steps by
    // characters, not bytes.
    const char32_t c = utf8::decode(text, i);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
    // Only ASCII characters are kept, so the cast to char never truncates; a multi-byte character
    // still gives a single "-", e.g. "Ä b.txt" becomes "--b.txt".
    out += keep ? static_cast<char>(c) : '-';
  }
  return out;
}

}  // namespace zelvor
