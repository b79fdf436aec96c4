// SPDX-License-Identifier: GPL-3.0-or-later
// The update check: the version comparison as a table (numbers compare as numbers, a missing
// part is 0, a development build is offered the release of its number, junk and huge numbers
// read as nothing), the feed fetched through each kind of reply, and the download address that
// never leaves the application host.
#include "objects/check_for_update.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "async/async.h"
#include "test_support.h"

namespace zelvor {
namespace {

// Only the version is set, so isNewRev sees nothing else of the package; an empty string still
// gives a value, unlike std::nullopt.
std::optional<PackageInfo> installed(const std::string& version) {
  PackageInfo info;
  info.version = version;
  return info;
}
// The directory and file default to an ordinary download location, so the version table varies
// only the revision.
std::optional<AppUpdate> published(const std::string& revision, std::string dir = "/downloads/",
                                   std::string file = "zelvor-vote.deb") {
  return AppUpdate{revision, std::move(dir), std::move(file)};
}

// Each row pairs an installed and a published version with whether the published one must count as
// newer. The row with 18446744073709551615 uses the largest 64-bit unsigned value; one more no
// longer fits, so that version reads as nothing and is never newer.
TEST(CheckForUpdateTest, IsNewRevTable) {
  const struct {
    const char* installed;
    const char* published;
    bool newer;
  } cases[] = {
      {"1.4.2", "1.4.3", true},
      {"1.4.2", "1.4.2", false},
      {"1.4.2d", "1.4.2r", true},
      {"1.4.2r", "1.4.2r", false},
      {"1.4.2d", "1.4.2d", false},
      {"2.0", "1.10.0", false},
      {"1.9", "1.10", true},      // numbers, not text
      {"1.4", "1.4.0", false},    // a missing part is 0
      {"1", "1.0.1", true},
      {"1.4.2", "1.4.2.9", false},  // a fourth number does not count
      {"1.4.2", "2", true},
      {"0.1.0", "18446744073709551615.0", true},
      {"0.1.0", "18446744073709551616.0", false},  // too large: unreadable
      {"1.4.2", "release-1.4.3", false},           // junk: only digits, dots and one letter
      {"1.4.2", "1..3", false},
      {"1.4.2", ".1.4", false},
      {"1.4.2", "1.4.", false},
      {"1.4.2", "", false},
      {"1.4.2", "r", false},
      {"1.4.2", "1.4.3rc", false},
      {"1.4.2", "1.4.3 ", false},
      {"1.4.2", "-1.4.3", false},
      {"", "1.0", false},
  };
  // SCOPED_TRACE adds the row's pair to any failure, since the loop alone reports only this line.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " → " + c.published);
    EXPECT_EQ(CheckForUpdate::isNewRev(installed(c.installed), published(c.published)), c.newer);
  }
  // Either side missing gives false, so a failed read of the installed package or of the feed
  // never offers an update.
  EXPECT_FALSE(CheckForUpdate::isNewRev(std::nullopt, published("9.0")));
  EXPECT_FALSE(CheckForUpdate::isNewRev(installed("1.0"), std::nullopt));
}

// Answers every GET with one prepared reply and remembers the address.
class FeedClient : public HttpClient {
 public:
  // The reply is stored once and handed back by each get, so repeated calls in one case see the
  // same answer.
  explicit FeedClient(HttpResult reply) : reply_(std::move(reply)) {}
  // Nothing in these tests posts; post answers with a default result.
  Task<HttpResult> post(std::string, std::string, HttpHeaders) override { co_return HttpResult{}; }
  Task<HttpResult> get(std::string url, HttpHeaders) override {
    // The last requested address is kept so the test can check the feed URL built from the host
    // variable.
    asked = url;
    co_return reply_;
  }
  std::string asked;

 private:
  HttpResult reply_;
};

// On a failure the status code and body are left at their defaults and only the failure and its
// text are set, so the 0 and empty body given for "no reply" have no effect.
HttpResult reply(int status, std::string body, HttpFailure failure = HttpFailure::None) {
  HttpResult r;
  if (failure == HttpFailure::None) r.statusCode = status;
  r.statusText = failure == HttpFailure::None ? "OK" : "connection refused";
  if (failure == HttpFailure::None) r.body = std::move(body);
  r.failure = failure;
  return r;
}

TEST(CheckForUpdateTest, TheFeedThroughEachKindOfReply) {
  // The trailing slash on this host must not double: the address expected below has a single slash
  // before "revision".
  setenv("ZELVOR_APP_HOST", "https://zelvor.example/", 1);
  // A revision far above the build's own, so check finds an update; the file and directory lines
  // are the parts the download address uses.
  const std::string newer = "App-Revision: 99.0.0\nApp-Filename: zelvor-vote.deb\nApp-Dir: /downloads/linux/\n";
  const struct {
    const char* name;
    HttpResult answer;
    bool feedRead;
    bool newVersion;
  } cases[] = {
      {"a newer version", reply(200, newer), true, true},
      {"the same version", reply(200, "App-Revision: " + std::string(ZELVOR_VERSION) + "\n"), true, false},
      {"a number, not a text", reply(200, "App-Revision: 99.0\n"), false, false},
      {"no revision", reply(200, "App-Filename: x\n"), false, false},
      {"no YAML map", reply(200, "- a\n- b\n"), false, false},
      {"status 204", reply(204, newer), false, false},
      {"status 500", reply(500, newer), false, false},
      {"no reply", reply(0, "", HttpFailure::Transport), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh client per case, so asked reflects only this case's request.
    auto client = std::make_shared<FeedClient>(c.answer);
    // runSync drives the coroutine to its end; the rows expect a feed only for status 200 with a
    // YAML map holding a textual App-Revision.
    const auto feed = runSync(CheckForUpdate::fetch("test", client));
    EXPECT_EQ(feed.has_value(), c.feedRead);
    EXPECT_EQ(client->asked, "https://zelvor.example/revision/index.yaml.php?appClient=linux");
    // check fetches again through the same client and reports whether the feed's revision is newer
    // than the build's version; only the first row expects true.
    EXPECT_EQ(runSync(CheckForUpdate::check(client)), c.newVersion);
  }
  // Unset so the variable does not reach later tests in the same process.
  unsetenv("ZELVOR_APP_HOST");
}

TEST(CheckForUpdateTest, TheDownloadAddressStaysOnTheApplicationHost) {
  setenv("ZELVOR_APP_HOST", "https://zelvor.example/", 1);
  const struct {
    const char* dir;
    const char* file;
    const char* url;
  } cases[] = {
      {"/downloads/linux/", "zelvor-vote_1.0_amd64.deb", "https://zelvor.example/downloads/linux/zelvor-vote_1.0_amd64.deb"},
      {"/", "x.deb", "https://zelvor.example/x.deb"},
      {"downloads/", "x.deb", "Unknown"},            // not from the root
      {"@evil.example/", "x.deb", "Unknown"},        // another host by user info
      {"/a/../../", "x.deb", "Unknown"},
      {"/a\\b/", "x.deb", "Unknown"},
      {"/a\n/", "x.deb", "Unknown"},
      {"/downloads/", "../x.deb", "Unknown"},
      {"/downloads/", "a/b.deb", "Unknown"},
      {"/downloads/", "", "Unknown"},
      {"/downloads/", "x.deb?y=1", "Unknown"},
      {"", "x.deb", "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " + " + c.file);
    // Every row that does not give a full address expects the text "Unknown" rather than an empty
    // string. The two good rows show the host losing its trailing slash, then the directory
    // (starting and ending with '/'), then a plain file name.
    EXPECT_EQ(CheckForUpdate::appUrl(published("1.0", c.dir, c.file)), c.url);
  }
  // Without an update at all the address is also "Unknown".
  EXPECT_EQ(CheckForUpdate::appUrl(std::nullopt), "Unknown");
  unsetenv("ZELVOR_APP_HOST");
}

TEST(CheckForUpdateTest, LoggedFeedIsOneShortLine) {
  // A CRLF break, a terminal escape and 1000 padding characters, one of each thing forLog has to
  // remove or cut.
  const std::string feed = "App-Revision: 1.0\r\n\x1b[31mred" + std::string(1000, 'x');
  const std::string line = CheckForUpdate::forLog(feed);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  // One line without escapes and under 400 characters, so feed text can neither add lines or
  // terminal codes to the log nor flood it.
  EXPECT_LT(line.size(), 400u);
}

}  // namespace
}  // namespace zelvor
