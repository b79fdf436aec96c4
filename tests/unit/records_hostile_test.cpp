// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile replies (wrong kinds everywhere, items that are no maps, lists that are no lists, huge
// numbers) read from YAML fixtures: nothing crashes, malformed records are skipped, defaults
// apply, and the rest of the reply stays usable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
#include "objects/voting_type.h"
#include "test_support.h"
#include "utils/yaml/yaml_converter.h"
#include "utils/yaml/yaml_writer.h"

namespace zelvor {
namespace {

// ZELVOR_TEST_DATA_DIR is set at build time; the fixtures lie in its records subdirectory.
const std::filesystem::path kFixtures = std::filesystem::path(ZELVOR_TEST_DATA_DIR) / "records";

// Reads the whole fixture byte for byte; a file that cannot be opened records a failure and leaves
// the converter an empty text.
Value::Map fixture(const char* name) {
  std::ifstream in(kFixtures / name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::stringstream text;
  text << in.rdbuf();
  return YamlConverter::toMap(text.str());
}

// Gives every node of the tree to every record reader.
void readEverything(const Value& node) {
  // Results are thrown away: this only shows that each reader copes with each node, scalars and
  // lists included.
  Group::fromMap(node, nullptr);
  // Sorting runs on whatever event was read, so hostile client data and votings meet in it.
  if (auto event = VotingEvent::fromMap(node, nullptr, nullptr)) event->_sortVotingList();
  if (auto voting = Voting::fromMap(node, nullptr)) {
    // Each option is selected both ways and a ballot is built, so the vote and ballot code also
    // sees hostile votings.
    for (const auto& option : voting->options) {
      voting->setVoteMulti(option, true);
      voting->setVoteSingle(option);
    }
    ballot(VotingEvent("e"), *voting);
  }
  VotingOption::fromMap(node, nullptr);
  ClientData::fromYaml(node, nullptr);
  VotingResult::fromMap(node, nullptr);
  VotingCount::fromMap(node, nullptr);
  CommentRules::fromMap(node, nullptr);
  LotCodeRules::fromMap(node, nullptr);
  NamingRules::fromMap(node, nullptr);
  CredentialRules::fromMap(node, nullptr);
  ParticipantData::fromMap(node, nullptr);
  // Map nodes also go to the whole-reply appliers, and then each child is visited, so the
  // recursion goes as deep as the fixture nests.
  if (node.isMap()) {
    VotingEvent event("e");
    event.applyEventDetailsReply(node.asMap());
    event.applyVotingListReply(node.asMap());
    LotCodeFromDeposit::readReply(node.asMap(), "e", nullptr);
    for (const auto& [key, child] : node.asMap()) readEverything(child);
  }
  if (node.isList())
    for (const auto& child : node.asList()) readEverything(child);
}

TEST(RecordsHostile, EveryReaderSurvivesEveryFixtureNode) {
  // Collects the many warnings and errors the fixtures provoke.
  test::LogCapture quiet;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    readEverything(Value(YamlConverter::toMap(text.str())));
    ++files;
  }
  // At least three fixtures must be read, so an empty or missing directory cannot let the test
  // pass with nothing checked.
  EXPECT_GE(files, 3u);
}

TEST(RecordsHostile, VotingListKeepsTheReadableVotings) {
  test::LogCapture log;
  VotingEvent event("e");
  event.applyVotingListReply(fixture("hostile_voting_list.yaml"));
  ASSERT_EQ(event.votings.size(), 2u);
  const Voting& good = *event.votings[0];
  EXPECT_EQ(good.id, "good-1");
  ASSERT_EQ(good.options.size(), 1u);
  EXPECT_EQ(good.options[0].id, "1");
  EXPECT_EQ(good.votingResult.participants, 3);
  EXPECT_TRUE(good.votingResult.optionResults.empty());
  ASSERT_TRUE(good.commentRules);
  EXPECT_EQ(good.commentRules->acceptance, -1);  // beyond 64 bits: no integer
  // The negative max_length -5 is kept as read, unlike the unreadable values that give -1.
  EXPECT_EQ(good.commentRules->maxLength, -5);
  EXPECT_EQ(good.commentRules->mandateType, -1);
  // The type gives no usable count, which is why setVoteMulti refuses the first option below.
  EXPECT_EQ(VotingType::getMultipleChoiceCountFromType(good.type), -1);
  EXPECT_FALSE(event.votings[0]->setVoteMulti(event.votings[0]->options[0], true));

  const Voting& odd = *event.votings[1];
  EXPECT_EQ(odd.id, "odd-scalars");
  EXPECT_FALSE(odd.periodEnd);
  // A real and a boolean in text fields are kept as their text.
  EXPECT_EQ(odd.status, "9.5");
  EXPECT_EQ(odd.type, "true");

  size_t skipped = 0;
  for (const auto& line : log.lines())
    if (line.find("=> skipped") != std::string::npos) ++skipped;
  // The fixture holds exactly nine records that are skipped with this message; changing the
  // fixture changes this count.
  EXPECT_EQ(skipped, 9u);
}

TEST(RecordsHostile, EventDetailsWithAMalformedEventLeaveTheEventAlone) {
  VotingEvent event("e");
  event.name = "Before";
  auto error = event.applyEventDetailsReply(fixture("hostile_event_details.yaml"));
  // The malformed Event-Data gives an error, and the id and name stay as before.
  ASSERT_TRUE(error);
  EXPECT_EQ(event.id, "e");
  EXPECT_EQ(event.name, "Before");
}

TEST(RecordsHostile, EventAndGroupListsKeepTheReadableRecords) {
  test::LogCapture log;
  const Value reply(fixture("hostile_events_and_groups.yaml"));
  // Groups in this fixture is no list, so no groups come out.
  EXPECT_TRUE(Group::listFromValue(reply.get("Groups"), "_fillGroupList").empty());
  auto events = VotingEvent::listFromValue(reply.get("Events"), "_sEventListRequest");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->id, "ok");
  EXPECT_TRUE(events[0]->clientData.votingSortOrder.empty());
  EXPECT_TRUE(events[0]->votings.empty());
  // The largest 64-bit value is read exactly as the open count.
  EXPECT_EQ(events[0]->votingCount.open, 9223372036854775807);
  EXPECT_EQ(events[1]->id, "also-ok");
  // also-ok has no readable date, and its broken client data fell back to defaults.
  EXPECT_FALSE(events[1]->date);
  EXPECT_TRUE(events[1]->lotCodeDeposited);
  EXPECT_EQ(events[1]->clientData.description, "");
  EXPECT_TRUE(log.contains("=> Setting clientData = ClientData()"));
  EXPECT_TRUE(log.contains("the groups are not a list"));
  EXPECT_TRUE(log.contains("open_votings; the votings are not a list"));
}

}  // namespace
}  // namespace zelvor
