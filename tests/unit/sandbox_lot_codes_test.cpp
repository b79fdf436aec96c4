// SPDX-License-Identifier: GPL-3.0-or-later
// The sandbox's lot codes: codes made from a pattern keep its separators, are made of the
// event's characters (check digits included) and pass the check-digit test; rules that cannot
// hold a code give none; plain codes of an event without pattern and the form in which codes
// are kept; and the fault for the next lot request, used up once taken.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lot_codes.h"
#include "lot_request_fault.h"

namespace zelvor::sandbox {
namespace {

TEST(SandboxLotCodesTest, Crc32IsTheIsoHdlcOne) {
  EXPECT_EQ(LotCodes::crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(LotCodes::crc32(""), 0u);
}

TEST(SandboxLotCodesTest, GeneratedCodesFollowThePatternAndPassTheCheck) {
  const struct {
    const char* pattern;
    const char* charList;
    int crcLength;
  } cases[] = {
      {"####-####-####-####", "ABCDEFGHJKLMNPQRSTUVWXYabcdefghijklmnopqrstuvwxyzZ123456789", 1},
      {"0000-0000-0000", "0123456789", 2},
      {"#####-#####", "ABCDEFGHJKLMNPQRSTUVWXYZ23456789", 2},
      {"##0#-###", "XYZ", 3},  // no digit in the list: the check digits are any digits
      {"####", "ABCDEFGHJKLMNPQRSTUVWXYZ23456789", 1},
  };
  for (const auto& c : cases) {
    const std::string_view pattern = c.pattern, charList = c.charList;
    const bool listHasDigits = charList.find_first_of("0123456789") != std::string_view::npos;
    for (int i = 0; i < 25; ++i) {
      auto code = LotCodes::generate(pattern, charList, c.crcLength);
      ASSERT_TRUE(code.has_value()) << pattern;
      ASSERT_EQ(code->size(), pattern.size()) << *code;
      EXPECT_TRUE(LotCodes::crcPass(c.crcLength, pattern.size(), *code)) << *code;
      for (size_t k = 0; k < pattern.size(); ++k) {
        const char ch = (*code)[k];
        const bool check = k >= pattern.size() - static_cast<size_t>(c.crcLength);
        if (pattern[k] == '0' || (check && !listHasDigits))
          EXPECT_TRUE(ch >= '0' && ch <= '9') << *code << " at " << k;
        else if (pattern[k] == '#')
          EXPECT_NE(charList.find(ch), std::string_view::npos) << *code << " at " << k;
        else
          EXPECT_EQ(ch, pattern[k]) << *code << " at " << k;
      }
    }
  }
}

TEST(SandboxLotCodesTest, RulesThatCannotHoldACodeGiveNone) {
  const struct {
    const char* pattern;
    const char* charList;
    int crcLength;
  } cases[] = {
      {"", "ABC", 1},            // no pattern: no code with check digits
      {"####-", "ABC", 1},       // a separator where the check digit must stand
      {"##", "ABC", 3},          // more check digits than characters
      {"####", "ABC", 0},        // no check digit
      {"####", "", 1},           // no characters
      {"##########", "AB", 10},  // ten: not every CRC-32 has ten decimal digits
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(LotCodes::generate(c.pattern, c.charList, c.crcLength).has_value())
        << c.pattern << " / " << c.crcLength;
  }
}

TEST(SandboxLotCodesTest, CrcPassRefusesWrongLengthsAndDigits) {
  auto code = LotCodes::generate("####-####", "ABCDEFGHJKLMNPQRSTUVWXYZ23456789", 1);
  ASSERT_TRUE(code.has_value());
  EXPECT_TRUE(LotCodes::crcPass(1, 9, *code));
  EXPECT_FALSE(LotCodes::crcPass(1, 9, code->substr(1)));  // one short
  EXPECT_FALSE(LotCodes::crcPass(1, 10, *code));
  EXPECT_FALSE(LotCodes::crcPass(0, 9, *code));
  EXPECT_FALSE(LotCodes::crcPass(11, 9, *code));
  std::string changed = *code;
  changed.back() = changed.back() == '2' ? '3' : '2';
  EXPECT_FALSE(LotCodes::crcPass(1, 9, changed));
}

TEST(SandboxLotCodesTest, PlainCodesAreGroupsOfTheCharacters) {
  const std::string chars = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  const struct {
    int finalLength;
    int groupLength;
    const char* separator;
    size_t length;
    std::string_view separatorsAt;  // the positions of the separator, as "x" in a mask
  } cases[] = {
      {12, 4, "-", 14, "....x....x...."}, {10, 5, "-", 11, ".....x....."}, {7, 4, "-", 8, "....x..."},
      {6, 0, "-", 6, "......"},           {6, 3, "", 6, "......"},
  };
  for (const auto& c : cases) {
    auto code = LotCodes::plain(c.finalLength, c.groupLength, c.separator, chars);
    ASSERT_TRUE(code.has_value());
    ASSERT_EQ(code->size(), c.length) << *code;
    for (size_t k = 0; k < code->size(); ++k) {
      if (c.separatorsAt[k] == 'x')
        EXPECT_EQ((*code)[k], '-') << *code;
      else
        EXPECT_NE(chars.find((*code)[k]), std::string::npos) << *code;
    }
  }
  EXPECT_FALSE(LotCodes::plain(0, 4, "-", chars).has_value());
  EXPECT_FALSE(LotCodes::plain(12, -1, "-", chars).has_value());
  EXPECT_FALSE(LotCodes::plain(12, 4, "-", "").has_value());
}

TEST(SandboxLotCodesTest, KeptFormDropsSeparatorsOnlyWithoutPattern) {
  const struct {
    const char* code;
    const char* pattern;
    const char* separator;
    const char* kept;
  } cases[] = {
      {"ABCD-EFGH", "####-####", "-", "ABCD-EFGH"},
      {"ABCD-EFGH", "", "-", "ABCDEFGH"},
      {" AB CD\tEF-GH ", "", "-", "ABCDEFGH"},
      {"AB::CD", "", "::", "ABCD"},
      {"AB:CD", "", "::", "AB:CD"},
      {"ab-cd", "", "", "ab-cd"},
      {"- -", "", "-", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LotCodes::keptForm(c.code, c.pattern, c.separator), c.kept) << c.code;
  }
}

TEST(SandboxLotCodesTest, ALotRequestFaultIsUsedUpByOneRequest) {
  for (auto mode : {LotRequestFault::Mode::NextRefused, LotRequestFault::Mode::NextFailure,
                    LotRequestFault::Mode::NextHttp500}) {
    nlohmann::json state = nlohmann::json::object();
    EXPECT_EQ(LotRequestFault::modeNamed(LotRequestFault::nameOf(mode)), mode);
    LotRequestFault::store(state, mode);
    EXPECT_EQ(LotRequestFault::pending(state), mode);
    EXPECT_EQ(LotRequestFault::take(state), mode);
    EXPECT_EQ(LotRequestFault::take(state), LotRequestFault::Mode::None);
    LotRequestFault::store(state, mode);
    LotRequestFault::store(state, LotRequestFault::Mode::None);
    EXPECT_EQ(LotRequestFault::pending(state), LotRequestFault::Mode::None);
  }
  EXPECT_FALSE(LotRequestFault::modeNamed("immer").has_value());
  const nlohmann::json unreadable[] = {
      {{"lot_request_fault", "next-refused"}},
      {{"lot_request_fault", {{"mode", 1}}}},
      {{"lot_request_fault", {{"mode", "gibt-es-nicht"}}}},
      nlohmann::json::array(),
  };
  for (auto state : unreadable) {
    EXPECT_EQ(LotRequestFault::take(state), LotRequestFault::Mode::None) << state.dump();
  }
}

}  // namespace
}  // namespace zelvor::sandbox
