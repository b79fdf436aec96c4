// SPDX-License-Identifier: GPL-3.0-or-later
// Groups and events: reading, event details and voting list replies, ordering of votings.
#include <gtest/gtest.h>

#include "objects/group.h"
#include "objects/voting_event.h"
#include "records_test_util.h"
#include "test_support.h"

namespace zelvor {
namespace {

using test::yamlRecord;

// Collects the voting identifiers in stored order, so one vector comparison checks both membership
// and order.
std::vector<std::string> idsOf(const VotingEvent& event) {
  std::vector<std::string> ids;
  for (const auto& v : event.votings) ids.push_back(v->id);
  return ids;
}

TEST(RecordsGroup, ReadsAndChecks) {
  // The id is trimmed, so ' g1 ' reads as "g1".
  auto group = Group::fromMap(yamlRecord("id: ' g1 '\nname: Verein\nadministrable: true"));
  ASSERT_TRUE(group);
  EXPECT_EQ(group->id, "g1");
  EXPECT_EQ(group->name, "Verein");
  EXPECT_TRUE(group->administrable);
  // A missing name falls back to "n.a.", and the integer 1 counts as true for administrable.
  auto bare = Group::fromMap(yamlRecord("id: g2\nadministrable: 1"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->name, "n.a.");
  EXPECT_TRUE(bare->administrable);
  // Rejected: no id, an integer id, a null id, a list as name, and yes as administrable, which is
  // refused although 1 was accepted above.
  for (const char* yaml : {"name: x", "id: 5", "id: ~", "id: g\nname: [x]", "id: g\nadministrable: yes"}) {
    SCOPED_TRACE(yaml);
    EXPECT_FALSE(Group::fromMap(yamlRecord(yaml), nullptr));
  }
  test::LogCapture log;
  // Of the four Groups items, {id: 1} and the bare text are skipped, leaving a and b; Bad is a
  // map, not a list.
  const Value reply = yamlRecord("Groups: [{id: a}, {id: 1}, text, {id: b}]\nBad: {id: a}");
  auto groups = Group::listFromValue(reply.get("Groups"), "_fillGroupList");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].id, "b");
  EXPECT_TRUE(Group::listFromValue(reply.get("Bad"), "_fillGroupList").empty());
  // The second argument of listFromValue names the caller in the warning, which is how this log
  // line is found.
  EXPECT_TRUE(log.contains("Group [WARNING]:  _fillGroupList; the groups are not a list => no groups"));
}

TEST(RecordsVotingEvent, ReadsItsFieldsWithDefaults) {
  auto event = VotingEvent::fromMap(yamlRecord(R"(
id: e1
name: 2024
date: 2024-03-05T10:00:00Z
lot_code_rules: {crc_length: 2, pattern: '####'}
client_data: "voting-sort-order: [b]"
open_votings: [{id: a}, {id: b}]
lot_code_deposited: true
voting_count: {open: 2, finished: 1}
estimated_turnout: 50
naming_rules: {final_length: 16}
credential_rules: {prefix: p}
)"));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->id, "e1");
  // The YAML integer 2024 is kept as its text.
  EXPECT_EQ(event->name, "2024");
  ASSERT_TRUE(event->date);
  EXPECT_EQ(event->date->year(), 2024);
  EXPECT_EQ(event->lotCodeRules.crcLength, 2);
  EXPECT_EQ(event->clientData.votingSortOrder, (std::vector<std::string>{"b"}));
  EXPECT_EQ(idsOf(*event), (std::vector<std::string>{"a", "b"}));  // open votings are not sorted on reading
  EXPECT_TRUE(event->lotCodeDeposited);
  EXPECT_EQ(event->votingCount.open, 2);
  EXPECT_EQ(event->votingCount.finished, 1);

  auto bare = VotingEvent::fromMap(yamlRecord("id: e2"));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->date);  // no date in the record: no date
  EXPECT_EQ(bare->name, "");
  // An event without lot_code_rules gets the same defaults as LotCodeRules read from an empty map
  // in the rules tests.
  EXPECT_EQ(bare->lotCodeRules.crcLength, 1);
  EXPECT_EQ(bare->lotCodeRules.pattern, "");
  EXPECT_EQ(bare->lotCodeRules.charList.size(), 59u);
  EXPECT_FALSE(bare->lotCodeDeposited);
  EXPECT_EQ(bare->votingCount.open, 0);
  EXPECT_TRUE(bare->votings.empty());

  EXPECT_TRUE(VotingEvent("e3").date);  // made from an identifier alone: the time of its creation
}

TEST(RecordsVotingEvent, BrokenClientDataGivesEmptyClientData) {
  test::LogCapture log;
  // Client data of the wrong kind does not reject the event: it logs a warning and falls back to
  // empty ClientData, whereas a voting with such client data is rejected in the voting tests.
  auto event = VotingEvent::fromMap(yamlRecord("id: e\nclient_data: [1, 2]"));
  ASSERT_TRUE(event);
  EXPECT_TRUE(event->clientData.votingSortOrder.empty());
  EXPECT_TRUE(log.contains("VotingEvent [WARNING]:  fromMap; error: "));
  EXPECT_TRUE(log.contains(" => Setting clientData = ClientData()"));
}

TEST(RecordsVotingEvent, MalformedEvents) {
  const char* cases[] = {
      "name: no id",                 // a new event needs its id
      "id: 5",                       // as a text
      "id: e\nlot_code_rules: [1]",  //
      "id: e\nlot_code_rules: {crc_length: x}",
      "id: e\nvoting_count: 3",            //
      "id: e\nvoting_count: {open: x}",    //
      "id: e\nlot_code_deposited: maybe",  //
      "id: e\nestimated_turnout: many",    // checked and not kept
      "id: e\nnaming_rules: {final_length: x}",
      "id: e\ncredential_rules: {counter_width: [1]}",
      "id: e\ncredential_rules: 1",
      "id: e\nname: {a: 1}",
  };
  for (const char* yaml : cases) {
    SCOPED_TRACE(yaml);
    std::string error;
    // Each case must give no event and leave a reason in the error text passed as the third
    // argument.
    EXPECT_FALSE(VotingEvent::fromMap(yamlRecord(yaml), nullptr, &error));
    EXPECT_FALSE(error.empty());
  }
  test::LogCapture log;
  // {id: 3} sits at index 1 and [x] at index 2; both are skipped, and the logged item number is
  // that zero-based index.
  const Value reply = yamlRecord("Events: [{id: a}, {id: 3}, [x], {id: b}]\nBad: 3");
  auto events = VotingEvent::listFromValue(reply.get("Events"), "_sEventListRequest");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->id, "a");
  EXPECT_EQ(events[1]->id, "b");
  EXPECT_TRUE(
      log.contains("VotingEvent [ERROR]: _sEventListRequest -> VotingEvent fromMap -> error in item 1"));
  // A scalar in place of the list gives no events and a warning.
  EXPECT_TRUE(VotingEvent::listFromValue(reply.get("Bad"), "_sEventListRequest").empty());
  EXPECT_TRUE(log.contains("the events are not a list => no events"));
}

TEST(RecordsVotingEvent, FillingAnEventKeepsItsIdentityAndLeavesItAloneWhenMalformed) {
  auto event = std::make_shared<VotingEvent>("42");
  // Passing an existing event makes fromMap fill it in place and return that same pointer.
  auto filled = VotingEvent::fromMap(yamlRecord("name: Filled\nopen_votings: [{id: a}]"), event);
  ASSERT_EQ(filled, event);
  EXPECT_EQ(event->id, "42");  // a record without id keeps the event's identifier
  EXPECT_EQ(event->name, "Filled");
  // The time set by the constructor is cleared, because filling takes the date from the record and
  // this record has none.
  EXPECT_FALSE(event->date);
  // Open votings are appended.
  VotingEvent::fromMap(yamlRecord("id: 42\nname: Filled\nopen_votings: [{id: b}]"), event);
  EXPECT_EQ(event->id, "42");  // the text of an integer when filling
  EXPECT_EQ(idsOf(*event), (std::vector<std::string>{"a", "b"}));

  // A malformed record gives nothing back, and the checks below show that no field of the event
  // was written, not even name.
  EXPECT_FALSE(VotingEvent::fromMap(yamlRecord("name: Other\nvoting_count: x"), event, nullptr));
  EXPECT_EQ(event->name, "Filled");
  EXPECT_EQ(event->votings.size(), 2u);
}

TEST(RecordsVotingEvent, EventDetailsAddListedStatusesOnTopOfTheCounts) {
  VotingEvent event("e");
  event.votings.push_back(std::make_shared<Voting>());
  // Event-Data fills the event, while the votings come only from Votings, so the open_votings
  // inside Event-Data and this voting without id both disappear.
  auto error = event.applyEventDetailsReply(YamlConverter::toMap(R"(
Event-Data:
  id: e
  name: Details
  client_data: "voting-sort-order: [v3, v1]"
  voting_count: {open: 2, idle: 1}
  open_votings: [{id: ignored}]
Participants: {lots_created: 10, lots_redeemed: x}
Votings:
  - {id: v1, status: open}
  - {id: v2, status: open}
  - {id: v3, status: finished}
  - {id: v4, status: archived}
  - {id: 5, status: open}
)"));
  EXPECT_FALSE(error);
  EXPECT_EQ(event.name, "Details");
  EXPECT_EQ(event.votingCount.open, 4);  // 2 counted + 2 listed (the malformed one is skipped)
  // Listed statuses are counted on top of voting_count: finished is 0 + 1 from v3, while archived
  // matches no counter, so closed stays 0.
  EXPECT_EQ(event.votingCount.idle, 1);
  EXPECT_EQ(event.votingCount.finished, 1);
  EXPECT_EQ(event.votingCount.closed, 0);
  // The sort order [v3, v1] moves those two to the front, v2 and v4 follow in reply order, and the
  // sorted identifiers then replace the stored sort order.
  EXPECT_EQ(idsOf(event), (std::vector<std::string>{"v3", "v1", "v2", "v4"}));
  EXPECT_EQ(event.clientData.votingSortOrder, (std::vector<std::string>{"v3", "v1", "v2", "v4"}));
}

TEST(RecordsVotingEvent, EventDetailsFailuresLeaveTheEventAsItWas) {
  VotingEvent event("e");
  event.name = "Before";
  event.votings.push_back(std::make_shared<Voting>());
  test::LogCapture log;
  // A missing Event-Data gives this error text back and also logs it.
  EXPECT_EQ(event.applyEventDetailsReply(YamlConverter::toMap("Votings: []")),
            "Missing Key 'Event-Data' in serverResponse.bodyMap");
  EXPECT_TRUE(log.contains("VotingEvent [ERROR]: sEventDetailsRequest -> Missing Key 'Event-Data'"));
  for (const char* reply :
       {"Event-Data: text\nVotings: []", "Event-Data: {voting_count: [1]}\nVotings: []"}) {
    SCOPED_TRACE(reply);
    auto error = event.applyEventDetailsReply(YamlConverter::toMap(reply));
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("Event-Data"), std::string::npos);
  }
  // After the three failures the event is unchanged, including its one voting.
  EXPECT_EQ(event.name, "Before");
  EXPECT_EQ(event.votings.size(), 1u);
  // Votings that are no list: the event is filled, without votings.
  EXPECT_FALSE(
      event.applyEventDetailsReply(YamlConverter::toMap("Event-Data: {name: After}\nVotings: text")));
  EXPECT_EQ(event.name, "After");
  EXPECT_TRUE(event.votings.empty());
  EXPECT_TRUE(log.contains("the votings are not a list"));
}

TEST(RecordsVotingEvent, VotingListReplyReplacesVotingsUnsorted) {
  VotingEvent event("e");
  // A sort order is set so that the check below shows this reply does not apply it: a stays first.
  event.clientData.votingSortOrder = {"b"};
  event.votings.push_back(std::make_shared<Voting>());
  test::LogCapture log;
  // {id: [c]} is skipped, so the log reports two votings.
  event.applyVotingListReply(YamlConverter::toMap("Votings: [{id: a}, {id: b}, {id: [c]}]"));
  EXPECT_EQ(idsOf(event), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(log.contains("sVotingListRequest; votings: 2"));
  // A missing key, a map and null each empty the list of votings.
  for (const char* reply : {"Other: 1", "Votings: {a: 1}", "Votings: ~"}) {
    SCOPED_TRACE(reply);
    event.applyVotingListReply(YamlConverter::toMap(reply));
    EXPECT_TRUE(event.votings.empty());
  }
}

TEST(RecordsVotingEvent, SortVotingList) {
  struct Case {
    std::vector<std::string> votings, order, sorted;
  };
  // The cases show each listed id moving to its own index in the order, capped at the list's end,
  // with unknown ids still taking an index and repeats ignored: in {"X", "B"}, B's index 1 is
  // where it already stands; in {"X", "Y", "Z", "A"}, A's index 3 is capped to the end, giving B,
  // A.
  const Case cases[] = {
      {{"A", "B", "C", "D"}, {"C", "A"}, {"C", "A", "B", "D"}},
      {{"A", "B"}, {"X", "B"}, {"A", "B"}},
      {{"A", "B", "C"}, {}, {"A", "B", "C"}},
      {{"A", "B", "C"}, {"C", "B", "A"}, {"C", "B", "A"}},
      {{"A", "B", "C"}, {"B", "B"}, {"B", "A", "C"}},
      // An order longer than the list does not insert past its end.
      {{"A", "B"}, {"X", "Y", "Z", "A"}, {"B", "A"}},
      {{}, {"A"}, {}},
  };
  for (const auto& c : cases) {
    VotingEvent event("e");
    for (const auto& id : c.votings) {
      auto v = std::make_shared<Voting>();
      v->id = id;
      event.votings.push_back(v);
    }
    event.clientData.votingSortOrder = c.order;
    event._sortVotingList();
    EXPECT_EQ(idsOf(event), c.sorted);
    // The sorted identifiers replace the sort order only for a non-empty list; with no votings the
    // order is not checked.
    if (!c.votings.empty()) {
      EXPECT_EQ(event.clientData.votingSortOrder, c.sorted);
    }
  }
}

}  // namespace
}  // namespace zelvor
