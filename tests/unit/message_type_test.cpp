// SPDX-License-Identifier: GPL-3.0-or-later
// The request builders: exact YAML text of every message, and the Date rule in several zones.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>

#include "message_type/event_details_request.h"
#include "message_type/event_list_request.h"
#include "message_type/group_list_request.h"
#include "message_type/key_submission.h"
#include "message_type/lot_code_request.h"
#include "message_type/lot_request.h"
#include "message_type/participant_details_request.h"
#include "message_type/server_details_request.h"
#include "message_type/voting_details_request.h"
#include "message_type/voting_list_request.h"
#include "test_support.h"
#include "utils/date_time.h"
#include "utils/s_util_date.h"
#include "utils/yaml/yaml_writer.h"

namespace zelvor {
namespace {

using test::TzGuard;

// The local wall-clock time now, as the C library sees it, in the message form without zone.
std::string localWallClock() {
  // Reads the clock once and formats it with strftime in the local zone, giving the 19-character
  // form without an offset that the Date tests compare against the start of a Date value.
  const time_t t = time(nullptr);
  struct tm local {};
  localtime_r(&t, &local);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  return buf;
}

// Only the first {DATE} placeholder is replaced, six characters long; a text without one is left
// unchanged, as the key submission cases with an event id need.
void replaceDate(std::string& text, const std::string& date) {
  const size_t at = text.find("{DATE}");
  if (at != std::string::npos) text.replace(at, 6, date);
}

TEST(MessageTypeTest, EveryMessageIsWrittenExactly) {
  struct Case {
    std::string name;
    std::function<Value::Map()> build;
    std::string expected;  // {DATE} stands for the Date field
  };
  const Case cases[] = {
      {"server details", [] { return serverDetailsRequest(); },
       "Message-Type: server-details-request\nInclude-Events: true\nInclude-Subgroups: true\nDate: {DATE}\n"},
      {"group list", [] { return groupListRequest(); },
       "Message-Type: group-list-request\nInclude-Admin-Info: false\nInclude-Subgroups: true\nDate: "
       "{DATE}\n"},
      {"event list, numeric group id, open votings", [] { return eventListRequest("17", true); },
       "Message-Type: event-list-request\nGroup-Id: \"17\"\nInclude-Voting-Count: true\n"
       "Include-Open-Votings: true\nInclude-Admin-Info: false\nDate: {DATE}\n"},
      {"event list without open votings", [] { return eventListRequest("g-1", false); },
       "Message-Type: event-list-request\nGroup-Id: g-1\nInclude-Voting-Count: true\n"
       "Include-Open-Votings: false\nInclude-Admin-Info: false\nDate: {DATE}\n"},
      {"event details, digits only", [] { return eventDetailsRequest("42"); },
       "Message-Type: event-details-request\nEvent-Id: \"42\"\nDate: {DATE}\n"},
      {"voting list: Date before Event-Id", [] { return votingListRequest("e1"); },
       "Message-Type: voting-list-request\nDate: {DATE}\nEvent-Id: e1\nVoting-Status: all\n"},
      {"voting details", [] { return votingDetailsRequest("42", "007"); },
       "Message-Type: voting-details-request\nEvent-Id: \"42\"\nVoting-Id: \"007\"\nInclude-Subgroups: true\n"
       "Date: {DATE}\n"},
      {"lot code", [] { return lotCodeRequest("1.5"); },
       "Message-Type: lot-code-request\nEvent-Id: \"1.5\"\nDate: {DATE}\n"},
      {"lot", [] { return lotRequest("e1", "q83vEjRWeJCrze8SNFZ4kA==:7ZpQ+/ab"); },
       "Message-Type: lot-request\nEvent-Id: e1\nDate: {DATE}\nLot-Code~: "
       "q83vEjRWeJCrze8SNFZ4kA==:7ZpQ+/ab\n"},
      {"key submission with credential and event", [] { return keySubmission("aXY=:Y3Q=", "e1"); },
       "Message-Type: key-submission\nCredential~: aXY=:Y3Q=\nEvent-Id: e1\n"},
      {"key submission with credential, no event", [] { return keySubmission("aXY=:Y3Q=", std::nullopt); },
       "Message-Type: key-submission\nCredential~: aXY=:Y3Q=\nDate: {DATE}\n"},
      {"key submission without credential, with event", [] { return keySubmission(std::nullopt, "true"); },
       "Message-Type: key-submission\nEvent-Id: \"true\"\n"},
      {"key submission with neither", [] { return keySubmission(std::nullopt, std::nullopt); },
       "Message-Type: key-submission\nDate: {DATE}\n"},
      {"key submission with an empty event id", [] { return keySubmission(std::nullopt, ""); },
       "Message-Type: key-submission\nDate: {DATE}\n"},
      {"participant details", [] { return participantDetailsRequest("0815"); },
       "Message-Type: participant-details-request\nParticipant-Id: \"0815\"\nDate: {DATE}\n"},
  };
  // A Date is to the second, followed by a sign and an offset whose minutes are always 00, for
  // example 2026-12-14T23:59:59+01:00.
  const std::regex dateForm(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:00)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Formatting the time just before and just after building the map lets a Date that fell on
    // either side of a second boundary pass without freezing the clock.
    const std::string before = SUtilDate::convertToMessageDate(DateTime::now());
    const Value::Map map = c.build();
    const std::string after = SUtilDate::convertToMessageDate(DateTime::now());
    std::string expected = c.expected;
    const Value* date = map.find("Date");
    // A Date key must be present exactly when the expected text holds the placeholder, so the key
    // submission cases that carry an event id also prove that no Date is added.
    EXPECT_EQ(date != nullptr, expected.find("{DATE}") != std::string::npos);
    if (date) {
      ASSERT_TRUE(date->isText());
      EXPECT_TRUE(std::regex_match(date->asText(), dateForm)) << date->asText();
      EXPECT_TRUE(date->asText() == before || date->asText() == after) << date->asText();
      // Splicing the actual Date into the expected text turns the comparison below into a
      // byte-exact check of the whole message, including key order and the quoting of ids such as
      // 17, 007 or true.
      replaceDate(expected, date->asText());
    }
    EXPECT_EQ(YamlWriter::write(map), expected);
  }
}

TEST(MessageTypeTest, DateIsLocalTimeWithWholeHourOffset) {
  struct Case {
    const char* tz;
    const char* standardOffset;
    const char* summerOffset;
  };
  const Case cases[] = {
      {"UTC", "+00:00", "+00:00"},
      {"Europe/Berlin", "+01:00", "+02:00"},
      {"America/New_York", "-05:00", "-04:00"},
      {"Asia/Kolkata", "+05:00", "+05:00"},  // +05:30, truncated to whole hours
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    // The guard is held for the loop body, so the builder and localWallClock read the same zone
    // for this case.
    TzGuard zone(c.tz);
    const std::string before = localWallClock();
    const std::string date = serverDetailsRequest().find("Date")->asText();
    const std::string after = localWallClock();
    // The offset is chosen by whether the C library reports daylight saving right now, so the test
    // holds in either season; for UTC and Asia/Kolkata both choices are the same.
    const time_t t = time(nullptr);
    struct tm local {};
    localtime_r(&t, &local);
    EXPECT_EQ(date.substr(19), local.tm_isdst > 0 ? c.summerOffset : c.standardOffset);
    // The same before-or-after tolerance as in the previous test covers a second ticking over
    // between the reads.
    EXPECT_TRUE(date.substr(0, 19) == before || date.substr(0, 19) == after) << date;
  }
}

// At 23:59:59 local time on 14 December, New York is already at 04:59:59 on the 15th in UTC, yet
// the Date must keep the 14th with -05:00; Kolkata keeps the 14th with its offset cut to +05:00.
TEST(MessageTypeTest, DateCarriesTheLocalDateNotTheUtcDate) {
  struct Case {
    const char* tz;
    int month;
    const char* expected;
  };
  const Case cases[] = {
      {"America/New_York", 12, "2026-12-14T23:59:59-05:00"},  // already 15 December in UTC
      {"America/New_York", 7, "2026-07-14T23:59:59-04:00"},
      {"Europe/Berlin", 12, "2026-12-14T23:59:59+01:00"},
      {"Asia/Kolkata", 12, "2026-12-14T23:59:59+05:00"},
      {"UTC", 12, "2026-12-14T23:59:59+00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    TzGuard zone(c.tz);
    // DateTime::local yields something that tests false when the time cannot be built, so it is
    // asserted before being dereferenced.
    auto late = DateTime::local(2026, c.month, 14, 23, 59, 59);
    ASSERT_TRUE(late);
    EXPECT_EQ(SUtilDate::convertToMessageDate(*late), c.expected);
  }
}

}  // namespace
}  // namespace zelvor
