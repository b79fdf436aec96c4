// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The deep-link hand-over file "uniLink" in the data folder. The launcher, given a link on its
// command line, writes the link into it; the running client's UniLinkListener watches it,
// takes the link and empties it. Whatever lies in the file is untrusted input: only a small
// text without control characters is ever taken, and the file is kept at mode 0600 because a
// link may carry a lot code.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvor {

class UniLinkFile {
 public:
  static constexpr const char* tag = "UniLinkFile";
  static constexpr const char* kFileName = "uniLink";
  // The URL scheme of invitation links: "zelvor-vote://join?c=<short code>".
  static constexpr const char* kScheme = "zelvor-vote";
  // Longer content is no link of ours.
  static constexpr size_t kMaxBytes = 4096;

  // folder joined with "uniLink".
  static std::string pathIn(const std::string& folder);

  // Creates the file empty with mode 0600 when it is missing. False (logged) when it cannot.
  static bool ensureExists(const std::string& path);

  enum class Outcome {
    empty,       // nothing to take; the file is left as it is
    taken,       // text holds the link; the file was emptied
    tooLarge,    // more than kMaxBytes: emptied, ignored
    refused,     // control characters or no UTF-8 text: emptied, ignored
    unreadable,  // missing, no regular file or a failed read: left as it is
  };
  struct Taken {
    Outcome outcome = Outcome::empty;
    std::string text;  // Outcome::taken only; without the trailing line break
  };
  // Reads the file and empties it (keeping mode 0600) when it held anything. Content is
  // never logged: it may carry a lot code.
  static Taken take(const std::string& path);

  // Replaces the file's content with text in one step: a temporary file in the same folder
  // (mode 0600) renamed over it, so a watcher never sees half a link. False (logged) on failure.
  static bool writeAtomically(const std::string& folder, std::string_view text);

  // A command-line argument that is a link to hand over: it starts with "zelvor-vote:" (in any
  // case) or carries "?c=".
  static bool isLinkArgument(std::string_view argument);

  enum class HandOver {
    none,       // no link among the arguments
    pending,    // written; no client runs, so the one started now finds it at start-up
    delivered,  // written; a running client takes it over
    failed,     // there was a link but it could not be written (logged)
  };
  // The launcher's step: the first link among arguments written into the hand-over file in
  // folder, and whether a running client (InstanceLock) will take it.
  static HandOver handOver(const std::vector<std::string>& arguments,
                           const std::optional<std::string>& folder);
};

}  // namespace zelvor
