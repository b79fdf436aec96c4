// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/constants.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>
#include <set>

#include "utils/permissions.h"
#include "utils/s_util.h"

namespace zelvor {
namespace {

TEST(ConstantsTest, AppRevUrlJoinsHostWithOneSlash) {
  // getenv's pointer may not survive the setenv calls below, so the old value is copied now; saved
  // only matters when old is non-null.
  const char* old = getenv("ZELVOR_APP_HOST");
  const std::string saved = old ? old : "";
  // Zero, one or two trailing slashes on the host all collapse to the single slash before
  // "revision".
  for (const char* host :
       {"https://app.example.org", "https://app.example.org/", "https://app.example.org//"}) {
    setenv("ZELVOR_APP_HOST", host, 1);
    EXPECT_EQ(Constants::APP_REV_URL(), "https://app.example.org/revision/index.yaml.php?appClient=linux")
        << host;
  }
  // A path on the host is kept, and the feed path follows it.
  setenv("ZELVOR_APP_HOST", "https://app.example.org/sub", 1);
  EXPECT_EQ(Constants::APP_REV_URL(), "https://app.example.org/sub/revision/index.yaml.php?appClient=linux");
  // The project's web site in the texts never follows the feed's host.
  std::string site = ZELVOR_APP_HOST;
  while (!site.empty() && site.back() == '/') site.pop_back();
  // projectWebsite is built from the compile-time host, trimmed of trailing slashes and given one,
  // whatever the environment says.
  EXPECT_EQ(Constants::projectWebsite(), site + "/");
  // An empty variable counts as unset: the feed falls back to the built-in host.
  setenv("ZELVOR_APP_HOST", "", 1);
  std::string built = ZELVOR_APP_HOST;
  while (!built.empty() && built.back() == '/') built.pop_back();
  EXPECT_EQ(Constants::APP_REV_URL(), built + "/revision/index.yaml.php?appClient=linux");
  // Restores the environment as it was found, unsetting rather than leaving an empty value.
  if (old)
    setenv("ZELVOR_APP_HOST", saved.c_str(), 1);
  else
    unsetenv("ZELVOR_APP_HOST");
}

TEST(ConstantsTest, FileNameRegExpReplacesOneForOne) {
  // Each character that is not an ASCII letter, digit or dot becomes one '-', underscore and space
  // included.
  EXPECT_EQ(Constants::fileNameRegExp("Anna Müller.txt"), "Anna-M-ller.txt");
  // Seven non-ASCII letters give seven dashes, one per character rather than one per UTF-8 byte.
  EXPECT_EQ(Constants::fileNameRegExp("ÄÖÜäöüß"), "-------");
  EXPECT_EQ(Constants::fileNameRegExp("a/b\\c:d_e-f 1.2"), "a-b-c-d-e-f-1.2");
  // Dots survive, so "../x" keeps its dots and only the slash is replaced.
  EXPECT_EQ(Constants::fileNameRegExp("../x"), "..-x");
  EXPECT_EQ(Constants::fileNameRegExp("€😀"), "--");
  EXPECT_EQ(Constants::fileNameRegExp(""), "");
}

TEST(ConstantsTest, DesktopHasNoExternalStorage) {
  EXPECT_FALSE(Constants::externalStorageRootDir().has_value());
  EXPECT_FALSE(Constants::appDirExternal().has_value());
}

TEST(PermissionsTest, DesktopGrantsEverything) {
  // The single group is "storage" numbered 15, and a request succeeds with or without a group.
  ASSERT_EQ(Permissions::group().size(), 1u);
  EXPECT_EQ(Permissions::group()[0].name, "storage");
  EXPECT_EQ(Permissions::group()[0].number, 15);
  EXPECT_TRUE(Permissions::requestPermission());
  EXPECT_TRUE(Permissions::requestPermission(&Permissions::group()));
}

TEST(SUtilTest, CreateUuidIsRandomVersion4) {
  // Lowercase hex, version digit 4 and variant digit 8, 9, a or b.
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = SUtil::createUuid();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  // 200 draws must give 200 distinct ids.
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace zelvor
