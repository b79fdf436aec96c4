// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/storage/uni_link_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "objects/storage/instance_lock.h"
#include "utils/log.h"

namespace fs = std::filesystem;

namespace zelvor {

namespace {

std::string lastError() {
  return std::strerror(errno);
}

// The text without one trailing line break ("\n" or "\r\n"), as `echo` and editors leave it.
std::string_view withoutTrailingLineBreak(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

// UTF-8 text without control characters (C0, DEL and C1).
bool isCleanText(std::string_view text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p))
    if (g_unichar_iscntrl(g_utf8_get_char(p))) return false;
  return true;
}

// Empties the file that was read (read: its status then) and puts it back to mode 0600. A
// file put in its place meanwhile is a newer link: it is left for its own change event.
void emptyFile(const std::string& path, const struct stat& read) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) Log::w(UniLinkFile::tag, "cannot empty " + path + ": " + lastError());
    return;
  }
  struct stat now {};
  if (::fstat(fd, &now) == 0 && now.st_dev == read.st_dev && now.st_ino == read.st_ino) {
    if (::ftruncate(fd, 0) != 0) Log::w(UniLinkFile::tag, "cannot empty " + path + ": " + lastError());
    if (::fchmod(fd, 0600) != 0)
      Log::w(UniLinkFile::tag, "cannot set the mode of " + path + ": " + lastError());
  }
  ::close(fd);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string UniLinkFile::pathIn(const std::string& folder) {
  return (fs::path(folder) / kFileName).string();
}

bool UniLinkFile::ensureExists(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::fchmod(fd, 0600);  // whatever the umask left
    ::close(fd);
    return true;
  }
  if (errno == EEXIST) return true;
  Log::w(tag, "cannot create " + path + ": " + lastError());
  return false;
}

UniLinkFile::Taken UniLinkFile::take(const std::string& path) {
  // Read-only first: closing a descriptor opened for writing is itself a change the watcher
  // sees, so an empty file must not be opened for writing. Not following a link and not
  // blocking on a pipe put in the file's place.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) Log::w(tag, "cannot open " + path + ": " + lastError());
    return {Outcome::unreadable, {}};
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Log::w(tag, path + " is no regular file; ignored");
    ::close(fd);
    return {Outcome::unreadable, {}};
  }
  std::string content;
  char buffer[1024];
  // One byte more than allowed tells a file that is too large.
  while (content.size() <= kMaxBytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Log::w(tag, "cannot read " + path + ": " + lastError());
      ::close(fd);
      return {Outcome::unreadable, {}};
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (content.empty()) return {Outcome::empty, {}};
  emptyFile(path, st);
  if (content.size() > kMaxBytes) {
    Log::w(tag,
           "the hand-over file held more than " + std::to_string(kMaxBytes) + " bytes; emptied and ignored");
    return {Outcome::tooLarge, {}};
  }
  const std::string_view text = withoutTrailingLineBreak(content);
  if (!isCleanText(text)) {
    Log::w(tag, "the hand-over file held control characters or no UTF-8 text; emptied and ignored");
    return {Outcome::refused, {}};
  }
  return {Outcome::taken, std::string(text)};
}

bool UniLinkFile::writeAtomically(const std::string& folder, std::string_view text) {
  std::string temp = (fs::path(folder) / (std::string(kFileName) + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    Log::w(tag, "cannot create a temporary file in " + folder + ": " + lastError());
    return false;
  }
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), pathIn(folder).c_str()) == 0;
  if (!ok) {
    Log::w(tag, "cannot write the hand-over file in " + folder + ": " + lastError());
    ::unlink(temp.c_str());
  }
  return ok;
}

bool UniLinkFile::isLinkArgument(std::string_view argument) {
  return startsWithNoCase(argument, std::string(kScheme) + ":") ||
         argument.find("?c=") != std::string_view::npos;
}

UniLinkFile::HandOver UniLinkFile::handOver(const std::vector<std::string>& arguments,
                                            const std::optional<std::string>& folder) {
  const std::string* link = nullptr;
  for (const auto& argument : arguments)
    if (isLinkArgument(argument)) {
      link = &argument;
      break;
    }
  if (!link) return HandOver::none;
  if (!folder) {
    Log::w(tag, "handOver(): no data folder for the hand-over file");
    return HandOver::failed;
  }
  if (link->size() > kMaxBytes) {
    Log::w(tag,
           "handOver(): the link is longer than " + std::to_string(kMaxBytes) + " bytes; not handed over");
    return HandOver::failed;
  }
  if (!writeAtomically(*folder, *link)) return HandOver::failed;
  return InstanceLock::heldElsewhere(*folder) ? HandOver::delivered : HandOver::pending;
}

}  // namespace zelvor
