// End-to-end cases of the box, paragraph and list commands through the program: boxes
// shipped out and read back by the page-file decoder, box registers shown in the
// transcript, and each kind of group closed by the wrong token with its recovery.
#include <gtest/gtest.h>
#include <string>
#include "runcase.h"

using namespace runcase;

namespace {

const std::string prelude = "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6\n";

Result runbody(const std::string& body, const std::string& dir) {
  write_file(dir + "/doc.ryl", prelude + body + "\\stop\n");
  return run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir);
}

TEST(BoxCmdsRun, ExplicitShipOutsReachThePageFile) {
  const std::string dir = fresh_dir();
  // A box shipped at once, and one made in a register, copied globally from a group and
  // shipped from the copy; the kern moves right, the rule is set 2pt wide and 3pt high.
  Result r = runbody(
      "\\shipout\\hbox{\\kern 5pt\\vrule width 2pt height 3pt}\n"
      "{\\setbox3\\hbox{\\vrule width 1pt height 1pt}\\global\\setbox4\\copybox3}\n"
      "\\shipout\\box4 \\shipout\\box4\n",
      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "(2 pages")) << r.out;  // the second take of box 4 finds it void
  Result d = run(bin("xryl-pagedump"), {dir + "/doc.dvi"}, dir);
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_TRUE(has(d.out, "right/3 327680")) << d.out;
  EXPECT_TRUE(has(d.out, "set-rule height=196608 width=131072")) << d.out;
  EXPECT_TRUE(has(d.out, "set-rule height=65536 width=65536")) << d.out;
}

TEST(BoxCmdsRun, GroupsClosedByTheWrongTokenRecover) {
  struct Case {
    const char* name;
    std::string body, message;
  } cases[] = {
      {"right brace outside every group", "}\n", "! Too many right braces"},
      {"right brace in a semi-simple group", "\\begingroup}\\endgroup\n",
       "! Extra right brace, or a missing \\endgroup"},
      {"end-group closing a box", "\\hbox{\\endgroup}\n", "! Missing } inserted"},
      {"end-group outside every group", "\\endgroup\n", "! Extra \\endgroup"},
      {"rule that ends a paragraph inside a box", "\\hbox{\\hrule}\n",
       "! A horizontal rule can stand in this box only as leaders"},
      {"leaders without glue", "\\leaders\\hrule\\kern 1pt\n",
       "! Leaders without suitable glue after them"},
      {"no box where one is needed", "\\moveleft 1pt\\kern 1pt\n", "! A box is needed here"},
      {"discretionary with a penalty", "\\noindent\\discretionary{\\penalty 5}{}{}\\endpar\n",
       "! Improper material in a discretionary text"},
      {"insertion class 255", "\\insert255{}\n", "! Insertion class 255 is reserved"},
      {"unpacking the other direction", "\\setbox1\\hbox{}\\unpackvbox1\n",
       "! This box cannot be unpacked into the current list"},
      {"misplaced alignment command", "\\omit\n", "! Misplaced \\omit"},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runbody(c.body, dir);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "Transcript written on doc.log.")) << c.name << "\n" << r.out;  // ran to its end
  }
}

TEST(BoxCmdsRun, TheDeletedDiscretionaryMaterialIsShownInTheTranscript) {
  const std::string dir = fresh_dir();
  Result r = runbody("\\noindent\\discretionary{\\kern 1pt\\penalty 7}{}{}\\endpar\n", dir);
  EXPECT_EQ(r.status, 1) << r.out;
  const std::string log = transcript(dir);
  EXPECT_TRUE(has(log, "Removed from the discretionary text:")) << log;
  EXPECT_TRUE(has(log, "\\penalty 7")) << log;
}

// The fixture text font at 10pt: hyphen 3.3pt wide, a 4.5pt wide at the 4.4pt x-height,
// b 5pt wide and 6.9pt high. Over a the accent stands directly, moved by half the width
// difference; over b it is boxed and lowered by the 2.5pt height difference, and a slant
// of 0.25 moves it right by another 2.5pt x 0.25. A missing accent leaves the letter alone.
TEST(BoxCmdsRun, AccentsFollowTheHeightsAndTheSlant) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\font\\f=xrtext \\f \\boxdisplaydepth=5 \\boxdisplaybreadth=20\n"
      "\\setbox1\\hbox{\\accent45 a\\accent45 b}\\showbox1\n"
      "\\fontdimension1\\f=0.25pt\n"
      "\\setbox1\\hbox{\\accent45 b}\\showbox1\n"
      "\\setbox1\\hbox{\\accent200 a}\\showbox1\n",
      dir);
  const std::string log = transcript(dir);
  EXPECT_TRUE(has(log, ".\\kern 0.6 (for accent)\n.\\f -\n.\\kern -3.9 (for accent)\n.\\f a\n"
                       ".\\kern 0.85 (for accent)\n.\\hbox(")) << log;
  EXPECT_TRUE(has(log, ", shifted -2.5\n..\\f -\n.\\kern -4.15 (for accent)\n.\\f b\n")) << log;
  EXPECT_TRUE(has(log, ".\\kern 1.475 (for accent)\n")) << log;
  EXPECT_TRUE(has(log, ".\\kern -4.775 (for accent)\n.\\f b\n")) << log;
  const std::string last = log.substr(log.rfind("> \\box1="));  // the letter alone
  EXPECT_TRUE(has(last, "\n.\\f a\n")) << last;
  EXPECT_FALSE(has(last, "for accent")) << last;
}

}  // namespace

// Natural sizes past the 32-bit range: three 16383pt kerns (or glue, or stacked rules) add
// up beyond 2^31sp. Such a sum is held at the largest dimension instead of wrapping, both in
// a box and in the page builder's totals, and nothing in the run is undefined.
TEST(BoxCmdsRun, SumsOfHugeSizesAreHeldAtTheLargestDimension) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\boxdisplaydepth=1 \\boxdisplaybreadth=1\n"
      "\\setbox1\\hbox{\\kern16383pt\\kern16383pt\\kern16383pt}\\showbox1\n"
      "\\setbox1\\hbox to 0pt{\\hskip0pt plus 16383pt\\hskip0pt plus 16383pt"
      "\\hskip0pt plus 16383pt\\kern-16383pt\\kern-16383pt\\kern-16383pt}\\showbox1\n"
      "\\setbox1\\vbox{\\hrule height16383pt\\hrule height16383pt\\hrule height16383pt}"
      "\\showbox1\n"
      "\\hrule\\kern16383pt\\kern16383pt\\kern16383pt\\hrule\\kern16383pt\\hrule\n",
      dir);
  EXPECT_FALSE(has(r.err, "runtime error")) << r.err;
  EXPECT_EQ(r.status, 1) << r.out;  // each show is an error of its own
  const std::string log = transcript(dir);
  EXPECT_TRUE(has(log, "> \\box1=\n\\hbox(0.0+0.0)x16383.99998\n")) << log;
  EXPECT_TRUE(has(log, "> \\box1=\n\\vbox(16383.99998+0.0)x0.0\n")) << log;
}

// The largest display depth is cut down to what the pool has room for, without the sum of
// the two overflowing: the nested boxes are all shown.
TEST(BoxCmdsRun, TheLargestDisplayDepthIsCutToThePoolRoom) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\boxdisplaydepth=2147483647 \\boxdisplaybreadth=2147483647\n"
      "\\setbox1\\hbox{\\hbox{\\hbox{\\kern1pt}}}\\showbox1\n",
      dir);
  EXPECT_FALSE(has(r.err, "runtime error")) << r.err;
  const std::string log = transcript(dir);
  EXPECT_TRUE(has(log, "\n...\\kern 1.0\n")) << log;
}
