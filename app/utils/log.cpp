#include "utils/log.h"

#include <cstdio>
#include <mutex>

namespace zelvor {
namespace {
constexpr char kEsc = 27;

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
Log::Sink& sink() {
  static Log::Sink s;
  return s;
}
}  // namespace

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
  if (level == Level::Debug) line.resize(line.size() - 4);  // debug lines carry no colour
  return line;
}

void Log::write(Level level, std::string_view tag, std::string_view message) {
  std::string line = format(level, tag, message);
  std::lock_guard lock(sinkMutex());
  if (sink()) {
    sink()(level, line);
    return;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void Log::d(std::string_view tag, std::string_view message) { write(Level::Debug, tag, message); }
void Log::i(std::string_view tag, std::string_view message) { write(Level::Info, tag, message); }
void Log::w(std::string_view tag, std::string_view message) { write(Level::Warning, tag, message); }
void Log::e(std::string_view tag, std::string_view message) { write(Level::Error, tag, message); }
void Log::spacer() { write(Level::Spacer, {}, {}); }

void Log::setSink(Sink s) {
  std::lock_guard lock(sinkMutex());
  sink() = std::move(s);
}

}  // namespace zelvor
