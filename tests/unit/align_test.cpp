// Alignment column widths and spans: alignments run through the chief loop into a box
// register, their entries made of kerns and rules so that every width is known exactly,
// and the rows of the finished box compared with the widths worked out by hand.
#include <cstring>
#include <string>
#include "control/maincontrol.h"
#include "control/nest.h"
#include "expand_fixture.h"
#include "files/fonts.h"
#include "memory/arith.h"
#include "output/dvi.h"
#include "typeset/pack.h"
#include "typeset/pagebuilder.h"

using namespace expand_test;

namespace {

constexpr scaled pt = unity;

struct Align : ExpandFixture {
  void SetUp() override {
    ExpandFixture::SetUp();
    typesetting_setup();
    cat_code('&') = cmd_tab_mark;
    for (int c : {'.', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}) cat_code(c) = cmd_other_char;
    int_par(hbox_badness_limit) = 10000;
    int_par(vbox_badness_limit) = 10000;
    dimen_par(hbox_overfull_tolerance) = max_dimen;
    dimen_par(vbox_overfull_tolerance) = max_dimen;
  }

  // Runs text and then the stop command; returns box register 1.
  pointer run(const std::string& text) {
    openfile(text + "\\stop\n");
    maincontrol();
    return equiv(box_base + 1);
  }

  // A row or column in brief: column glue as g and its width, boxes as B and their width
  // (the height in a vertical alignment), each followed by a space.
  static std::string brief(pointer p, bool vertical = false) {
    std::string s;
    for (; p != null; p = link(p)) {
      if (type(p) == glue_node) {
        s += "g" + dim(width(glue_ptr(p))) + " ";
      } else if (type(p) == hlist_node || type(p) == vlist_node) {
        s += "B" + dim(vertical ? height(p) : width(p)) + " ";
      } else {
        s += "? ";
      }
    }
    return s;
  }
  static std::string dim(scaled x) {
    if (x % pt == 0) return std::to_string(x / pt);
    return std::to_string(x) + "sp";
  }
  // The n-th box (from 0) of the list p.
  static pointer nth_box(pointer p, int n) {
    for (; p != null; p = link(p))
      if (type(p) == hlist_node || type(p) == vlist_node)
        if (n-- == 0) return p;
    return null;
  }
};

TEST_F(Align, EachColumnIsAsWideAsItsWidestEntry) {
  const pointer b = run(
      "\\alignmentcolumnglue=1pt\\setbox1\\vbox{\\halign{#&#\\rowend"
      "\\kern3pt&\\kern1pt\\rowend \\kern2pt&\\kern5pt\\rowend}}");
  ASSERT_NE(b, null);
  const pointer row1 = nth_box(list_ptr(b), 0), row2 = nth_box(list_ptr(b), 1);
  ASSERT_NE(row2, null);
  EXPECT_EQ(width(row1), 11 * pt);  // 1 + 3 + 1 + 5 + 1
  EXPECT_EQ(brief(list_ptr(row1)), "g1 B3 g1 B5 g1 ");
  EXPECT_EQ(brief(list_ptr(row2)), "g1 B3 g1 B5 g1 ");
  EXPECT_EQ(width(b), 11 * pt);
}

// Columns a, b, c with 1pt column glue; one row spans a and b (3pt) and has c (3pt), the
// other spans all three (20pt). Column a never holds a one-column entry: it becomes 0
// wide and the glue after it zero. The two-column span lands on b (3pt); the three-column
// one, less a, its glue, b and b's glue (0 + 0 + 3 + 1), widens c to 16pt.
TEST_F(Align, SpansWidenTheLastColumnTheyCover) {
  const pointer b = run(
      "\\alignmentcolumnglue=1pt\\setbox1\\vbox{\\halign{#&#&#\\rowend"
      "\\kern2pt\\span\\kern1pt&\\kern3pt\\rowend"
      "\\kern20pt\\span\\span\\rowend}}");
  ASSERT_NE(b, null);
  const pointer row1 = nth_box(list_ptr(b), 0), row2 = nth_box(list_ptr(b), 1);
  ASSERT_NE(row2, null);
  EXPECT_EQ(width(row1), 22 * pt);  // 1 + 0 + 0 + 3 + 1 + 16 + 1
  // The spanning entry has the first column's width and is followed by the glue and an
  // empty box for each further column it covers.
  EXPECT_EQ(brief(list_ptr(row1)), "g1 B0 g0 B3 g1 B16 g1 ");
  EXPECT_EQ(brief(list_ptr(row2)), "g1 B0 g0 B3 g1 B16 g1 ");
  const pointer first = nth_box(list_ptr(row1), 0);
  EXPECT_EQ(list_ptr(nth_box(list_ptr(row1), 1)), null);  // the spanned column's box is empty
  EXPECT_NE(list_ptr(first), null);
  EXPECT_EQ(list_ptr(nth_box(list_ptr(row2), 2)), null);
}

// A spanned entry narrower than its columns has its glue stretched to cover them; one
// wider column after a narrow span takes the extra width itself.
TEST_F(Align, ANarrowSpanIsStretchedOverItsColumns) {
  const pointer b = run(
      "\\alignmentcolumnglue=2pt\\setbox1\\vbox{\\halign{#\\hskip0pt plus 1pt&#\\rowend"
      "\\kern4pt&\\kern6pt\\rowend \\kern1pt\\span\\kern1pt\\rowend}}");
  ASSERT_NE(b, null);
  const pointer row2 = nth_box(list_ptr(b), 1);
  ASSERT_NE(row2, null);
  EXPECT_EQ(brief(list_ptr(row2)), "g2 B4 g2 B6 g2 ");
  const pointer e = nth_box(list_ptr(row2), 0);
  // Natural 2pt set as if 4 + 2 + 6 = 12pt wide: 10pt of stretch from 1pt of it.
  EXPECT_EQ(glue_sign(e), stretching);
  EXPECT_DOUBLE_EQ(glue_set(e), 10.0);
}

TEST_F(Align, ToAndSpreadSetTheColumnGlue) {
  struct Case {
    const char* name;
    const char* spec;
    scaled width;  // of each row
    scaled glue;   // each column glue as set
  } cases[] = {
      {"natural", "", 8 * pt, 2 * pt},
      {"to", "to 20pt", 20 * pt, 6 * pt},   // 8pt natural + 12pt over three glues
      {"spread", "spread 3pt", 11 * pt, 3 * pt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const pointer b = run(std::string("\\alignmentcolumnglue=2pt plus 1pt\\setbox1\\vbox{\\halign ") +
                          c.spec + "{#&#\\rowend \\kern1pt&\\kern1pt\\rowend}}");
    ASSERT_NE(b, null);
    const pointer row = nth_box(list_ptr(b), 0);
    EXPECT_EQ(width(row), c.width);
    // Each entry keeps its column's width; the glue between is stretched like the preamble.
    scaled total = 0;
    for (pointer p = list_ptr(row); p != null; p = link(p)) {
      if (type(p) == glue_node) {
        scaled g = width(glue_ptr(p));
        if (glue_sign(row) == stretching) g += zround(glue_set(row) * stretch(glue_ptr(p)));
        EXPECT_EQ(g, c.glue);
        total += g;
      } else {
        EXPECT_EQ(width(p), 1 * pt);
        total += width(p);
      }
    }
    EXPECT_EQ(total, c.width);
  }
}

// In a vertical alignment the columns are set side by side, each entry a vbox whose depth
// has moved into its height; the "width" of a row is its height.
TEST_F(Align, VerticalAlignmentEntriesHaveNoDepth) {
  const pointer b = run(
      "\\alignmentcolumnglue=1pt\\setbox1\\hbox{\\valign{#&#\\rowend"
      "\\hrule height2pt depth3pt width4pt&\\kern1pt\\rowend"
      "\\kern2pt&\\hrule height1pt width7pt\\rowend}}");
  ASSERT_NE(b, null);
  const pointer col1 = nth_box(list_ptr(b), 0), col2 = nth_box(list_ptr(b), 1);
  ASSERT_NE(col2, null);
  EXPECT_EQ(type(col1), vlist_node);
  EXPECT_EQ(height(col1), 9 * pt);  // 1 + 5 + 1 + 1 + 1
  EXPECT_EQ(brief(list_ptr(col1), true), "g1 B5 g1 B1 g1 ");
  EXPECT_EQ(brief(list_ptr(col2), true), "g1 B5 g1 B1 g1 ");
  const pointer e = nth_box(list_ptr(col1), 0);
  EXPECT_EQ(depth(e), 0);
  EXPECT_EQ(width(e), 4 * pt);  // an entry is as wide as its row
  EXPECT_EQ(width(col1), 4 * pt);
  EXPECT_EQ(width(col2), 7 * pt);
}

// Everything an alignment allocates is given back: templates, span records, the stack
// record, the preamble and the list heads. The memory in use after an alignment with
// spans, a repeating preamble, an omitted entry and no-align material, whose box is then
// dropped, is what it is after an empty box dropped the same way.
TEST_F(Align, AnAlignmentGivesBackAllItsMemory) {
  auto used_after = [this](const std::string& box) {
    TearDown();
    SetUp();
    run("\\setbox1" + box + "\\setbox1\\box2 ");
    return std::pair<int, int>(varused, dynused);
  };
  const auto plain = used_after("\\vbox{}");
  const auto aligned = used_after(
      "\\vbox{\\halign{#\\kern1pt&&\\kern2pt#\\rowend \\kern1pt\\span\\kern2pt\\span\\kern3pt&"
      "\\omit\\kern4pt\\rowend\\noalign{\\kern5pt}\\kern6pt&\\kern7pt\\rowend}}");
  EXPECT_EQ(aligned, plain);
}

// An alignment that fills a display: the rows are display lists shifted by the display
// indentation, a rule between them is boxed and shifted with them, and the penalties and
// glue of a display surround the whole. The page is caught in box 9 by the output routine.
TEST_F(Align, ADisplayAlignmentIsShiftedAndFramedLikeADisplay) {
  cat_code('$') = cmd_math_shift;
  dimen_par(page_height) = 1000 * pt;
  dimen_par(display_line_indent) = 7 * pt;
  int_par(before_display_penalty) = 11;
  int_par(after_display_penalty) = 22;
  equiv(output_routine_loc) = tokenlist("{\\global\\setbox9\\box255 \\deadcycles=0}");
  // A box on the page first, so that the display's penalty and glue are not discarded at
  // its top; then the display's formula level, as the display opening leaves it.
  tail_append(newnullbox());
  pushnest();
  mode() = math_mode;
  pending_fraction() = null;
  newsavelevel(math_shift_group);
  run("\\halign{#\\rowend\\kern3pt\\rowend\\noalign{\\hrule height1pt}\\kern2pt\\rowend}$$"
      "\\endpar");
  const pointer page = equiv(box_base + 9);
  ASSERT_NE(page, null);
  std::string kinds;
  for (pointer p = list_ptr(page); p != null; p = link(p)) {
    switch (type(p)) {
      case penalty_node: kinds += "p" + std::to_string(penalty(p)) + " "; break;
      case glue_node: kinds += "g" + std::to_string(subtype(p) - 1) + " "; break;
      case hlist_node:
        kinds += std::string(list_ptr(p) != null && type(list_ptr(p)) == rule_node ? "R" : "B") +
                 std::to_string(subtype(p)) + "@" + dim(shift_amount(p)) + " ";
        break;
      default: kinds += "? "; break;
    }
  }
  // Above display glue is glue parameter 3, below display glue 4; a rule leaves no depth,
  // so no interline glue comes between it and the next row.
  EXPECT_NE(kinds.find("B0@0 p11 g3 B2@7 R0@7 B2@7 p22 g4 "), std::string::npos) << kinds;
}

}  // namespace
