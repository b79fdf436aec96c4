// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the readers of reply records: YAML text -> the converter -> every record reader on the
// top map and on every node below it, then the operations the screens run on what was read
// (ordering, vote setting, result questions, the ballot and its YAML text).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "message_type/ballot.h"
#include "objects/client_data.h"
#include "objects/comment_rules.h"
#include "objects/credential_rules.h"
#include "objects/group.h"
#include "objects/lot_code_from_deposit.h"
#include "objects/lot_code_rules.h"
#include "objects/naming_rules.h"
#include "objects/participant_data.h"
#include "objects/voting_event.h"
#include "utils/yaml/yaml_converter.h"
#include "utils/yaml/yaml_writer.h"

namespace {

using namespace zelvor;

void exerciseVoting(const VotingEvent& event, Voting& voting) {
  // Each option goes through every result query and is then marked in multiple-vote mode.
  for (const auto& option : voting.options) {
    voting.votingResult.votingsCount(option.id);
    voting.votingResult.valueByVote(option.id, -100);
    voting.votingResult.highestConsensusCount(option.id);
    voting.votingResult.resistance(option.id);
    voting.setVoteMulti(option, true);
  }
  voting.votingResult.highestOptionCount();
  // The single-vote mode then runs on the last option, so both vote modes run before the ballot is
  // built.
  if (!voting.options.empty()) voting.setVoteSingle(voting.options.back());
  voting.statusIcon();
  // The ballot's YAML text is discarded; only a crash or a sanitizer report counts.
  YamlWriter::write(ballot(event, voting));
}

void readNode(const Value& node, int depth) {
  // The depth cap bounds the recursion, because every level runs every reader, and deep nesting
  // could exhaust the stack or the time budget.
  if (depth > 8) return;
  // Each reader sees every node; results are discarded, and null second arguments stand for the
  // absent context.
  Group::fromMap(node, nullptr);
  VotingOption::fromMap(node, nullptr);
  ClientData::fromYaml(node, nullptr);
  VotingResult::fromMap(node, nullptr);
  VotingCount::fromMap(node, nullptr);
  CommentRules::fromMap(node, nullptr);
  LotCodeRules::fromMap(node, nullptr);
  NamingRules::fromMap(node, nullptr);
  CredentialRules::fromMap(node, nullptr);
  ParticipantData::fromMap(node, nullptr);
  if (auto event = VotingEvent::fromMap(node, nullptr, nullptr)) {
    // An event that reads is sorted, and each of its votings is exercised against that event.
    event->_sortVotingList();
    for (auto& voting : event->votings) exerciseVoting(*event, *voting);
  }
  // A voting read on its own is exercised against a fresh event named "e".
  if (auto voting = Voting::fromMap(node, nullptr)) exerciseVoting(VotingEvent("e"), *voting);
  if (node.isMap()) {
    const Value::Map& map = node.asMap();
    VotingEvent event("e");
    // A sort order of three ids makes the sort inside the reply appliers run, whether or not the
    // input contains those ids.
    event.clientData.votingSortOrder = {"a", "b", "c"};
    event.applyEventDetailsReply(map);
    event.applyVotingListReply(map);
    // Whatever the lookup returns, present or not, goes straight to the list readers.
    Group::listFromValue(map.find("Groups"), "fuzz");
    VotingEvent::listFromValue(map.find("Events"), "fuzz");
    if (auto deposit = LotCodeFromDeposit::readReply(map, "e", nullptr))
      deposit->createPublicKeysFromConcat();
    // Every child of a map or list is read in turn, one level deeper.
    for (const auto& [key, child] : map) readNode(child, depth + 1);
  } else if (node.isList()) {
    for (const auto& child : node.asList()) readNode(child, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zelvor::fuzz::silenceLogs();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto value = zelvor::YamlConverter::parse(text, &error);
  // Text that does not parse ends the run here; the error text goes unused.
  if (!value) return 0;
  readNode(*value, 0);
  return 0;
}
