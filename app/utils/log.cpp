// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/log.h"

#include <cstdio>
#include <mutex>

namespace zelvor {
namespace {
// Starts every colour sequence: format writes ESC, '[' and a code such as "34m" before the text,
// and ESC "[0m" after it to reset the colour.
constexpr char kEsc = 27;

// One lock is held both while the sink is called and while the console is written, so lines from
// several threads never interleave, and setSink cannot swap the sink in the middle of a write.
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
// Empty until setSink is called, so write goes to stdout by default.
Log::Sink& sink() {
  static Log::Sink s;
  return s;
}
// Relaxed loads and stores are enough because the flag orders no other data.
std::atomic<bool> debugOn{true};
}  // namespace

// The 24 reserved bytes leave room for the escape codes and the level words around tag and
// message.
std::string Log::format(Level level, std::string_view tag, std::string_view message) {
  std::string line;
  line.reserve(tag.size() + message.size() + 24);
  auto colour = [&](const char* code) {
    line += kEsc;
    line += '[';
    line += code;
  };
  switch (level) {
    case Level::Debug:
      line.append(tag).append(":  ").append(message);
      break;
    case Level::Info:
      colour("34m");
      line.append(tag).append(":  ").append(message);
      break;
    case Level::Warning:
      colour("95m");
      line.append(tag).append(" [WARNING]:  ").append(message);
      break;
    case Level::Error:
      colour("31m");
      line.append(tag).append(" [ERROR]: ").append(message);
      break;
    case Level::Spacer:
      return {};
  }
  line += kEsc;
  line += "[0m";
  // No colour code was written for Debug, so the 4 bytes of the reset sequence (ESC, '[', '0',
  // 'm') are cut off again: tag "net", message "up" gives "net:  up".
  if (level == Level::Debug) line.resize(line.size() - 4);  // debug lines carry no colour
  return line;
}

// The line is built before the lock is taken, so formatting never holds the mutex. A Spacer line
// is empty, so on the console it prints as a blank line.
void Log::write(Level level, std::string_view tag, std::string_view message) {
  std::string line = format(level, tag, message);
  std::lock_guard lock(sinkMutex());
  if (sink()) {
    sink()(level, line);
    return;
  }
  // The newline is added only for the console; a sink gets the line without it.
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

std::string Log::excerpt(std::string_view text, size_t maxBytes) {
  size_t keep = text.size();
  if (keep > maxBytes) {
    keep = maxBytes;
    // Do not split a UTF-8 sequence: step back over continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(keep + 32);
  for (size_t i = 0; i < keep; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up pass unchanged, so UTF-8 letters survive; only C0 controls and DEL are
    // escaped, e.g. byte 0x1b becomes "\x1b".
    if (c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7f)) {
      out += static_cast<char>(c);
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  // The count is the full input size, not the number of bytes kept.
  if (keep < text.size()) out += "… (" + std::to_string(text.size()) + " bytes)";
  return out;
}

void Log::d(std::string_view tag, std::string_view message) {
  // The caller has already built the message by the time this check runs.
  if (debugEnabled()) write(Level::Debug, tag, message);
}
void Log::i(std::string_view tag, std::string_view message) { write(Level::Info, tag, message); }
void Log::w(std::string_view tag, std::string_view message) { write(Level::Warning, tag, message); }
void Log::e(std::string_view tag, std::string_view message) { write(Level::Error, tag, message); }
void Log::spacer() { write(Level::Spacer, {}, {}); }

bool Log::debugEnabled() {
  return debugOn.load(std::memory_order_relaxed);
}

void Log::setDebugEnabled(bool enabled) {
  debugOn.store(enabled, std::memory_order_relaxed);
}

void Log::setSink(Sink s) {
  std::lock_guard lock(sinkMutex());
  sink() = std::move(s);
}

}  // namespace zelvor
