// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_feed.h"

#include <array>
#include <charconv>
#include <utility>

#include "utils/yaml/yaml_writer.h"

namespace zelvor::sandbox {

namespace {
constexpr const char* kStateKey = "update_feed";
// One table serves both modeNamed and nameOf, so a mode missing here can neither be set nor stored
// by name.
constexpr std::array<std::pair<UpdateFeed::Mode, const char*>, 5> kNames{{
    {UpdateFeed::Mode::Same, "same"},
    {UpdateFeed::Mode::Newer, "newer"},
    {UpdateFeed::Mode::Broken, "broken"},
    {UpdateFeed::Mode::Http500, "http-500"},
    {UpdateFeed::Mode::Malicious, "malicious"},
}};

// For "0.1.0" this gives App-Revision 0.1.0 and App-Filename zelvor-vote_0.1.0_amd64.deb under
// /downloads/linux/.
std::string feedFor(const std::string& version) {
  Value::Map feed{{"App-Revision", version},
                  {"App-Filename", "zelvor-vote_" + version + "_amd64.deb"},
                  {"App-Dir", "/downloads/linux/"}};
  return YamlWriter::write(feed);
}
}  // namespace

std::optional<UpdateFeed::Mode> UpdateFeed::modeNamed(std::string_view name) {
  for (const auto& [mode, text] : kNames)
    if (name == text) return mode;
  return std::nullopt;
}

std::string UpdateFeed::nameOf(Mode mode) {
  for (const auto& [m, text] : kNames)
    if (m == mode) return text;
  // Reached only for a value outside the table; "same" matches what fromState assumes by default.
  return "same";
}

UpdateFeed UpdateFeed::fromState(const nlohmann::json& state) {
  UpdateFeed feed;
  auto it = state.find(kStateKey);
  // A stored value that is not a string or names no mode is read as same rather than refused.
  if (it != state.end() && it->is_string()) feed.mode = modeNamed(it->get<std::string>()).value_or(Mode::Same);
  return feed;
}

void UpdateFeed::storeInto(nlohmann::json& state) const {
  // Erasing for same keeps the default out of the state document; fromState reads the missing key
  // back as same.
  if (mode == Mode::Same)
    state.erase(kStateKey);
  else
    state[kStateKey] = nameOf(mode);
}

std::string UpdateFeed::nextPatch(std::string_view version) {
  const size_t first = version.find('.');
  const size_t second = first == version.npos ? version.npos : version.find('.', first + 1);
  // Without a second dot there is no patch field: "1.4" gives "1.4.1".
  if (second == version.npos) return std::string(version) + ".1";
  const std::string_view rest = version.substr(second + 1);
  unsigned long patch = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), patch);
  // A patch field not starting with digits, or one overflowing unsigned long, also gets ".1":
  // "1.4.x" gives "1.4.x.1".
  if (ec != std::errc() || end == rest.data()) return std::string(version) + ".1";
  // Text after the digits is kept: "1.4.2-rc1" gives "1.4.3-rc1".
  return std::string(version.substr(0, second + 1)) + std::to_string(patch + 1) +
         std::string(rest.substr(end - rest.data()));
}

UpdateFeed::Reply UpdateFeed::reply(std::string_view builtVersion) const {
  const std::string version(builtVersion);
  switch (mode) {
    case Mode::Same:
      return {200, feedFor(version)};
    case Mode::Newer:
      return {200, feedFor(nextPatch(version))};
    case Mode::Broken:
      return {200, "<html><body>Wartungsarbeiten</body></html>\n"};
    case Mode::Http500:
      return {500, "Interner Fehler"};
    case Mode::Malicious: {
      // These values are fixed and ignore builtVersion.
      Value::Map feed{{"App-Revision", "99999999999999999999999.0; echo pwned"},
                      {"App-Filename", "../../evil.sh"},
                      {"App-Dir", "@evil.example/"}};
      return {200, YamlWriter::write(feed)};
    }
  }
  // Reached only for a mode value outside the enum; it answers like same.
  return {200, feedFor(version)};
}

}  // namespace zelvor::sandbox
