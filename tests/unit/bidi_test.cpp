// Bidirectional typesetting: the end marker of display content that the removal commands
// step over, and the reversal of a line's rest for measuring. Lists are built by hand from
// kerns (told apart by their widths) and direction markers.
#include <gtest/gtest.h>
#include <string>
#include "control/nest.h"
#include "control/paragraph.h"
#include "input/tokenizer.h"
#include "memory_fixture.h"
#include "typeset/bidi.h"

namespace {

using namespace xryl;

struct Bidi : memtest::MemFixture {
  void SetUp() override {
    start(5000);
    nestsize = 10;
    allocnest();
    initnest();
    pushnest();
    mode() = -horizontal_mode;
    LRptr = null;
    LRtemp = null;
    LRproblems = 0;
    curdir = left_to_right;
  }
  // A list in brief: a kern as its width in points, a math node as M and its subtype, an
  // edge as E and its direction.
  static std::string brief(pointer p) {
    std::string s;
    for (; p != null; p = link(p)) {
      if (type(p) == kern_node) s += std::to_string(width(p) / 65536);
      else if (type(p) == math_node) s += "M" + std::to_string(subtype(p));
      else if (type(p) == edge_node) s += "E" + std::to_string(subtype(p));
      else s += "?";
      s += " ";
    }
    return s;
  }
  static pointer kern(int pt) { return newkern(pt * 65536); }
};

// Removing the last kern of a display line's content takes the kern before the closing
// marker; when that leaves the markers with nothing between them, both go too.
TEST_F(Bidi, RemovingTheLastItemStepsOverTheDisplayContentEnd) {
  tail_append(kern(1));
  tail_append(newmath(0, begin_M_code));
  tail_append(kern(2));
  tail_append(kern(3));
  tail_append(newmath(0, end_M_code));
  curchr = kern_node;
  deletelast();
  EXPECT_EQ(brief(link(head())), "1 M2 2 M3 ");
  EXPECT_EQ(LRtemp, null);
  deletelast();
  EXPECT_EQ(brief(link(head())), "1 ");
  EXPECT_EQ(type(tail()), kern_node);
  EXPECT_EQ(LRtemp, null);
}

// Measuring the line after a right-to-left begin marker: the rest up to the matching end
// is copied and reversed behind an edge back to left-to-right that takes the end marker's
// width; what follows the end is copied after the edge. The line itself is untouched.
TEST_F(Bidi, TheRestOfALineIsReversedForMeasuring) {
  const pointer p = newmath(0, 10);
  tail_append(p);
  tail_append(kern(1));
  tail_append(newmath(0, 6));  // a nested left-to-right run keeps its markers
  tail_append(kern(2));
  tail_append(newmath(0, 7));
  tail_append(kern(3));
  tail_append(newmath(4 * 65536, 11));
  tail_append(kern(5));
  link(scratch_list_head()) = null;
  pushLR(end_LR_type(p));
  justreverse(p);
  // The nested markers swap roles: 6 becomes 7 (it now ends the run), 7 becomes 6.
  EXPECT_EQ(brief(link(scratch_list_head())), "3 M6 2 M7 1 E0 5 ");
  pointer e = link(scratch_list_head());
  while (type(e) != edge_node) e = link(e);
  EXPECT_EQ(width(e), 4 * 65536);
  EXPECT_EQ(curdir, right_to_left);
  EXPECT_EQ(LRptr, null);
  EXPECT_EQ(LRproblems, 0);
  EXPECT_EQ(brief(link(head())), "M10 1 M6 2 M7 3 M11 5 ");
}

}  // namespace
