// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/license_catalog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "utils/asset_files.h"
#include "utils/log.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

std::optional<std::string> readFile(const fs::path& path) {
  std::error_code ec;
  // A missing path, a directory or a stat error gives nothing; the error_code overloads throw no
  // exceptions.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  // The size is checked before reading, so a file over kMaxFileBytes is never loaded.
  if (ec || size > LicenseCatalog::kMaxFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only bad() counts as failure: reading to the end through istreambuf_iterator sets eof, which
  // is expected.
  if (in.bad()) return std::nullopt;
  return text;
}

std::string stringField(const nlohmann::json& entry, const char* key) {
  const auto it = entry.find(key);
  // A missing key or a non-string value gives "".
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string folded(const std::string& text) {
  std::string out = text;
  // Lowercases only ASCII A to Z; every other byte is kept, so non-ASCII names sort by their
  // bytes.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return out;
}

// The catalogue's entries; nothing (and a warning) when it is missing or damaged.
std::optional<nlohmann::json> readEntries() {
  const fs::path path = fs::path(LicenseCatalog::folder()) / "catalog.json";
  const auto text = readFile(path);
  if (!text) {
    Log::w(LicenseCatalog::tag, "licence catalogue not readable: " + path.string());
    return std::nullopt;
  }
  // Parsed with exceptions off: invalid JSON gives a discarded value instead of throwing.
  nlohmann::json data = nlohmann::json::parse(*text, nullptr, false);
  if (data.is_discarded() || !data.is_object() || !data.contains("libraries") ||
      !data["libraries"].is_array()) {
    Log::w(LicenseCatalog::tag, "licence catalogue damaged: " + path.string());
    return std::nullopt;
  }
  return data["libraries"];
}

// A text named by the catalogue stays inside the catalogue's folder.
bool isPlainRelative(const std::string& relative) {
  const fs::path path(relative);
  if (relative.empty() || path.is_absolute()) return false;
  // Any ".." part is refused, even one like "a/../b" that would stay inside the folder.
  return std::none_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

}  // namespace

std::string LicenseCatalog::folder() {
  // A set but empty variable falls back to the assets folder.
  if (const char* env = std::getenv("ZELVOR_LICENSES_DIR"); env && *env) return env;
  return (fs::path(AssetFiles::folder()) / "licenses").string();
}

std::vector<LibraryLicense> LicenseCatalog::load() {
  std::vector<LibraryLicense> libraries;
  const auto entries = readEntries();
  if (!entries) return libraries;
  for (const auto& entry : *entries) {
    // Entries that are not objects are skipped silently.
    if (!entry.is_object()) continue;
    LibraryLicense library{stringField(entry, "name"), stringField(entry, "version"),
                           stringField(entry, "license")};
    // An entry without a name or licence says nothing the About screen could show.
    if (library.name.empty() || library.license.empty()) continue;
    if (library.version.empty()) library.version = kUnknownVersion;
    libraries.push_back(std::move(library));
  }
  // stable_sort keeps the catalogue order of names that are equal after folding, such as "Foo" and
  // "foo".
  std::stable_sort(libraries.begin(), libraries.end(),
                   [](const auto& a, const auto& b) { return folded(a.name) < folded(b.name); });
  if (libraries.empty()) Log::w(tag, "licence catalogue holds no library");
  return libraries;
}

std::optional<std::string> LicenseCatalog::text(const LibraryLicense& library) {
  // The catalogue is read again from disk on each call; the entry is the first one whose name
  // matches exactly.
  const auto entries = readEntries();
  if (!entries) return std::nullopt;
  const auto entry = std::find_if(entries->begin(), entries->end(), [&](const nlohmann::json& e) {
    return e.is_object() && stringField(e, "name") == library.name;
  });
  if (entry == entries->end() || !entry->contains("texts") || !(*entry)["texts"].is_array()) {
    return std::nullopt;
  }
  std::string combined;
  for (const auto& name : (*entry)["texts"]) {
    // One unusable text name makes the whole result nothing rather than skipping that text.
    if (!name.is_string() || !isPlainRelative(name.get<std::string>())) return std::nullopt;
    const auto part = readFile(fs::path(folder()) / name.get<std::string>());
    if (!part) {
      Log::w(tag, "licence text missing for " + library.name + ": " + name.get<std::string>());
      return std::nullopt;
    }
    // Texts are joined with a line of 72 dashes between blank lines.
    if (!combined.empty()) combined += "\n\n" + std::string(72, '-') + "\n\n";
    combined += *part;
  }
  // An empty `texts` list, or texts that are all empty files, gives nothing.
  if (combined.empty()) return std::nullopt;
  return combined;
}

}  // namespace zelvor
