// The metric generator's arithmetic: font units to fix-words of the em, and the packing of
// many dimensions into the few table entries a metric file allows.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "../../tools/mkrylgly/tables.h"

namespace {

using mkrylgly::fix_of;
using mkrylgly::make_table;

// One em is 2^20; values round to the nearest and stay within the 16 ems a metric file
// can hold, on both sides.
TEST(GlyTables, FontUnitsBecomeRoundedFixWords) {
  struct Case {
    double units;
    int upem;
    int32_t fix;
  } cases[] = {
      {1000, 2048, 512000},      {1, 3, 349525},           {2, 3, 699051},
      {-1, 3, -349525},          {-2, 3, -699051},         {2048, 2048, 1048576},
      {16 * 2048, 2048, 16777215}, {-16 * 2048, 2048, -16777215}, {40000, 1000, 16777215},
  };
  for (const Case& c : cases) EXPECT_EQ(fix_of(c.units, c.upem), c.fix) << c.units << "/" << c.upem;
}

// Entry 0 is 0; each distinct value gets an entry while there is room, in increasing
// order, and zero takes entry 0 unless it is to have its own.
TEST(GlyTables, DistinctValuesGetTheirOwnEntries) {
  std::vector<uint32_t> table;
  std::vector<int> index;
  make_table({0, 5, 1, 5, 9}, 15, false, table, index);
  EXPECT_EQ(table, (std::vector<uint32_t>{0, 1, 5, 9}));
  EXPECT_EQ(index, (std::vector<int>{0, 2, 1, 2, 3}));
  make_table({0, 3}, 15, true, table, index);
  EXPECT_EQ(table, (std::vector<uint32_t>{0, 0, 3}));
  EXPECT_EQ(index, (std::vector<int>{1, 2}));
}

// Too many values for two entries: groups within 2 * 6 of their smallest value are the
// fewest (with 2 * 5, 21 would start a third group), so 10 .. 21 share their midpoint 15
// and 40 keeps its own; no value is more than 6 from its entry.
TEST(GlyTables, TooManyValuesShareTheMidpointsOfTheTightestGroups) {
  std::vector<uint32_t> table;
  std::vector<int> index;
  make_table({10, 11, 12, 20, 21, 40}, 2, false, table, index);
  EXPECT_EQ(table, (std::vector<uint32_t>{0, 15, 40}));
  EXPECT_EQ(index, (std::vector<int>{1, 1, 1, 1, 1, 2}));
  // "Within" includes the bound: 13 is 2 * 6 from 1, so 1, 12 and 13 are one group.
  make_table({1, 12, 13, 24}, 2, false, table, index);
  EXPECT_EQ(table, (std::vector<uint32_t>{0, 7, 24}));
  EXPECT_EQ(index, (std::vector<int>{1, 1, 1, 2}));
}

}  // namespace
