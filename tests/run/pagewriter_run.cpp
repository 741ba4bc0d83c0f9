// End-to-end cases of the page writer: what a shipped box becomes in the page file, read
// back command by command with the positions the reader keeps.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "pagefile.h"
#include "runcase.h"

using namespace runcase;

namespace {

constexpr int64_t pt = 65536;

// The commands of every page, in order.
struct Commands : dviformat::Visitor {
  std::vector<dviformat::Command> all;
  void command(const dviformat::Command& c) override {
    if (c.in_page) all.push_back(c);
  }
  std::vector<dviformat::Command> of(dviformat::Kind k) const {
    std::vector<dviformat::Command> out;
    for (const auto& c : all)
      if (c.kind == k) out.push_back(c);
    return out;
  }
};

// Ships what body makes in the initialising variant and reads the page file back.
Commands ship(const std::string& body, const std::string& dir) {
  write_file(dir + "/doc.ryl",
             "\\categorycode`\\{=1 \\categorycode`\\}=2\n" + body + "\n\\stop\n");
  Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir);
  EXPECT_EQ(r.status, 0) << r.out;
  return read_pages<Commands>(dir + "/doc.dvi");
}

// Codes up to 127 have one-byte set commands; 128 and above take the one-byte-argument
// form, opcode 128.
TEST(PageWriterRun, CharacterCodesFrom128TakeTheLongerForm) {
  const std::string dir = fresh_dir();
  write_file(dir + "/high.txt",
             "design-size 10pt\nchar 127 width 0.5 height 0.5\nchar 128 width 0.25 height 0.5\n"
             "char 255 width 0.75 height 0.5\n");
  Result m = run(bin("xryl-metrics"), {"compile", "high.txt", "high.gly"}, dir);
  ASSERT_EQ(m.status, 0) << m.err;
  const Commands p =
      ship("\\font\\h=high \\shipout\\hbox{\\h\\char127\\char128\\char255}", dir);
  const auto chars = p.of(dviformat::Kind::set_char);
  ASSERT_EQ(chars.size(), 3u);
  struct Want {
    int op, code;
  } want[] = {{127, 127}, {128, 128}, {128, 255}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(chars[k].op, want[k].op) << k;
    EXPECT_EQ(chars[k].a, want[k].code) << k;
  }
}

// A rule in a shipped hbox stands on the baseline's depth below: its bottom edge is the
// box's height plus the rule's depth down from the top, its height the two together.
TEST(PageWriterRun, ARuleWithDepthReachesBelowTheBaseline) {
  const Commands p = ship("\\shipout\\hbox{\\vrule height 2pt depth 3pt width 4pt}", fresh_dir());
  const auto rules = p.of(dviformat::Kind::set_rule);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].a, 5 * pt);  // height plus depth
  EXPECT_EQ(rules[0].b, 4 * pt);
  EXPECT_EQ(rules[0].pos.v, 5 * pt);  // 2pt to the baseline, 3pt more
  EXPECT_EQ(rules[0].pos.h, 4 * pt);
}

// Leaders of 10pt boxes in a space of 30pt set three copies in each of the three kinds.
// The space gets 10sp of slack against rounding, which the centred kind splits (5sp before
// the first copy) and the expanded kind spreads: gaps of (2*10 + 3 + 1) div 8 = 3sp, and
// (10 - 2*3) div 2 = 2sp before the first. So 30pt less 10sp still holds three copies
// (the centred ones then start at once), and 30pt less 11sp only two.
TEST(PageWriterRun, ALeaderBoxThatExactlyFillsItsSpaceIsSetEveryTime) {
  struct Case {
    const char* kind;
    const char* space;
    size_t copies;
    int64_t first, gap;  // in sp
  } cases[] = {
      {"leaders", "30pt", 3, 0, 0},          {"centeredleaders", "30pt", 3, 5, 0},
      {"expandedleaders", "30pt", 3, 2, 3},  {"leaders", "1966070sp", 3, 0, 0},
      {"centeredleaders", "1966070sp", 3, 0, 0}, {"leaders", "1966069sp", 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.space);
    const Commands p = ship(std::string("\\shipout\\hbox{\\") + c.kind +
                                "\\hbox to 10pt{\\vrule width 10pt height 1pt}\\hskip " +
                                c.space + "}",
                            fresh_dir());
    const auto rules = p.of(dviformat::Kind::set_rule);
    ASSERT_EQ(rules.size(), c.copies);
    for (size_t k = 0; k < c.copies; ++k)  // the position after each copy
      EXPECT_EQ(rules[k].pos.h, c.first + int64_t(k) * (10 * pt + c.gap) + 10 * pt) << k;
  }
}

}  // namespace
