// SPDX-License-Identifier: GPL-3.0-or-later
// The documents the About screen shows: each one readable as an asset (within the asset size
// limit), the changelog naming the version being built, the licence whole and also at the
// repository root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"
#include "utils/asset_files.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

// Reads each document through AssetFiles::readText under "documents/" and requires it to start
// with a "# " title and to contain its marker text. The changelog has a null marker because its
// marker is the build version, which is checked after the loop.
TEST(DocumentsTest, EachDocumentIsAReadableMarkdownAssetWithItsContent) {
  struct Document {
    const char* file;
    const char* contains;
  };
  // ZELVOR_VERSION is copied into a std::string so it can be joined into the changelog heading "##
  // [<version>]" below.
  const std::string version = ZELVOR_VERSION;
  const Document documents[] = {
      {"README.md", "ZELVOR_DATA_DIR"},
      {"CHANGELOG.md", nullptr},  // the version, below
      {"LICENSE.md", "or (at your option) any later version"},
      {"CONTRIBUTING.md", "SPDX-License-Identifier: GPL-3.0-or-later"},
      {"CODE_OF_CONDUCT.md", "# Verhaltensregeln"},
  };
  for (const auto& d : documents) {
    SCOPED_TRACE(d.file);
    const auto text = AssetFiles::readText(std::string("documents/") + d.file);
    // ASSERT_TRUE ends the whole test on an unreadable document, because the checks below
    // dereference the optional.
    ASSERT_TRUE(text.has_value());
    // rfind with start position 0 can only match at index 0, so this is a starts-with check; an
    // empty text yields npos and fails.
    EXPECT_EQ(text->rfind("# ", 0), 0u) << "a document starts with its title";
    if (d.contains) {
      EXPECT_NE(text->find(d.contains), std::string::npos);
    }
  }
  const auto changelog = AssetFiles::readText("documents/CHANGELOG.md");
  ASSERT_TRUE(changelog.has_value());
  EXPECT_NE(changelog->find("## [" + version + "]"), std::string::npos)
      << "the changelog has no section for version " << version;
}

TEST(DocumentsTest, TheLicenceHoldsTheWholeGplAndTheRootFileIsTheSame) {
  const auto licence = AssetFiles::readText("documents/LICENSE.md");
  ASSERT_TRUE(licence.has_value());
  EXPECT_NE(licence->find("Copyright (C) 2026 The Zelvor Vote developers"), std::string::npos);
  for (const char* part : {"GNU GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007", "TERMS AND CONDITIONS",
                           "END OF TERMS AND CONDITIONS", "How to Apply These Terms to Your New Programs"}) {
    EXPECT_NE(licence->find(part), std::string::npos) << part;
  }
  const fs::path root = fs::path(ZELVOR_SOURCE_DIR) / "LICENSE.md";
  ASSERT_TRUE(fs::is_symlink(root)) << "one copy of the text: the root file links to the document";
  // fs::equivalent follows the link, so this passes only when the root link resolves to the asset
  // in the source tree; the assertion above already rejects a plain file with equal text.
  EXPECT_TRUE(fs::equivalent(root, fs::path(test::kSourceAssets) / "documents" / "LICENSE.md"));
}

}  // namespace
}  // namespace zelvor
