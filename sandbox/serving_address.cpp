// SPDX-License-Identifier: GPL-3.0-or-later
#include "serving_address.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "sandbox_state.h"
#include "utils/log.h"

namespace zelvor::sandbox {

namespace {
constexpr const char* kScheme = "https://";

// Any record without an integer pid and a string origin is treated as absent.
std::optional<nlohmann::json> readRecord(const std::filesystem::path& dir) {
  auto text = SandboxState::readFile(dir / ServingAddress::kFileName);
  if (!text) return std::nullopt;
  auto record = nlohmann::json::parse(*text, nullptr, false);
  if (!record.is_object() || !record.contains("pid") || !record["pid"].is_number_integer() ||
      !record.contains("origin") || !record["origin"].is_string())
    return std::nullopt;
  return record;
}

// Signal 0 only probes the process. EPERM means it exists but belongs to another user, so it still
// counts as running.
bool running(long pid) {
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}
}  // namespace

bool ServingAddress::record(const std::filesystem::path& dir, const std::string& origin) {
  const nlohmann::json record = {{"origin", origin}, {"pid", static_cast<long>(::getpid())}};
  if (SandboxState::writeFileDurably(dir / kFileName, record.dump() + "\n")) return true;
  Log::w(tag, "record; cannot write " + std::string(kFileName));
  return false;
}

// Only this process's record is removed, so a newer server's record is left alone.
void ServingAddress::clear(const std::filesystem::path& dir) {
  auto record = readRecord(dir);
  if (!record || (*record)["pid"].get<long>() != static_cast<long>(::getpid())) return;
  std::error_code ec;
  std::filesystem::remove(dir / kFileName, ec);
}

std::optional<std::string> ServingAddress::hostAndPort(const std::filesystem::path& dir) {
  auto record = readRecord(dir);
  if (!record || !running((*record)["pid"].get<long>())) return std::nullopt;
  std::string origin = (*record)["origin"].get<std::string>();
  if (!origin.starts_with(kScheme)) return std::nullopt;
  origin.erase(0, std::char_traits<char>::length(kScheme));
  if (origin.empty()) return std::nullopt;
  return origin;
}

}  // namespace zelvor::sandbox
