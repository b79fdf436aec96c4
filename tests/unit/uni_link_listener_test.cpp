// SPDX-License-Identifier: GPL-3.0-or-later
// Deep links on the desktop: the hand-over file "uniLink" (untrusted input: size, control
// characters, links and pipes in its place), the listener's callbacks, the file watcher driven
// through the GLib main loop, the launcher's hand-over with the instance lock, and the start-up
// in MainController.
#include "listener/uni_link_listener.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "lock_holder.h"
#include "main_controller_harness.h"
#include "main_loop_pump.h"
#include "objects/storage/instance_lock.h"
#include "objects/storage/uni_link_file.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using Outcome = UniLinkFile::Outcome;
using test::pumpUntil;

// Reads the whole file as raw bytes, so a trailing "\n" or "\r\n" survives for comparison.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates, writes, then sets the permission bits to exactly mode. A file can then be planted at
// 0644 to show that the code under test narrows it to 0600.
void writeText(const fs::path& p, const std::string& text, mode_t mode = 0600) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  fs::permissions(p, static_cast<fs::perms>(mode));
}

// Keeps only the permission bits (07777) and drops the file-type bits, so results compare with
// plain octal modes such as 0600. A failed stat fails the test and names the path.
mode_t modeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// --- callbacks ---

TEST(UniLinkListenerTest, CallsEveryCallbackAndReplacesOneUnderTheSameKey) {
  // With no folder there is no file to watch, but callbacks can still be driven directly through
  // onChange.
  UniLinkListener listener(std::nullopt);
  std::vector<std::string> calls;
  // listenerAdd returns the link seen so far; before any onChange, that link has an empty short
  // code.
  EXPECT_EQ(
      listener.listenerAdd([&](const UrlParams& p) { calls.push_back("a:" + p.shortCode); }, "a").shortCode,
      "");
  listener.listenerAdd([&](const UrlParams& p) { calls.push_back("b:" + p.shortCode); }, "b");
  // onChange calls the callbacks in registration order and keeps the link in params.
  listener.onChange(UrlParams{"srv/ev"});
  EXPECT_EQ(calls, (std::vector<std::string>{"a:srv/ev", "b:srv/ev"}));
  EXPECT_EQ(listener.params.shortCode, "srv/ev");

  // A callback registered later sees the earlier link only in what listenerAdd returns; the
  // replaced callback keeps its place in the order and is not called again.
  calls.clear();
  // Registering again under "a" returns the current link "srv/ev". The new callback takes the old
  // one's first place, so it still runs before "b".
  EXPECT_EQ(
      listener.listenerAdd([&](const UrlParams& p) { calls.push_back("a2:" + p.shortCode); }, "a").shortCode,
      "srv/ev");
  listener.onChange(UrlParams{"srv/other"});
  EXPECT_EQ(calls, (std::vector<std::string>{"a2:srv/other", "b:srv/other"}));
}

// The callback added during the "x" change is not called for that change, only for the next one.
// late therefore goes 0, then 1.
TEST(UniLinkListenerTest, ACallbackMayRegisterAnotherWhileItRuns) {
  UniLinkListener listener(std::nullopt);
  int late = 0;
  listener.listenerAdd(
      [&](const UrlParams&) { listener.listenerAdd([&](const UrlParams&) { ++late; }, "late"); }, "first");
  listener.onChange(UrlParams{"x"});
  EXPECT_EQ(late, 0);
  listener.onChange(UrlParams{"y"});
  EXPECT_EQ(late, 1);
}

// --- the hand-over file ---

class HandOverFileTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder; file is the hand-over file's path inside it.
  test::TempDir tmp;
  fs::path file = tmp.path() / UniLinkFile::kFileName;
};

// Each case is planted at 0644 and taken. Whatever the outcome, the file ends empty at 0600, and
// only outcomes other than taken log a warning.
TEST_F(HandOverFileTest, TakesWhatItMayAndEmptiesTheFileAtMode0600) {
  const std::string secret = "zelvor-vote://join?c=SECRET-LOT@srv/ev";
  // One trailing "\n" or "\r\n" is stripped and white space alone is kept. Exactly kMaxBytes is
  // taken, one byte more is tooLarge. Inner line breaks, a second trailing break, tab, NUL, ESC,
  // DEL, a C1 control or invalid UTF-8 are refused.
  const struct {
    std::string content;
    Outcome outcome;
    std::string text;
  } cases[] = {
      {secret, Outcome::taken, secret},
      {secret + "\n", Outcome::taken, secret},
      {secret + "\r\n", Outcome::taken, secret},
      {"  \n", Outcome::taken, "  "},
      {std::string(UniLinkFile::kMaxBytes, 'x'), Outcome::taken, std::string(UniLinkFile::kMaxBytes, 'x')},
      {std::string(UniLinkFile::kMaxBytes + 1, 'x'), Outcome::tooLarge, ""},
      {std::string(64 * 1024, 'x'), Outcome::tooLarge, ""},
      {"SECRET-LOT\n@srv/ev", Outcome::refused, ""},
      {secret + "\n\n", Outcome::refused, ""},
      {"SECRET-LOT\t@srv/ev", Outcome::refused, ""},
      {std::string("SECRET-LOT\0@srv/ev", 18), Outcome::refused, ""},
      {"SECRET-LOT\x1b[2J", Outcome::refused, ""},
      {"SECRET-LOT\x7f", Outcome::refused, ""},
      {"SECRET-LOT\xc2\x85", Outcome::refused, ""},  // NEXT LINE, a C1 control
      {"SECRET-LOT\xff", Outcome::refused, ""},      // no UTF-8
  };
  for (const auto& c : cases) {
    // Long contents are traced by their size alone so the failure message stays short.
    SCOPED_TRACE(c.content.size() > 40 ? std::to_string(c.content.size()) + " bytes" : c.content);
    writeText(file, c.content, 0644);
    // A capture per case checks each case's log on its own.
    test::LogCapture log;
    const auto taken = UniLinkFile::take(file.string());
    EXPECT_EQ(taken.outcome, c.outcome);
    EXPECT_EQ(taken.text, c.text);
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(modeOf(file), 0600u);
    // A refusal is a warning that names no content.
    EXPECT_EQ(log.contains("[WARNING]"), c.outcome != Outcome::taken);
    // Neither the "SECRET" marker nor runs of the filler 'x' may reach the log, whatever the
    // outcome.
    EXPECT_FALSE(log.contains("SECRET"));
    EXPECT_FALSE(log.contains("xxxx"));
  }
}

// An empty file gives Outcome::empty without being rewritten, so its modification time is
// unchanged.
TEST_F(HandOverFileTest, AnEmptyFileIsLeftAsItIs) {
  writeText(file, "", 0600);
  const auto before = fs::last_write_time(file);
  EXPECT_EQ(UniLinkFile::take(file.string()).outcome, Outcome::empty);
  EXPECT_EQ(fs::last_write_time(file), before);
}

// A symlink in the file's place is not followed and its target keeps "kept". A FIFO is reported
// unreadable instead of blocking the read, which would hang the test. A missing file is unreadable
// too.
TEST_F(HandOverFileTest, NeitherFollowsALinkNorWaitsOnAPipeInItsPlace) {
  const fs::path other = tmp.path() / "other";
  writeText(other, "kept");
  fs::create_symlink(other, file);
  EXPECT_EQ(UniLinkFile::take(file.string()).outcome, Outcome::unreadable);
  EXPECT_EQ(readText(other), "kept");

  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(UniLinkFile::take(file.string()).outcome, Outcome::unreadable);

  fs::remove(file);
  EXPECT_EQ(UniLinkFile::take(file.string()).outcome, Outcome::unreadable);
}

TEST_F(HandOverFileTest, IsCreatedEmptyAt0600AndAnExistingOneIsKept) {
  ::umask(0);  // restored below; a permissive umask must not widen the mode
  const bool created = UniLinkFile::ensureExists(file.string());
  ::umask(022);
  ASSERT_TRUE(created);
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(modeOf(file), 0600u);
  writeText(file, "waiting");
  // An existing file is kept as it is, and ensureExists still reports true.
  EXPECT_TRUE(UniLinkFile::ensureExists(file.string()));
  EXPECT_EQ(readText(file), "waiting");
  // A missing parent folder is not created, so this fails.
  EXPECT_FALSE(UniLinkFile::ensureExists((tmp.path() / "missing" / "uniLink").string()));
}

// writeAtomically takes the folder, not the file path. A longer older text is fully replaced, the
// mode becomes 0600, and only uniLink remains in the folder. A missing folder makes it fail.
TEST_F(HandOverFileTest, WritesAtomicallyAt0600WithoutLeavingATemporaryFile) {
  writeText(file, "older link that is longer", 0644);
  ASSERT_TRUE(UniLinkFile::writeAtomically(tmp.str(), "zelvor-vote://join?c=srv/ev"));
  EXPECT_EQ(readText(file), "zelvor-vote://join?c=srv/ev");
  EXPECT_EQ(modeOf(file), 0600u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{UniLinkFile::kFileName});
  EXPECT_FALSE(UniLinkFile::writeAtomically((tmp.path() / "missing").string(), "x"));
}

// The scheme matches regardless of case and works without "//". https addresses count. Options, a
// look-alike scheme, bare codes and the empty string do not.
TEST(HandOverArgumentTest, KnowsALinkArgument) {
  const struct {
    const char* argument;
    bool link;
  } cases[] = {
      {"zelvor-vote://join?c=ABC@server/event", true},
      {"ZELVOR-VOTE://join?c=x", true},
      {"zelvor-vote:srv/ev", true},
      {"https://vote.example/?c=AB12#/", true},
      {"--verbose", false},
      {"zelvor-votes://join", false},
      {"srv/ev", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(UniLinkFile::isLinkArgument(c.argument), c.link) << c.argument;
}

// --- the launcher's hand-over and the instance lock ---

TEST_F(HandOverFileTest, HandOverWritesTheFirstLinkAndTellsWhetherAClientRuns) {
  using H = UniLinkFile::HandOver;
  // Without a link argument nothing is handed over and no file is created.
  EXPECT_EQ(UniLinkFile::handOver({"--x", "srv/ev"}, tmp.str()), H::none);
  EXPECT_FALSE(fs::exists(file));
  // No folder, or a link longer than kMaxBytes, fails without writing the file.
  EXPECT_EQ(UniLinkFile::handOver({"zelvor-vote://join?c=x"}, std::nullopt), H::failed);
  EXPECT_EQ(
      UniLinkFile::handOver({"zelvor-vote://join?c=" + std::string(UniLinkFile::kMaxBytes, 'x')}, tmp.str()),
      H::failed);
  EXPECT_FALSE(fs::exists(file));

  // Only the first link argument is written. With no lock holder, no client runs, so the link
  // stays pending.
  EXPECT_EQ(UniLinkFile::handOver({"--x", "zelvor-vote://join?c=one", "zelvor-vote://join?c=two"}, tmp.str()),
            H::pending);
  EXPECT_EQ(readText(file), "zelvor-vote://join?c=one");
  EXPECT_EQ(modeOf(file), 0600u);

  // Another process holds the instance lock: a client runs.
  test::LockHolder client((tmp.path() / InstanceLock::kFileName).string());
  ASSERT_TRUE(client.locked());
  // With the instance lock held elsewhere, the hand-over overwrites the earlier link and reports
  // it delivered.
  EXPECT_EQ(UniLinkFile::handOver({"zelvor-vote://join?c=two"}, tmp.str()), H::delivered);
  EXPECT_EQ(readText(file), "zelvor-vote://join?c=two");
}

// The lock lives as long as the value acquire returns. While it lives, a second acquire fails and
// heldElsewhere is true; after the scope it is free again. A missing folder cannot hold the lock.
TEST(InstanceLockTest, OneHolderAtATimeAndTheLockEndsWithIt) {
  test::TempDir tmp;
  EXPECT_FALSE(InstanceLock::heldElsewhere(tmp.str()));
  {
    auto held = InstanceLock::acquire(tmp.str());
    ASSERT_TRUE(held);
    EXPECT_EQ(modeOf(tmp.path() / InstanceLock::kFileName), 0600u);
    EXPECT_TRUE(InstanceLock::heldElsewhere(tmp.str()));
    EXPECT_FALSE(InstanceLock::acquire(tmp.str()));
  }
  EXPECT_FALSE(InstanceLock::heldElsewhere(tmp.str()));
  EXPECT_TRUE(InstanceLock::acquire(tmp.str()));
  EXPECT_FALSE(InstanceLock::acquire((tmp.path() / "missing").string()));
}

// --- the watcher ---

class WatcherTest : public ::testing::Test {
 protected:
  // The callback is added before initListener, so a link taken during start-up reaches received
  // (see TakesALinkThatWaitedBeforeTheStart).
  void start() {
    listener = std::make_shared<UniLinkListener>(tmp.str());
    listener->listenerAdd([this](const UrlParams& p) { received.push_back(p.shortCode); }, "test");
    listener->initListener();
  }
  test::TempDir tmp;
  fs::path file = tmp.path() / UniLinkFile::kFileName;
  std::vector<std::string> received;
  std::shared_ptr<UniLinkListener> listener;
};

// Starting creates the missing file empty at 0600, watches it, takes the instance lock and logs
// the path. Destroying the listener releases the lock.
TEST_F(WatcherTest, CreatesAMissingFileWatchesItAndHoldsTheInstanceLock) {
  test::LogCapture log;
  start();
  EXPECT_TRUE(listener->watching());
  EXPECT_TRUE(listener->holdsInstanceLock());
  EXPECT_TRUE(InstanceLock::heldElsewhere(tmp.str()));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(log.contains("uniLinkWatcherFilePath: " + file.string()));
  listener.reset();
  EXPECT_FALSE(InstanceLock::heldElsewhere(tmp.str()));
}

// The waiting link, with its line break and 0644 mode, is taken inside initListener itself without
// pumping the loop, and the file is emptied and narrowed to 0600.
TEST_F(WatcherTest, TakesALinkThatWaitedBeforeTheStart) {
  writeText(file, "zelvor-vote://join?c=ABC@server/event\n", 0644);
  start();
  EXPECT_EQ(received, std::vector<std::string>{"ABC@server/event"});
  EXPECT_EQ(listener->params.shortCode, "ABC@server/event");
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(modeOf(file), 0600u);
  // Its own emptying of the file hands nothing on.
  UniLinkFile::writeAtomically(tmp.str(), "srv/next");
  // Waiting for exactly two entries shows that the empty file after the listener's own truncation
  // produced no callback in between.
  ASSERT_TRUE(pumpUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received.back(), "srv/next");
}

TEST_F(WatcherTest, EveryLinkTheLauncherHandsOverArrives) {
  start();
  // Each code is handed over while the listener holds the lock, so handOver reports delivered. The
  // loop also waits until the file is empty before the next hand-over.
  for (const char* code : {"ABC@server/event", "srv/ev", "DEF@server/other"}) {
    ASSERT_EQ(UniLinkFile::handOver({std::string("zelvor-vote://join?c=") + code}, tmp.str()),
              UniLinkFile::HandOver::delivered);
    ASSERT_TRUE(pumpUntil([&] { return !received.empty() && received.back() == code; })) << code;
    EXPECT_TRUE(pumpUntil([&] { return fs::file_size(file) == 0; }));
  }
  EXPECT_EQ(received, (std::vector<std::string>{"ABC@server/event", "srv/ev", "DEF@server/other"}));
}

TEST_F(WatcherTest, APlainWriteIsTakenWhenItIsCompleteNotHalfWritten) {
  start();
  // A second watcher on the same file shows when the half-written file's change was seen.
  GFile* gfile = g_file_new_for_path(file.c_str());
  GFileMonitor* probe = g_file_monitor_file(gfile, G_FILE_MONITOR_NONE, nullptr, nullptr);
  g_object_unref(gfile);
  ASSERT_TRUE(probe);
  int probeChanges = 0;
  g_signal_connect(probe, "changed",
                   G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer n) {
                     if (event == G_FILE_MONITOR_EVENT_CHANGED) ++*static_cast<int*>(n);
                   }),
                   &probeChanges);

  // A raw descriptor without O_CREAT stays open across both writes, so the file is half-written
  // between them. O_TRUNC starts it from empty.
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  const std::string first = "zelvor-vote://join?c=ABC@ser";
  ASSERT_EQ(::write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  // Once the probe has seen the change, the listener still has taken nothing, and the partial text
  // is still in the file.
  ASSERT_TRUE(pumpUntil([&] { return probeChanges > 0; }));
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(readText(file), first);

  const std::string rest = "ver/event\n";
  ASSERT_EQ(::write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(fd);
  // After the rest is written and the descriptor closed, the joined link is taken once, with its
  // line break trimmed.
  ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received, std::vector<std::string>{"ABC@server/event"});
  // Cancelling and unreferencing the probe stops it from outliving the test.
  g_file_monitor_cancel(probe);
  g_object_unref(probe);
}

TEST_F(WatcherTest, ARefusedFileIsEmptiedAndTheWatcherGoesOn) {
  start();
  {
    // The scope closes the stream before waiting, so the oversized text is complete on disk.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << std::string(UniLinkFile::kMaxBytes + 10, 'x');
  }
  // An oversized file is emptied without a callback. A file with a control character is emptied
  // the same way, and a valid link afterwards still arrives.
  ASSERT_TRUE(pumpUntil([&] { return fs::file_size(file) == 0; }));
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << "a\x01b"; }
  ASSERT_TRUE(pumpUntil([&] { return fs::file_size(file) == 0; }));
  EXPECT_TRUE(received.empty());
  UniLinkFile::writeAtomically(tmp.str(), "srv/ev");
  ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received, std::vector<std::string>{"srv/ev"});
}

TEST(UniLinkListenerStartTest, AMissingOrUnwritableFolderOnlyMeansNoLinks) {
  test::TempDir tmp;
  const fs::path blocker = tmp.path() / "file";
  writeText(blocker, "x");
  // The three folders are none at all, a path under a regular file (which can never exist), and a
  // missing folder.
  for (const std::optional<std::string>& folder :
       {std::optional<std::string>(), std::optional<std::string>((blocker / "sub").string()),
        std::optional<std::string>((tmp.path() / "missing").string())}) {
    test::LogCapture log;
    UniLinkListener listener(folder);
    // In each case start-up only logs that deep links are not received: it neither watches nor
    // locks.
    listener.initListener();
    EXPECT_FALSE(listener.watching());
    EXPECT_FALSE(listener.holdsInstanceLock());
    EXPECT_TRUE(log.contains("deep links are not received"));
    // With no folder, handling a desktop link leaves params empty.
    listener.handleDesktopUniLink();
    EXPECT_EQ(listener.params.shortCode, "");
  }
}

// --- start-up ---

TEST(UniLinkStartUpTest, MainControllerRegistersAWatchingListenerOnlyPastTheStores) {
  test::TempDir tmp;
  const fs::path dataDir = tmp.path() / "data";
  fs::create_directories(dataDir);
  // A link written before start-up must be taken by MainController during its start.
  UniLinkFile::writeAtomically(dataDir.string(), "zelvor-vote://join?c=ABC@server/event");
  auto mc = test::startMainController(dataDir.string());
  ASSERT_TRUE(mc->uniLinkListener);
  // The listener is registered in ControllerRegistry as the same object the controller holds.
  EXPECT_EQ(ControllerRegistry::instance().find<UniLinkListener>(), mc->uniLinkListener);
  EXPECT_TRUE(mc->uniLinkListener->watching());
  EXPECT_TRUE(mc->uniLinkListener->holdsInstanceLock());
  // The waiting link was taken at start-up, before any screen registered.
  EXPECT_EQ(mc->uniLinkListener->params.shortCode, "ABC@server/event");
  EXPECT_EQ(fs::file_size(dataDir / UniLinkFile::kFileName), 0u);
  // The instance lock outlives stopMainController until the controller itself is released.
  test::stopMainController(mc);
  mc.reset();
  EXPECT_FALSE(InstanceLock::heldElsewhere(dataDir.string()));

  // A second instance (the store is locked) gets no listener and takes no link.
  UniLinkFile::writeAtomically(dataDir.string(), "srv/ev");
  // Holding the store's lock file makes this start a second instance. The store is then
  // unavailable, no listener is created, and the waiting link stays in the file.
  test::LockHolder first((dataDir / "walletsbox.lock").string());
  ASSERT_TRUE(first.locked());
  auto second = test::startMainController(dataDir.string());
  EXPECT_TRUE(second->walletsBoxError);
  EXPECT_FALSE(second->uniLinkListener);
  EXPECT_FALSE(ControllerRegistry::instance().find<UniLinkListener>());
  EXPECT_EQ(readText(dataDir / UniLinkFile::kFileName), "srv/ev");
  test::stopMainController(second);
}

}  // namespace
}  // namespace zelvor
