// The metric file's facts: the parts of a ligature's operation byte for the eight kinds,
// worked out from the signs that name them, and the stepping routine's scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileformats/metricfile.h"

namespace {

using namespace metricfile;

// The signs of a kind: a bar before "=:" keeps the left character, one after it keeps the
// right one, and each ">" passes over one character.
struct Signs {
  bool keep_left, keep_right;
  int passes;
};
Signs read_signs(const std::string& s) {
  const auto at = s.find("=:");
  Signs g{at > 0 && s[at - 1] == '|', false, 0};
  for (auto k = at + 2; k < s.size(); ++k) {
    if (s[k] == '|') g.keep_right = true;
    if (s[k] == '>') ++g.passes;
  }
  return g;
}

TEST(MetricFile, TheEightLigatureKindsByTheirSigns) {
  const struct {
    const char* signs;
    int op;
    bool moves_on;  // the left character is finished and the scan goes on from the right
  } kinds[] = {
      {"=:", lig_replace_both, false},         {"=:|", lig_keep_right, false},
      {"|=:", lig_keep_left, false},           {"|=:|", lig_keep_both, false},
      {"=:|>", lig_keep_right_pass, true},     {"|=:>", lig_keep_left_pass, true},
      {"|=:|>", lig_keep_both_pass, false},    {"|=:|>>", lig_keep_both_pass_two, true},
  };
  int kindcount = 0;
  for (int op = 0; op < kern_flag; ++op) kindcount += lig_is_kind(op);
  EXPECT_EQ(kindcount, 8);
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.signs);
    const Signs g = read_signs(k.signs);
    EXPECT_EQ(lig_op_of(g.passes, g.keep_left, g.keep_right), k.op);
    EXPECT_EQ(lig_keeps_left(k.op), g.keep_left);
    EXPECT_EQ(lig_keeps_right(k.op), g.keep_right);
    EXPECT_EQ(lig_passes(k.op), g.passes);
    EXPECT_TRUE(lig_is_kind(k.op));
    EXPECT_EQ(lig_moves_on(k.op), k.moves_on);
  }
}

// A program as words: the scan follows skips, stops at a stop, takes the first instruction
// for the right character, never a redirect's bytes, and ends defensively at the bound.
TEST(MetricFile, TheScanFollowsTheProgram) {
  const std::vector<lkword> prog = {
      {1, 'a', kern_flag, 0},   // 0: a; skips 1
      {128, 'b', 0, 'x'},       // 1: reached from its own start only
      {0, 'b', 1, 'y'},         // 2: b
      {0, 'a', kern_flag, 1},   // 3: a again (the first one wins from 0)
      {128, 'c', 2, 'z'},       // 4: c, and the end
      {129, 'd', 0, 0},         // 5: a redirect whose next byte is d
      {3, 'e', 0, 'e'},         // 6: a skip out of the table
  };
  auto word = [&prog](int k) { return prog[static_cast<std::size_t>(k)]; };
  const int end = static_cast<int>(prog.size());
  const struct {
    int start, right, found;
  } cases[] = {{0, 'a', 0}, {0, 'b', 2}, {0, 'c', 4}, {0, 'd', -1}, {1, 'b', 1},
               {1, 'a', -1}, {3, 'a', 3}, {5, 'd', -1}, {6, 'e', 6}, {6, 'f', -1},
               {0, 256, -1}, {end, 'a', -1}};
  for (const auto& c : cases)
    EXPECT_EQ(lk_find(word, c.start, c.right, end), c.found) << c.start << " " << c.right;
  std::vector<int> firsts;
  lk_each_first(word, 0, end, [&](int k, lkword) { firsts.push_back(k); });
  EXPECT_EQ(firsts, (std::vector<int>{0, 2, 4}));
}

}  // namespace
