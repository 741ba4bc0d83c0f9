// End-to-end cases of bidirectional text through the program in extended mode: runs set
// right to left in boxes and in the lines of a paragraph, read back from the page file in
// the order and at the places they are drawn, and the reports of unmatched markers from
// packaging and from the page writer.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "runcase.h"

using namespace runcase;

namespace {

const std::string prelude =
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6\n"
    "\\bidistate=1 \\font\\f=xrtext \\f\n";

// Runs the document in extended mode (the first line begins with "*").
Result runbody(const std::string& body, const std::string& dir) {
  write_file(dir + "/doc.ryl", prelude + body + "\\stop\n");
  return run(bin("xiniryl"), {"-interaction=nonstopmode", "*doc"}, dir);
}

// What the page file draws, one entry a drawing command: "rule W@H" for a rule of width W
// (in points) whose right end is at H points, "put W@H" for a rule of a vertical list
// whose left end is at H, "char c" for a character.
std::string drawn(const std::string& dir) {
  Result d = run(bin("xryl-pagedump"), {dir + "/doc.dvi"}, dir);
  std::istringstream in(d.out);
  std::string line, out;
  while (std::getline(in, line)) {
    const bool set = has(line, "set-rule height="), put = has(line, "put-rule height=");
    if (set || put) {
      const long w = std::stol(line.substr(line.find("width=") + 6));
      const long h = std::stol(line.substr(line.find(" h=") + 3));
      out += (set ? "rule " : "put ") + std::to_string(w / 65536) + "@" +
             std::to_string(h / 65536) + " ";
      continue;
    }
    const size_t c = line.find("set-char ");
    if (c != std::string::npos) {
      out += "char ";
      out += line[line.find('\'') + 1];
      out += " ";
    }
    if (has(line, "end-page")) out += "| ";
  }
  return out;
}

// Rules of widths 1 to 5 stand for the letters of a line, so that the page file shows each
// one's place. A right-to-left run comes out mirrored in the room it had, the rest of the
// line unmoved; a left-to-right run inside it keeps its own order inside the mirrored run;
// glue in a mirrored run keeps the width it was set to (8pt here, the box being 8pt too
// narrow by nature). Boxes in a mirrored run are mirrored too: an hbox's list, and a
// vbox's lines, which stand at its right edge (a line moved right moves left, and a rule
// ends at the right edge).
TEST(BidiRun, RightToLeftRunsAreMirroredInPlace) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\def\\r#1{\\vrule width#1pt height1pt}\n"
      "\\shipout\\hbox{\\r1\\beginrtl\\r2\\kern3pt\\r4"
      "\\endrtl\\r5}\n"
      "\\shipout\\hbox{\\beginrtl\\r1\\beginltr\\r2\\r3"
      "\\endltr\\r4\\endrtl}\n"
      "\\shipout\\hbox to 20pt{\\r1\\beginrtl\\r2\\hskip 0pt plus 1pt"
      "\\r4\\endrtl\\r5}\n"
      "\\shipout\\hbox{\\beginrtl\\r1\\hbox{\\r2\\r3}\\endrtl}\n"
      "\\shipout\\hbox{\\beginrtl\\vbox{\\hbox{\\r1\\r2}\\moveright 1pt\\hbox{\\r1}"
      "\\hrule width 2pt}\\r4\\endrtl}\n",
      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(drawn(dir),
            "rule 1@1 rule 4@5 rule 2@10 rule 5@15 | "
            "rule 4@4 rule 2@6 rule 3@9 rule 1@10 | "
            "rule 1@1 rule 4@5 rule 2@15 rule 5@20 | "
            "rule 3@3 rule 2@5 rule 1@6 | "
            "rule 4@4 rule 2@6 rule 1@7 rule 1@6 put 2@5 | ");
}

// Leader boxes in a mirrored run fill its space from the other side: 6pt of centred
// leaders of 2pt boxes, with 10sp of slack for rounding, start 5sp before the run's left
// end (where left to right they would start 5sp after it), and the rule that came first
// comes last.
TEST(BidiRun, LeadersInAMirroredRunAreMirrored) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\shipout\\hbox{\\beginrtl\\vrule width1pt height1pt"
      "\\centeredleaders\\hbox{\\vrule width2pt height1pt}\\hskip 6pt\\endrtl}\n",
      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  Result d = run(bin("xryl-pagedump"), {dir + "/doc.dvi"}, dir);
  for (const char* at : {"width=131072  h=131067 ", "width=131072  h=262139 ",
                         "width=131072  h=393211 ", "width=65536  h=458752 "})
    EXPECT_TRUE(has(d.out, at)) << at << "\n" << d.out;
}

// Aligned leaders of 2pt boxes in 6pt. After a mirrored run that takes [0,1], they keep
// the box's own grid: copies at 2pt and 4pt, multiples of 2pt from the box's left edge.
// Inside a mirrored run of [0,7] (leaders, then a 1pt rule), they fall on the mirrored
// grid, multiples of 2pt back from the run's right end: the rule at [6,7], copies at
// [3,5] and [1,3], as the left-to-right copies at [2,4] and [4,6] mirrored.
TEST(BidiRun, AlignedLeadersFollowTheGridOfTheirDirection) {
  struct Case {
    const char* box;
    const char* drawn;
  } cases[] = {
      {"\\beginrtl\\vrule width1pt height1pt\\endrtl"
       "\\leaders\\hbox{\\vrule width2pt height1pt}\\hskip 6pt",
       "rule 1@1 rule 2@4 rule 2@6 | "},
      {"\\beginrtl\\vrule width1pt height1pt"
       "\\leaders\\hbox{\\vrule width2pt height1pt}\\hskip 6pt\\endrtl",
       "rule 2@3 rule 2@5 rule 1@7 | "},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runbody(std::string("\\shipout\\hbox{") + c.box + "}\n", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(drawn(dir), c.drawn) << c.box;
  }
}

// Stretched glue in a mirrored run is rounded once for the run of glue, a kern and a
// penalty among it: 10pt and 2sp over stretches of 1pt, 1pt and 2pt is 163840.5sp,
// 163840.5sp and 327681sp; together exactly 655362sp, where rounding the glue apart (or
// in two groups) would come to 655363. So the mirrored run ends exactly at the box's
// right edge, 851970sp: the 2pt rule first, the 1pt rule last.
TEST(BidiRun, StretchedGlueInAMirroredRunIsRoundedAsAWhole) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\shipout\\hbox to 851970sp{\\beginrtl\\vrule width1pt height1pt"
      "\\hskip 0pt plus 1pt\\kern0pt\\hskip 0pt plus 1pt\\penalty0 \\hskip 0pt plus 2pt"
      "\\vrule width2pt height1pt\\endrtl}\n",
      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  Result d = run(bin("xryl-pagedump"), {dir + "/doc.dvi"}, dir);
  EXPECT_TRUE(has(d.out, "set-rule height=65536 width=131072  h=131072 ")) << d.out;
  EXPECT_TRUE(has(d.out, "set-rule height=65536 width=65536  h=851970 ")) << d.out;
}

// Mirroring takes nodes (edges, the stack, kerns for glue and markers) and frees others;
// none may stay behind: the memory in use after each of three equal pages is the same.
TEST(BidiRun, MirroredPagesLeaveNoMemoryBehind) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\tracestatistics=2\n"
      "\\def\\b{\\shipout\\hbox to 30pt{a\\beginrtl b\\hskip 0pt plus 1pt c\\beginltr d\\endltr"
      "\\leaders\\hrule\\hskip 2pt\\endrtl}}\n"
      "\\b \\b \\b\n",
      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::string> after;
  for (size_t at = r.out.find(" after: "); at != std::string::npos; at = r.out.find(" after: ", at + 1))
    after.push_back(r.out.substr(at, r.out.find(';', at) - at));
  ASSERT_EQ(after.size(), 3u) << r.out;
  EXPECT_EQ(after[1], after[0]);
  EXPECT_EQ(after[2], after[0]);
}

// A run that a line break divides is closed at the end of the first line and opened
// again at the start of the next, so each part is mirrored within its own line.
TEST(BidiRun, ARunSplitByALineBreakIsMirroredOnEachLine) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\firstpasstolerance=-1 \\secondpasstolerance=10000 \\linewidth=25pt\n"
      "\\lastlinefillglue=0pt plus 1fil \\pageheight=100pt\n"
      "\\noindent ab \\beginrtl cd ef\\endrtl\\ gh\\endpar\n",
      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(drawn(dir), "char a char b char d char c char f char e char g char h | ");
}

TEST(BidiRun, UnmatchedMarkersAreRepairedAndReported) {
  struct Case {
    const char* name;
    std::string body, report;
  } cases[] = {
      {"begin without end, packaged", "\\shipout\\hbox{x\\beginrtl y}\n",
       "Unbalanced direction markers: 1 missing, 0 extra, detected at line 3"},
      {"end without begin, packaged", "\\shipout\\hbox{x\\endrtl y}\n",
       "Unbalanced direction markers: 0 missing, 1 extra, detected at line 3"},
      // Packed with the markers switched off, the box reaches the page as it is.
      {"begin without end, shipped", "\\shipout\\hbox{x\\beginrtl y\\global\\bidistate=0}\n",
       "Unbalanced direction markers: 1 missing, 0 extra\n"},
      {"end without begin, shipped", "\\shipout\\hbox{x\\endrtl y\\global\\bidistate=0}\n",
       "Unbalanced direction markers: 0 missing, 1 extra\n"},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runbody(c.body, dir);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, c.report)) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "(1 page")) << c.name << "\n" << r.out;
  }
  // The missing end marker supplied at output closes the run at the end of the box: y is
  // still set after x.
  const std::string dir = fresh_dir();
  runbody("\\shipout\\hbox{x\\beginrtl yz\\global\\bidistate=0}\n", dir);
  EXPECT_EQ(drawn(dir), "char x char z char y | ");
}

}  // namespace
