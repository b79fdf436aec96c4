// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/field_box_max_width.h"

#include <gtest/gtest.h>

namespace zelvor {
namespace {

TEST(FieldBoxMaxWidth, FactorAndCap) {
  EXPECT_DOUBLE_EQ(fieldBoxMaxWidth(3000), 1700);
  EXPECT_DOUBLE_EQ(fieldBoxMaxWidth(1000), 800);
  EXPECT_DOUBLE_EQ(fieldBoxMaxWidth(400, true), 368);
  EXPECT_DOUBLE_EQ(fieldBoxMaxWidth(2125), 1700);  // exactly at the cap
}

}  // namespace
}  // namespace zelvor
