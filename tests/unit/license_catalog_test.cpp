// SPDX-License-Identifier: GPL-3.0-or-later
// The licence catalogue: the one the build generates from the installed packages, and small
// hand-made catalogues for ordering, missing fields, damaged data and text look-up.
#include "objects/license_catalog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "test_support.h"
#include "utils/asset_files.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

// Points ZELVOR_LICENSES_DIR at a folder while it lives ("" unsets it).
class LicensesDirGuard {
 public:
  // Saves the current value before changing it so the destructor can put back exactly what was
  // there; when the variable was not set at all, old_ stays empty and that state is restored
  // instead.
  explicit LicensesDirGuard(const std::string& folder) {
    if (const char* old = getenv("ZELVOR_LICENSES_DIR")) old_ = old;
    if (folder.empty())
      unsetenv("ZELVOR_LICENSES_DIR");
    else
      setenv("ZELVOR_LICENSES_DIR", folder.c_str(), 1);
  }
  // A saved value is set again, otherwise the variable is removed, so a test that started with no
  // override also ends with none.
  ~LicensesDirGuard() {
    if (old_)
      setenv("ZELVOR_LICENSES_DIR", old_->c_str(), 1);
    else
      unsetenv("ZELVOR_LICENSES_DIR");
  }

 private:
  std::optional<std::string> old_;
};

// Missing parent folders are created first, so callers can write nested paths such as
// licenses/texts/a.txt into an empty temporary folder; binary mode writes the text byte for byte.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Each char goes through unsigned char because std::tolower on a negative char value is undefined;
// this gives the case-blind order the catalogue must have, e.g. "alsa-lib" before "GTK", which
// plain byte order would reverse.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Returns a pointer into the vector, or nullptr when no entry has exactly that name (case
// matters); the pointer is valid only while the vector is unchanged.
const LibraryLicense* find(const std::vector<LibraryLicense>& libraries, const std::string& name) {
  const auto it = std::find_if(libraries.begin(), libraries.end(),
                               [&](const LibraryLicense& l) { return l.name == name; });
  return it == libraries.end() ? nullptr : &*it;
}

TEST(LicenseCatalogTest, GeneratedCatalogueListsTheKnownLibrariesSortedWithVersionLicenceAndText) {
  // Points the catalogue at the one the build generated, so the test checks real installed
  // packages rather than a bundle folder.
  LicensesDirGuard dir(ZELVOR_LICENSES_BUILD_DIR);
  const auto libraries = LicenseCatalog::load();
  ASSERT_FALSE(libraries.empty());
  EXPECT_TRUE(std::is_sorted(libraries.begin(), libraries.end(),
                             [](const auto& a, const auto& b) { return lower(a.name) < lower(b.name); }));
  std::set<std::string> names;
  // insert(...).second is false for a repeated name, so each duplicate fails with that name in the
  // message.
  for (const auto& library : libraries) EXPECT_TRUE(names.insert(library.name).second) << library.name;

  struct Known {
    const char* name;
    const char* license;  // a part of the SPDX expression
    const char* text;     // a part of the licence text
  };
  // Only substrings are checked, so "LGPL-2" matches both an "LGPL-2.0-or-later" and an
  // "LGPL-2.1-or-later" field, and the text only has to contain the phrase.
  const Known known[] = {
      {"GTK", "LGPL-2", "GNU Lesser General Public License"},
      {"OpenSSL", "Apache-2.0", "Apache License"},
      {"libcurl", "curl", "Permission to use, copy, modify, and distribute"},
      {"WebKitGTK", "LGPL-2", "GNU Library General Public License"},
      {"GLib", "LGPL-2.1", "GNU Lesser General Public License"},
      {"nlohmann-json", "MIT", "Permission is hereby granted"},
  };
  for (const auto& k : known) {
    SCOPED_TRACE(k.name);
    const auto* library = find(libraries, k.name);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->license.find(k.license), std::string::npos) << library->license;
    EXPECT_NE(library->version, LicenseCatalog::kUnknownVersion);
    // Asserting non-empty first keeps the version[0] read on the next line in range; the unsigned
    // char cast there keeps isdigit defined for bytes above 127.
    ASSERT_FALSE(library->version.empty());
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(library->version[0]))) << library->version;
    const auto text = LicenseCatalog::text(*library);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(k.text), std::string::npos);
  }
}

TEST(LicenseCatalogTest, EveryGeneratedEntryHasItsText) {
  LicensesDirGuard dir(ZELVOR_LICENSES_BUILD_DIR);
  for (const auto& library : LicenseCatalog::load()) {
    const auto text = LicenseCatalog::text(library);
    // A missing text fails through the empty optional before size() is read; over 100 characters
    // rules out an empty or stub file.
    EXPECT_TRUE(text && text->size() > 100) << library.name;
  }
}

// A catalogue in licenses/ of the assets folder, as the bundle lays it out.
class LicenseCatalogFixtureTest : public ::testing::Test {
 protected:
  // load() then reads licenses/catalog.json inside the temporary folder; TearDown points back at
  // the source assets so later tests see the real ones.
  void SetUp() override { AssetFiles::setFolder(assets_.str()); }
  void TearDown() override { AssetFiles::setFolder(test::kSourceAssets); }
  fs::path licenses() const { return assets_.path() / "licenses"; }

  test::TempDir assets_;
  // Unsets the override for the fixture's lifetime, so an environment set outside the test cannot
  // send load() away from the bundle layout.
  LicensesDirGuard noOverride_{""};
};

TEST_F(LicenseCatalogFixtureTest, SortsByNameIgnoringCaseAndFillsAnUnknownVersion) {
  // Three items must be dropped: the empty name, "No licence" without a license field, and the
  // non-object string; the rest must survive.
  writeFile(licenses() / "catalog.json", R"({"format": 1, "libraries": [
    {"name": "zlib", "version": "1.2.13", "license": "Zlib", "texts": ["texts/z.txt"]},
    {"name": "alsa-lib", "license": "LGPL-2.1-or-later", "texts": []},
    {"name": "libcurl", "version": "7.88.1", "license": "curl", "texts": []},
    {"name": "", "version": "1", "license": "MIT"},
    {"name": "No licence", "version": "1"},
    "not an object",
    {"name": "GTK", "version": "3.24.38", "license": "LGPL-2.0-or-later"}
  ]})");
  const auto libraries = LicenseCatalog::load();
  std::vector<std::string> names;
  for (const auto& l : libraries) names.push_back(l.name);
  // The four usable entries, ordered without regard to case.
  EXPECT_EQ(names, (std::vector<std::string>{"alsa-lib", "GTK", "libcurl", "zlib"}));
  // alsa-lib has no version field and gets the placeholder version.
  EXPECT_EQ(libraries[0].version, "unbekannt");
  EXPECT_EQ(libraries[1].version, "3.24.38");
  EXPECT_EQ(libraries[1].license, "LGPL-2.0-or-later");
}

TEST_F(LicenseCatalogFixtureTest, TextJoinsTheEntrysTextsAndRefusesWhatIsMissingOrOutside) {
  writeFile(licenses() / "texts" / "a.txt", "First licence text.");
  writeFile(licenses() / "texts" / "b.txt", "Second licence text.");
  writeFile(assets_.path() / "outside.txt", "Not a licence.");
  // "../outside.txt" leaves the licenses folder and "/etc/hostname" is absolute; the outside file
  // exists, so refusing it shows the path rule, not a missing file.
  writeFile(licenses() / "catalog.json", R"({"libraries": [
    {"name": "Two", "version": "1", "license": "MIT OR Apache-2.0", "texts": ["texts/a.txt", "texts/b.txt"]},
    {"name": "Gone", "version": "1", "license": "MIT", "texts": ["texts/a.txt", "texts/missing.txt"]},
    {"name": "Escape", "version": "1", "license": "MIT", "texts": ["../outside.txt"]},
    {"name": "Absolute", "version": "1", "license": "MIT", "texts": ["/etc/hostname"]},
    {"name": "None", "version": "1", "license": "MIT", "texts": []},
    {"name": "NoList", "version": "1", "license": "MIT"}
  ]})");
  // The argument carries only name, version and licence, so the texts must come from the catalogue
  // entry that matches it.
  const auto two = LicenseCatalog::text({"Two", "1", "MIT OR Apache-2.0"});
  ASSERT_TRUE(two.has_value());
  const auto first = two->find("First licence text.");
  const auto second = two->find("Second licence text.");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // The joined text keeps the order of the texts list: a.txt before b.txt.
  EXPECT_LT(first, second);

  // "Gone" fails although a.txt exists, so one missing file refuses the whole entry; an empty or
  // absent list and an unlisted name also give nothing.
  for (const char* name : {"Gone", "Escape", "Absolute", "None", "NoList", "Not listed"}) {
    EXPECT_FALSE(LicenseCatalog::text({name, "1", "MIT"}).has_value()) << name;
  }
}

TEST_F(LicenseCatalogFixtureTest, MissingOrDamagedCatalogueGivesAnEmptyListAndAWarning) {
  struct Case {
    const char* what;
    std::optional<std::string> catalog;  // nothing: no file at all
  };
  const Case cases[] = {
      {"no catalogue", std::nullopt},
      {"not JSON", std::string("{\"libraries\": [")},
      {"no library list", std::string(R"({"format": 1})")},
      {"list is not an array", std::string(R"({"libraries": {"name": "GTK"}})")},
      {"no usable entry", std::string(R"({"libraries": [{"version": "1"}]})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's catalogue; for the first case the folder does not exist yet and
    // remove_all just removes nothing.
    fs::remove_all(licenses());
    if (c.catalog) writeFile(licenses() / "catalog.json", *c.catalog);
    test::LogCapture log;
    EXPECT_TRUE(LicenseCatalog::load().empty());
    // Every failure mode must log a warning naming the licence catalogue.
    EXPECT_TRUE(log.contains("licence catalogue")) << log.all();
    // text() must fail too when the catalogue cannot be read.
    EXPECT_FALSE(LicenseCatalog::text({"GTK", "1", "MIT"}).has_value());
  }
}

TEST_F(LicenseCatalogFixtureTest, TheEnvironmentNamesAnotherFolder) {
  test::TempDir other;
  writeFile(other.path() / "catalog.json",
            R"({"libraries": [{"name": "Other", "version": "2", "license": "MIT"}]})");
  writeFile(licenses() / "catalog.json",
            R"({"libraries": [{"name": "Bundle", "version": "1", "license": "MIT"}]})");
  // With the override unset by the fixture, load() reads the bundle's catalogue.
  ASSERT_EQ(LicenseCatalog::load().at(0).name, "Bundle");
  // Set only after the first load so one test shows both sources; on leaving, it restores the
  // unset state the fixture made.
  LicensesDirGuard dir(other.str());
  // folder() is the named folder itself, and the other catalogue sits directly in it, not in a
  // licenses subfolder.
  EXPECT_EQ(LicenseCatalog::folder(), other.str());
  EXPECT_EQ(LicenseCatalog::load().at(0).name, "Other");
}

}  // namespace
}  // namespace zelvor
