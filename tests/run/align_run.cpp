// End-to-end cases of alignments through the program: templates around the entries,
// repeating preambles, omitted entries, spans, column glue changed inside the preamble,
// the span command's expansion there, no-align material and the every-row tokens, a
// vertical alignment, a shipped alignment read back from the page file, and the errors
// with the run going on (or, for interwoven preambles, stopping).
#include <gtest/gtest.h>
#include <string>
#include "runcase.h"

using namespace runcase;

namespace {

const std::string prelude =
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6 \\categorycode`\\&=4\n"
    "\\boxdisplaydepth=10 \\boxdisplaybreadth=100\n";

Result runbody(const std::string& body, const std::string& dir) {
  write_file(dir + "/doc.ryl", prelude + body + "\\stop\n");
  return run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir);
}

// True when the run reported no error but the box displays' "OK".
bool only_shows(const std::string& out) {
  for (size_t at = out.find("! "); at != std::string::npos; at = out.find("! ", at + 1))
    if (out.compare(at, 4, "! OK") != 0) return false;
  return true;
}

// The transcript from the box display on, for comparing whole lines.
std::string shown(const std::string& dir) {
  const std::string log = transcript(dir);
  const size_t at = log.find("> \\box1=");
  return at == std::string::npos ? log : log.substr(at);
}

// Templates wrap each entry: a kern before and a rule whose width the entry completes
// after it. The first column's template repeats from the tab that begins it, so a row
// with three entries gets two copies of the second template; an omitted entry has no
// template at all. The column glue is 1pt.
TEST(AlignRun, TemplatesWrapEntriesAndTheRepeatedPartLengthensThePreamble) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\alignmentcolumnglue=1pt\n"
      "\\setbox1\\vbox{\\halign{\\kern1pt#&&\\vrule height1pt width#pt\\rowend\n"
      "\\kern2pt&3&4\\rowend\n"
      "\\omit\\kern5pt&\\omit\\kern1pt\\rowend}}\n"
      "\\showbox1\n",
      dir);
  EXPECT_TRUE(only_shows(r.out)) << r.out;
  const std::string s = shown(dir);
  // Columns: 1 + 2 = 3 and 5 omitted: 5; 3; 4. Width 1 + 5 + 1 + 3 + 1 + 4 + 1 = 16.
  EXPECT_TRUE(has(s, "\\vbox(1.0+0.0)x16.0\n.\\hbox(1.0+0.0)x16.0\n"
                     "..\\glue(\\alignmentcolumnglue) 1.0\n"
                     "..\\hbox(1.0+0.0)x5.0\n...\\kern 1.0\n...\\kern 2.0\n"
                     "..\\glue(\\alignmentcolumnglue) 1.0\n"
                     "..\\hbox(1.0+0.0)x3.0\n...\\rule(1.0+*)x3.0\n"
                     "..\\glue(\\alignmentcolumnglue) 1.0\n"
                     "..\\hbox(1.0+0.0)x4.0\n...\\rule(1.0+*)x4.0\n"
                     "..\\glue(\\alignmentcolumnglue) 1.0\n")) << s;
  // The second row has no third entry; its omitted entries hold only what they say.
  EXPECT_TRUE(has(s, ".\\glue(\\baselinedistanceglue) 0.0\n"
                     ".\\hbox(0.0+0.0)x16.0\n..\\glue(\\alignmentcolumnglue) 1.0\n"
                     "..\\hbox(0.0+0.0)x5.0\n...\\kern 5.0\n"
                     "..\\glue(\\alignmentcolumnglue) 1.0\n"
                     "..\\hbox(0.0+0.0)x3.0\n...\\kern 1.0\n"
                     "..\\glue(\\alignmentcolumnglue) 1.0\n\n")) << s;
}

// An assignment to the column glue inside the preamble changes the glue that follows it,
// and only until the alignment ends. The span command in a preamble expands the macro
// after it at once, so redefining the macro before the rows changes nothing.
TEST(AlignRun, ThePreambleSetsColumnGlueAndExpandsAfterSpan) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\def\\k{\\kern2pt}\\alignmentcolumnglue=1pt\n"
      "\\setbox1\\vbox{\\halign{\\span\\k#\\alignmentcolumnglue=3pt&\\k#\\rowend\n"
      "\\noalign{\\global\\def\\k{\\kern7pt}}\\kern1pt&\\kern1pt\\rowend}}\n"
      "\\showbox1 \\showvalue\\alignmentcolumnglue\n",
      dir);
  EXPECT_TRUE(only_shows(r.out)) << r.out;
  const std::string s = shown(dir);
  // First column: the \kern2pt expanded in the preamble and 1pt; second: \k as
  // redefined before the row (7pt) and 1pt.
  EXPECT_TRUE(has(s, "..\\glue(\\alignmentcolumnglue) 1.0\n..\\hbox(0.0+0.0)x3.0\n"
                     "...\\kern 2.0\n...\\kern 1.0\n"
                     "..\\glue(\\alignmentcolumnglue) 3.0\n..\\hbox(0.0+0.0)x8.0\n"
                     "...\\kern 7.0\n...\\kern 1.0\n"
                     "..\\glue(\\alignmentcolumnglue) 3.0\n")) << s;
  EXPECT_TRUE(has(s, "> 1.0pt.")) << s;
}

// No-align material goes between the rows as it stands; a rule there takes the
// alignment's width. The every-row tokens come after the preamble and after each row.
// A row end that is ignored when redundant adds no empty row.
TEST(AlignRun, NoAlignMaterialAndEveryRowTokens) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\everycrtokens={\\noalign{\\kern1pt}}\n"
      "\\setbox1\\vbox{\\halign{#&#\\rowend\n"
      "\\kern2pt&\\kern3pt\\rowend\\rowendonce\n"
      "\\noalign{\\hrule height 0.5pt}\n"
      "\\vrule height2pt\\rowend}}\n"
      "\\showbox1\n",
      dir);
  EXPECT_TRUE(only_shows(r.out)) << r.out;
  const std::string s = shown(dir);
  // Columns of 2pt (the second row's 0.4pt rule is narrower) and 3pt; a rule leaves no
  // depth to measure, so no interline glue follows it.
  EXPECT_TRUE(has(s, "\\vbox(5.5+0.0)x5.0\n.\\kern 1.0\n.\\hbox(0.0+0.0)x5.0\n")) << s;
  EXPECT_TRUE(has(s, ".\\kern 1.0\n.\\rule(0.5+0.0)x5.0\n.\\hbox(2.0+0.0)x5.0\n")) << s;
  EXPECT_TRUE(has(s, "...\\rule(2.0+*)x0.4\n")) << s;
}

// Adjustments and marks in an entry move out of the row, to just after it.
TEST(AlignRun, AdjustmentsAndMarksFollowTheirRow) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\setbox1\\vbox{\\halign{#\\rowend \\kern1pt\\vadjust{\\kern7pt}\\mark{m}\\rowend"
      "\\kern2pt\\rowend}}\\showbox1\n",
      dir);
  EXPECT_TRUE(only_shows(r.out)) << r.out;
  const std::string s = shown(dir);
  EXPECT_TRUE(has(s, "..\\hbox(0.0+0.0)x2.0\n...\\kern 1.0\n..\\glue(\\alignmentcolumnglue) 0.0\n"
                     ".\\kern 7.0\n.\\mark{m}\n.\\glue(\\baselinedistanceglue) 0.0\n"
                     ".\\hbox(0.0+0.0)x2.0\n")) << s;
}

// The alignment in a vertical list goes to the page; the page file holds the rules at
// their columns: a 2pt rule, 1pt of column glue, then the second column's 3pt rule
// after its 1pt kern (the first column is 4pt wide, set by the second row).
TEST(AlignRun, AShippedAlignmentPutsEachEntryInItsColumn) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\alignmentcolumnglue=1pt \\pageheight=100pt \\linewidth=100pt\n"
      "\\halign{\\vrule height1pt width#pt&\\kern1pt\\vrule height1pt width3pt#\\rowend\n"
      "2&\\rowend 4&\\rowend}\n",
      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  Result d = run(bin("xryl-pagedump"), {dir + "/doc.dvi"}, dir);
  EXPECT_EQ(d.status, 0) << d.err;
  // Each rule with the position it ends at: the 1pt column glue and the 2pt (then 4pt)
  // rule; the second column starts at 1 + 4 + 1 and its rule after a 1pt kern ends at
  // 10pt in both rows. The rows stand 1pt apart.
  EXPECT_TRUE(has(d.out, "set-rule height=65536 width=131072  h=196608 v=65536\n")) << d.out;
  EXPECT_TRUE(has(d.out, "set-rule height=65536 width=196608  h=655360 v=65536\n")) << d.out;
  EXPECT_TRUE(has(d.out, "set-rule height=65536 width=262144  h=327680 v=131072\n")) << d.out;
  EXPECT_TRUE(has(d.out, "set-rule height=65536 width=196608  h=655360 v=131072\n")) << d.out;
}

TEST(AlignRun, ErrorsReportAndTheAlignmentGoesOn) {
  struct Case {
    const char* name;
    std::string body, message;
  } cases[] = {
      {"misplaced tab", "\\kern1pt&\n", "! Misplaced alignment tab character &"},
      {"missing row end", "\\setbox1\\vbox{\\halign{#\\rowend \\kern1pt}}\n",
       "! Missing \\rowend inserted"},
      {"extra tab", "\\setbox1\\vbox{\\halign{#\\rowend \\kern1pt&\\kern2pt\\rowend}}\n",
       "! Extra alignment tab changed to \\rowend"},
      {"missing entry marker", "\\setbox1\\vbox{\\halign{\\kern1pt&#\\rowend a\\rowend}}\n",
       "! Missing entry marker in an alignment template"},
      {"second entry marker", "\\setbox1\\vbox{\\halign{##\\rowend \\kern1pt\\rowend}}\n",
       "! Only one entry marker is allowed in a template"},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runbody(c.body, dir);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "Transcript written on doc.log.")) << c.name << "\n" << r.out;
    EXPECT_FALSE(has(r.out, "Emergency stop")) << c.name << "\n" << r.out;
  }
}

// The span limit: 255 spans make one entry over 256 columns; the 256th span ends it like
// a tab, so that the rest of the row is a new entry in column 257. The long span lands on
// column 256 (1pt); the columns before it never hold an entry of their own and stay 0.
TEST(AlignRun, TheSpanOverTheLimitEndsTheEntry) {
  std::string spans;
  for (int k = 0; k < 256; ++k) spans += "\\span";
  const std::string dir = fresh_dir();
  Result r = runbody("\\boxdisplaybreadth=1000 \\setbox1\\vbox{\\halign{&#\\rowend \\kern1pt" + spans +
                         "\\kern2pt\\rowend}}\\showbox1\n",
                     dir);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "! An entry cannot span more than 256 columns")) << r.out;
  const std::string s = shown(dir);
  const size_t first = s.find("...\\kern 1.0\n");
  const size_t second = s.find("...\\kern 2.0\n");
  ASSERT_NE(first, std::string::npos) << s;
  ASSERT_NE(second, std::string::npos) << s;
  const std::string between = s.substr(first, second - first);
  auto count = [&between](const std::string& what) {
    int n = 0;
    for (size_t at = between.find(what); at != std::string::npos; at = between.find(what, at + 1)) ++n;
    return n;
  };
  // 254 empty boxes of 0, one of 1pt for column 256, and the second entry's 2pt box.
  EXPECT_EQ(count("..\\hbox(0.0+0.0)x0.0\n"), 254) << between;
  EXPECT_EQ(count("..\\hbox(0.0+0.0)x1.0\n"), 1) << between;
  EXPECT_EQ(count("..\\hbox(0.0+0.0)x2.0\n"), 1) << between;
}

// An alignment that is a whole display: its rows and the boxed rule of its no-align
// material stand at the display's indentation (5pt).
TEST(AlignRun, ADisplayAlignmentStandsAtTheDisplayIndentation) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\categorycode`\\$=3 \\pageheight=100pt \\linewidth=100pt\n"
      "\\noindent$$\\displaylineindent=5pt \\halign{\\vrule height1pt width#pt\\rowend 2\\rowend"
      "\\noalign{\\hrule height1pt width3pt}}$$\\endpar\n",
      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  Result d = run(bin("xryl-pagedump"), {dir + "/doc.dvi"}, dir);
  EXPECT_TRUE(has(d.out, "set-rule height=65536 width=131072  h=458752 ")) << d.out;
  EXPECT_TRUE(has(d.out, "set-rule height=65536 width=196608  h=524288 ")) << d.out;
}

// A display alignment ending in no-align material under a display indentation (here from
// hanging indentation): the boxed rule ends the alignment, and the after-display penalty
// and glue follow it in the vertical list, not inside its box.
TEST(AlignRun, TheDisplayEndsAfterTheBoxedRuleOfTheLastNoAlign) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\categorycode`\\$=3 \\pageheight=100pt \\linewidth=100pt \\afterdisplaypenalty=77\n"
      "\\belowdisplayglue=3pt \\hangingindentation=30pt \\hangingafterlines=0\n"
      "\\noindent $$\\halign{#\\rowend \\kern2pt\\rowend\\noalign{\\hrule}}$$\\showlists\\endpar\n",
      dir);
  EXPECT_TRUE(only_shows(r.out)) << r.out;
  EXPECT_TRUE(has(transcript(dir),
                  "\\hbox(0.4+0.0)x2.0, shifted 30.0\n.\\rule(0.4+0.0)x2.0\n"
                  "\\penalty 77\n\\glue(\\belowdisplayglue) 3.0\n"))
      << transcript(dir);
}

TEST(AlignRun, DisplayAlignmentErrors) {
  struct Case {
    const char* name;
    std::string body, message;
  } cases[] = {
      {"formula before the alignment", "\\noindent$$x\\halign{#\\rowend\\kern1pt\\rowend}$$\\endpar\n",
       "! Improper alignment in a display"},
      {"no $$ after it", "\\noindent$$\\halign{#\\rowend\\kern1pt\\rowend}\\endpar\n",
       "! Missing $$ after a display alignment"},
      {"a single $ after it", "\\noindent$$\\halign{#\\rowend\\kern1pt\\rowend}$ \\endpar\n",
       "! A display must end with two math shifts"},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runbody("\\categorycode`\\$=3 \\pageheight=100pt \\linewidth=100pt\n" + c.body, dir);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "(1 page")) << c.name << "\n" << r.out;  // the alignment is set
  }
}

// A second alignment beginning in the template part after an entry takes that part's end
// as its preamble's: a fatal error that ends the run.
TEST(AlignRun, InterwovenPreamblesStopTheRun) {
  const std::string dir = fresh_dir();
  Result r = runbody("\\setbox1\\vbox{\\halign{#\\valign\\rowend \\kern1pt\\rowend}}\n", dir);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "! Emergency stop")) << r.out;
  EXPECT_TRUE(has(transcript(dir), "(alignment preambles are interwoven)")) << r.out;
}

}  // namespace
