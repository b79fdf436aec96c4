// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The licences of every library the client links, loads or compiles in, for the About screen.
// The build writes the catalogue (catalog.json and its texts, see scripts/library_licenses.py)
// into licenses/ of the assets folder; ZELVOR_LICENSES_DIR names another folder (the tests
// point it at the build tree, where the catalogue is generated).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zelvor {

struct LibraryLicense {
  std::string name;     // e.g. "GTK", "libcurl", "OpenSSL"
  std::string version;  // e.g. "3.24.38"; "unbekannt" when not known
  std::string license;  // SPDX expression, e.g. "LGPL-2.1-or-later"
};

class LicenseCatalog {
 public:
  static constexpr const char* tag = "LicenseCatalog";
  static constexpr const char* kUnknownVersion = "unbekannt";
  // The catalogue and each text are read whole; larger files are refused as damaged.
  static constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;

  // Every library the client links or loads, sorted by name (case-insensitive); empty (and a
  // warning logged) when the catalogue cannot be read.
  static std::vector<LibraryLicense> load();
  // The licence text(s) for one entry (may be long); nothing when missing.
  static std::optional<std::string> text(const LibraryLicense& library);
  // The folder holding catalog.json: ZELVOR_LICENSES_DIR, else licenses/ in the assets folder.
  static std::string folder();
};

}  // namespace zelvor
