// End-to-end cases of page building: whole documents broken into pages, read back from the
// page file and from the page builder's tracing in the transcript. The documents build
// their lines from rules of known sizes, each line a rule of its own width, so that the
// page file tells which line went to which page and every total can be worked by hand.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "../../tools/dviformat.h"
#include "runcase.h"

using namespace runcase;

namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

constexpr int64_t pt = 65536;

// \l{N} is a line N points wide, 8pt high and 2pt deep; pages are 100pt with a top glue of
// 10pt, so with 12pt baselines the k-th line of a page has its baseline at 10 + 12(k-1)pt
// and eight lines fill a page.
const std::string prelude =
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6\n"
    "\\def\\l#1{\\hbox{\\vrule width #1pt height 8pt depth 2pt}}\n"
    "\\pageheight=100pt \\pagemaxdepth=2pt \\pagetopglue=10pt \\splitboxmaxdepth=2pt\n"
    "\\baselinedistanceglue=12pt\n";

// Runs prelude + body + \stop; extended mode when asked.
Result runbody(const std::string& body, const std::string& dir, bool extended = false) {
  write_file(dir + "/doc.ryl", prelude + body + "\\stop\n");
  return run(bin("xiniryl"), {"-interaction=nonstopmode", extended ? "*doc" : "doc"}, dir);
}

// One rule as the page file sets it: where its bottom edge is, and its size.
struct Rule {
  int64_t v, height, width;
};

// The rules of each page, in the order they are set.
struct PageRules : dviformat::Visitor {
  std::vector<std::vector<Rule>> pages;
  void command(const dviformat::Command& c) override {
    using dviformat::Kind;
    if (c.kind == Kind::begin_page) pages.emplace_back();
    if ((c.kind == Kind::set_rule || c.kind == Kind::put_rule) && !pages.empty())
      pages.back().push_back({c.pos.v, c.a, c.b});
  }
};

// The rule widths of each page in points, or an empty list (with a failure) when the page
// file is missing or unsound.
std::vector<std::vector<int>> widths_by_page(const std::string& dir, PageRules* keep = nullptr) {
  const std::string bytes = read_file(dir + "/doc.dvi");
  std::vector<uint8_t> file(bytes.begin(), bytes.end());
  PageRules rules;
  dviformat::Fault fault;
  if (!dviformat::read_dvi(file, rules, fault)) {
    ADD_FAILURE() << "page file unreadable at " << fault.offset << ": " << fault.reason;
    return {};
  }
  std::vector<std::vector<int>> out;
  for (const auto& page : rules.pages) {
    out.emplace_back();
    for (const Rule& r : page) out.back().push_back(int(r.width / pt));
  }
  if (keep) *keep = rules;
  return out;
}

using Pages = std::vector<std::vector<int>>;

// Lines from .. to as \l{from} ... \l{to}.
std::string lines(int from, int to) {
  std::string s;
  for (int k = from; k <= to; ++k) s += "\\l{" + std::to_string(k) + "}";
  return s;
}

const std::string trace = "\\tracepagebuilding=1 \\outputroutinetokens={\\message{[obp "
                          "\\number\\outputbreakpenalty]}\\shipout\\box255}\n";

TEST(PagesRun, PagesBreakAtTheCheapestLegalBreak) {
  struct Case {
    const char* name;
    std::string body;
    Pages pages;
    std::vector<std::string> log;  // transcript lines the page builder must show
  } cases[] = {
      // With 4pt of stretch a line, seven lines (82pt, 6 x 4pt = 24pt of stretch) have
      // badness 100(18/24)^3 = 42, less 50 for the penalty; eight lines (94pt, 28pt of
      // stretch) cost 1, which is more; nine cannot fit, so the page ends at the penalty.
      {"a penalty makes an earlier break the cheapest",
       "\\baselinedistanceglue=12pt plus 4pt " + trace + lines(1, 7) + "\\penalty-50 " +
           lines(8, 11),
       {{1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11}},
       {"% goal height 100.0, max depth 2.0",
        "% total 70.0 plus 20.0 goal 100.0 badness 336 penalty 0 cost 336#",
        "% total 82.0 plus 24.0 goal 100.0 badness 42 penalty -50 cost -8#",
        "% total 94.0 plus 28.0 goal 100.0 badness 1 penalty 0 cost 1\n",
        "% total 106.0 plus 32.0 goal 100.0 badness * penalty 0 cost *", "[obp -50]"}},
      {"without the penalty the fullest page is cheapest",
       "\\baselinedistanceglue=12pt plus 4pt " + trace + lines(1, 11),
       {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11}},
       {"% total 94.0 plus 28.0 goal 100.0 badness 1 penalty 0 cost 1#", "[obp 10000]"}},
      // Without stretch every break is underfull and costs 100000: the later one wins.
      {"ties go to the later break", trace + lines(1, 11),
       {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11}},
       {"% total 22.0 goal 100.0 badness 10000 penalty 0 cost 100000#",
        "% total 94.0 goal 100.0 badness 10000 penalty 0 cost 100000#"}},
      // A page of three lines that cannot be filled: its badness is 10000, but the forced
      // break costs only its penalty, and box 255 is set to the goal without a report.
      {"a forced break ends an underfull page",
       "\\baselinedistanceglue=12pt plus 1pt " + trace + lines(1, 3) + "\\penalty-10000 " +
           lines(4, 12),
       {{1, 2, 3}, {4, 5, 6, 7, 8, 9, 10, 11}, {12}},
       {"% total 34.0 plus 2.0 goal 100.0 badness 10000 penalty -10000 cost -10000#",
        "[obp -10000]"}},
      // The line breaker puts the hyphenated-break penalty after each line that ends in a
      // hyphen; the page builder prices it with the badness: two lines (22pt, one 50pt
      // stretch) have badness 100(78/50)^3 = 379, three (34pt, 100pt) 29.
      {"a hyphenated line's penalty",
       "\\defaulthyphencharacter=`\\- \\minlefthyphenfragment=2 \\minrighthyphenfragment=2\n"
       "\\patterns{1ta 1mo}\\font\\body=xrtext \\body \\linewidth=30pt\n"
       "\\firstpasstolerance=-1 \\secondpasstolerance=10000 \\hboxbadnesslimit=10000\n"
       "\\hyphenatedpagebreakpenalty=77 \\baselinedistanceglue=12pt plus 50pt\n" +
           trace + "\\noindent x tamotamotamota\\endpar\n",
       {{}},
       {"% total 22.0 plus 50.0 goal 100.0 badness 379 penalty 77 cost 456#",
        "% total 34.0 plus 100.0 goal 100.0 badness 29 penalty 77 cost 106#"}},
      // Glue and penalties before the first box of a page are dropped; the kern between
      // lines is only a breakpoint before glue.
      {"discardable items at the top of a page", trace + lines(1, 2) + "\\penalty-10000 " +
           "\\vskip 30pt\\penalty-10000 \\kern 5pt " + lines(3, 4) + "\\kern 40pt\\vskip 0pt " +
           lines(5, 5),
       {{1, 2}, {3, 4, 5}},
       // Page two: the top glue is no breakpoint; the glue after line 3 and the kern are;
       // neither the glue after the kern nor the line glue after that one is; the closing
       // fill glue after the last line is, and the final penalty.
       {"% goal height 100.0, max depth 2.0\n"
        "% total 10.0 goal 100.0 badness 10000 penalty 0 cost 100000#\n"
        "% total 22.0 goal 100.0 badness 10000 penalty 0 cost 100000#\n"
        "% total 76.0 goal 100.0 badness 10000 penalty 0 cost 100000#\n"
        "% total 76.0 plus 1.0fill"}},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runbody(c.body, dir);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(widths_by_page(dir), c.pages) << c.name;
    const std::string log = read_file(dir + "/doc.log");
    for (const std::string& line : c.log) EXPECT_TRUE(has(log, line)) << c.name << ": " << line << "\n" << log;
    EXPECT_FALSE(has(log, "Underfull")) << c.name << "\n" << log;
  }
}

TEST(PagesRun, ALongParagraphFillsPagesLineByLine) {
  // Twenty lines of text, each ended by a forced line break, through the line breaker:
  // eight lines a page, baselines at 10, 22, ... 94pt.
  const std::string dir = fresh_dir();
  std::string text = "\\font\\body=xrtext \\body \\linewidth=200pt \\lineendglue=0pt plus 1fil\n";
  for (int k = 1; k <= 20; ++k)
    text += "word\\vrule width " + std::to_string(k) + "pt" + (k < 20 ? "\\penalty-10000 " : "");
  Result r = runbody(text + "\\endpar\n", dir);
  EXPECT_EQ(r.status, 0) << r.out;
  PageRules rules;
  Pages pages = widths_by_page(dir, &rules);
  EXPECT_EQ(pages, (Pages{{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16},
                          {17, 18, 19, 20}}));
  ASSERT_EQ(rules.pages.size(), 3u);
  ASSERT_EQ(rules.pages[0].size(), 8u);
  // A rule in a line runs to the line's depth, here that of the font's tallest letter's
  // line: the rule's bottom edge is on the baseline plus the line's depth. Check the
  // baselines' spacing instead: 12pt apart, the first at the top glue.
  for (int k = 1; k < 8; ++k)
    EXPECT_EQ(rules.pages[0][k].v - rules.pages[0][k - 1].v, 12 * pt) << k;
  EXPECT_EQ(rules.pages[1][0].v, rules.pages[0][0].v);  // every page starts alike
}

TEST(PagesRun, InsertionsGoToTheirBoxesWholeSplitOrHeld) {
  // Class 100: counted in full, at most \dimension100 a page, 6pt of skip above.
  const std::string setup =
      "\\integer100=1000 \\glue100=6pt \\tracepagebuilding=1\n"
      "\\outputroutinetokens={\\message{[held \\number\\insertpenalties\\ifvoid100 , "
      "void\\fi]}\\shipout\\vbox{\\box255 \\box100}}\n";
  struct Case {
    const char* name;
    std::string body;
    Pages pages;  // lines of box 255 then those of box 100
    std::vector<std::string> log;
  } cases[] = {
      // The note's 10pt and the skip's 6pt come off the goal.
      {"an insertion that fits", "\\dimension100=200pt " + setup + lines(1, 2) +
           "\\insert100{\\l{20}}" + lines(3, 9),
       {{1, 2, 3, 4, 5, 6, 7, 20}, {8, 9}},
       {"% total 22.0 goal 84.0 badness 10000 penalty 0 cost 100000#", "[held 0]"}},
      // Five lines of note (58pt) against at most 30pt: the best split within 30pt is after
      // two lines (22pt); the rest waits, with the later note of the class behind it. On
      // the next page the rest (34pt after the split top glue of 0pt) splits again, and on
      // the third the last line of it and the later note fit together.
      {"an insertion split across pages",
       "\\dimension100=30pt " + setup + lines(1, 1) + "\\insert100{" + lines(21, 25) + "}" +
           lines(2, 2) + "\\insert100{\\l{26}}" + lines(3, 4),
       {{1, 2, 3, 4, 21, 22}, {23, 24}, {25, 26}},
       {"% split class 100 to 30.0,22.0 penalty 0", "% total 10.0 goal 72.0", "[held 2]",
        "% total 10.0 goal 74.0"}},
      // A later note of a split class only adds its float cost; at 10000 every break
      // costs too much, so the page ends at the best break before it. On the next page the
      // rest of the first note splits again, and the only break before the later note is
      // the top glue after that insertion: the page holds notes alone. The third takes
      // the rest and the later note whole.
      {"a float cost that forbids every break",
       "\\dimension100=30pt " + setup + lines(1, 1) + "\\insert100{" + lines(21, 25) + "}" +
           lines(2, 2) + "{\\splitinsertionpenalty=10000 \\insert100{\\l{26}}}" + lines(3, 4),
       {{1, 21, 22}, {23, 24}, {2, 3, 4, 25, 26}},
       {"% total 22.0 goal 72.0 badness 10000 penalty 0 cost *\n",
        "% total 0.0 goal 72.0 badness 10000 penalty 0 cost 100000#\n"
        "% total 10.0 goal 72.0 badness 10000 penalty 0 cost *\n [held 1]",
        "% total 10.0 goal 74.0 badness 10000 penalty 0 cost 100000#\n"}},
      // Holding insertions keeps them in box 255, in their place; a page shipped with
      // one in it leaves the material out.
      {"holding insertions", "\\dimension100=200pt \\holdinsertions=1 " + setup + lines(1, 1) +
           "\\insert100{\\l{20}}" + lines(2, 2),
       {{1, 2}}, {"[held 0, void]"}},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runbody(c.body, dir);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(widths_by_page(dir), c.pages) << c.name;
    const std::string log = read_file(dir + "/doc.log");
    for (const std::string& line : c.log) EXPECT_TRUE(has(log, line)) << c.name << ": " << line << "\n" << log;
  }
}

TEST(PagesRun, MarksOfThePageAndOfTheLastSplit) {
  // Three pages: marks a and b, none, then c; class 3 has x on the first page and an empty
  // mark on the second, which (unlike an empty class-0 mark) is not carried to the third.
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\outputroutinetokens={\\message{[\\topmark|\\firstmark|\\bottommark/"
      "\\topmarks3|\\firstmarks3|\\bottommarks3]}\\shipout\\box255}\n"
      "\\mark{a}\\l1\\marks3{x}\\mark{b}\\l2\\penalty-10000\n"
      "\\l3\\marks3{}\\penalty-10000\n"
      "\\l4\\mark{c}\\l5\n",
      dir, true);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "[|a|b/|x|x] [0] [b|b|b/x||] [0] [b|c|c/||] [0]")) << r.out;

  // A split takes the marks of the part split off.
  const std::string dir2 = fresh_dir();
  r = runbody(
      "\\setbox1\\vbox{\\l1\\mark{m1}\\l2\\mark{m2}\\penalty0 \\l3\\mark{m3}\\l4}\n"
      "\\setbox2\\splitvbox1 to 25pt \\message{[\\splitfirstmark|\\splitbottommark]}\n"
      "\\setbox2\\splitvbox1 to 25pt \\message{[\\splitfirstmark|\\splitbottommark]}\n"
      "\\setbox2\\splitvbox1 to 25pt \\message{[\\splitfirstmark|\\splitbottommark]}\n",
      dir2);
  EXPECT_EQ(r.status, 0) << r.out;
  // The third split finds the register void and still clears the split marks.
  for (const char* m : {"[m1|m2]", "[m3|m3]", "[|]"}) EXPECT_TRUE(has(r.out, m)) << m << "\n" << r.out;
}

TEST(PagesRun, OutputRoutines) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    Pages pages;
    std::string out;  // on the terminal
  } cases[] = {
      // Putting the page back each time: the routine runs 25 times, then the page is
      // shipped without it.
      {"a routine that puts box 255 back",
       "\\outputroutinetokens={\\message{\\number\\deadcycles}\\unpackvbox255}" + lines(1, 3),
       1, {{1, 2, 3}},
       " 23 24 25\n! The output routine ran 25 times without shipping a page out."},
      {"a lower dead-cycle limit", "\\deadcyclelimit=2 "
       "\\outputroutinetokens={\\message{\\number\\deadcycles}\\unpackvbox255}" + lines(1, 3),
       1, {{1, 2, 3}}, "(doc.ryl 1 2\n! The output routine ran 2 times"},
      // A head and a foot around the page, and the page number in \integer0.
      {"a routine that ships a modified page",
       "\\outputroutinetokens={\\global\\advance\\integer0 by 1 "
       "\\shipout\\vbox{\\l{50}\\box255 \\l{60}}\\message{<\\number\\integer0>}}" + lines(1, 9),
       0, {{50, 1, 2, 3, 4, 5, 6, 7, 8, 60}, {50, 9, 60}}, "(doc.ryl [1] <1> [2] <2> )"},
      {"a routine that leaves box 255 full",
       "\\outputroutinetokens={\\global\\setbox1\\copybox255}" + lines(1, 3), 1, {},
       "! The output routine left material in \\box255."},
      {"box 255 in use when a page is fired",
       "\\setbox255\\vbox{\\l{70}}\\outputroutinetokens={\\shipout\\box255}" + lines(1, 3), 1,
       {{1, 2, 3}}, "! Box 255 is not void when a page is output."},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runbody(c.body, dir);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, c.out)) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "Transcript written on doc.log.")) << c.name << "\n" << r.out;
    if (!c.pages.empty()) {
      EXPECT_EQ(widths_by_page(dir), c.pages) << c.name;
    }
  }
}

TEST(PagesRun, SplittingABoxAtAGivenHeight) {
  // The best break within 25pt is the kern before glue (25pt exactly, badness 0); the
  // glue and kern after it are pruned from what is left, which gets the split top glue of
  // 10pt less its first line's 8pt. Extended mode keeps the pruned items.
  const std::string body =
      "\\splittopglue=10pt \\splitboxmaxdepth=1pt\n"
      "\\setbox1\\vbox{\\l1\\l2\\penalty0\\vskip3pt\\kern1pt\\l3\\l4}\n"
      "\\setbox2\\splitvbox1 to 25pt\n"
      "\\message{[\\the\\boxheight2+\\the\\boxdepth2|\\the\\boxheight1+\\the\\boxdepth1]}\n"
      "\\boxdisplaydepth=10 \\boxdisplaybreadth=100 \\showbox1\n"
      "\\setbox3\\vbox{\\splitdiscards}\\showbox3\n"
      "\\setbox4\\vbox{\\l5}\\setbox5\\splitvbox4 to 50pt \\message{[\\ifvoid4 void\\fi]}\n";
  const std::string dir = fresh_dir();
  Result r = runbody("\\keepverticaldiscards=1 " + body, dir, true);
  EXPECT_EQ(r.status, 1) << r.out;  // showing a box stops like an error
  EXPECT_TRUE(has(r.out, "[25.0pt+0.0pt|22.0pt+2.0pt]")) << r.out;
  EXPECT_TRUE(has(r.out, "[void]")) << r.out;  // the whole box went
  std::string log = read_file(dir + "/doc.log");
  EXPECT_TRUE(has(log, "> \\box1=\n\\vbox(22.0+2.0)x4.0\n.\\glue(\\splittopglue) 2.0\n"
                       ".\\hbox(8.0+2.0)x3.0\n"))
      << log;
  EXPECT_TRUE(has(log, "> \\box3=\n\\vbox(3.0+0.0)x0.0\n.\\kern 1.0\n"
                       ".\\glue(\\baselinedistanceglue) 2.0\n"))
      << log;

  // Without keeping, nothing is left for the discards command.
  const std::string dir2 = fresh_dir();
  r = runbody(body, dir2, true);
  EXPECT_EQ(r.status, 1) << r.out;
  log = read_file(dir2 + "/doc.log");
  EXPECT_TRUE(has(log, "> \\box3=\n\\vbox(0.0+0.0)x0.0\n")) << log;
}

TEST(PagesRun, PageDiscardsAreKeptForTheOutputRoutine) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\keepverticaldiscards=1 \\outputroutinetokens={\\setbox0\\vbox{\\pagediscards}"
      "\\message{[\\the\\boxheight0]}\\shipout\\box255}\n"
      "\\vskip 7pt\\penalty5 \\kern 2pt " + lines(1, 1) + "\\penalty-10000 \\vskip 4pt " +
          lines(2, 2),
      dir, true);
  EXPECT_EQ(r.status, 0) << r.out;
  // Page one dropped 7pt + 2pt; page two the forced penalty, 4pt and the line glue of 2pt
  // in front of its line.
  EXPECT_TRUE(has(r.out, "[9.0pt] [0] [6.0pt] [0]")) << r.out;
}

TEST(PagesRun, ErrorsOfThePageBuilderLetTheRunGoOn) {
  struct Case {
    const char* name;
    std::string body, message;
  } cases[] = {
      {"infinite shrink on the page", lines(1, 1) + "\\vskip 0pt minus 1fil " + lines(2, 2),
       "! Infinitely shrinkable glue on the current page."},
      {"infinite shrink in a box being split",
       "\\setbox1\\vbox{\\l1\\vskip 0pt minus 1fil\\l2}\\setbox2\\splitvbox1 to 50pt ",
       "! Infinitely shrinkable glue in a box being split."},
      {"infinite shrink in an insertion's skip",
       "\\glue100=0pt minus 1fil \\integer100=1000 \\dimension100=100pt " + lines(1, 1) +
           "\\insert100{\\l2}",
       "! Infinitely shrinkable skip register for insertion class 100."},
      {"an hbox where an insertion's material goes",
       "\\setbox100\\hbox{} \\dimension100=100pt " + lines(1, 1) + "\\insert100{\\l2}",
       "! Insertion class needs a vertical box in register 100."},
      {"splitting an hbox", "\\setbox1\\hbox{}\\setbox2\\splitvbox1 to 5pt ",
       "! Only a vertical box can be split: \\splitvbox needs a \\vbox."},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runbody(c.body, dir);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "Transcript written on doc.log.")) << c.name << "\n" << r.out;
  }
}

TEST(PagesRun, TheListDisplayShowsThePageStatus) {
  // The class's record holds the 22pt that stay of the split note; the display scales it
  // by the count as the page builder does, through a truncated thousandth: 1441792sp / 1000
  // = 1441, times 1000 = 21.98792pt.
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\integer100=1000 \\dimension100=30pt \\glue100=6pt\n"
      "\\l1\\insert100{" + lines(21, 24) + "}\\l2 \\showlists\n"
      "\\outputroutinetokens={\\showlists\\shipout\\box255 \\setbox0\\box100}\n",
      dir);
  EXPECT_EQ(r.status, 1) << r.out;  // showing the lists stops like an error
  std::string log = read_file(dir + "/doc.log");
  EXPECT_TRUE(has(log, "### vertical mode entered at line 0\n### current page:\n")) << log;
  EXPECT_TRUE(has(log, "total height 22.0\n goal height 72.0\n"
                       "\\insert100 adds 21.98792, #1 might split\n")) << log;
  EXPECT_TRUE(has(log, "(output routine)\n"
                       "previous depth ignored\n### vertical mode entered at line 0\n"
                       "### current page: (held over for the next output)\n"
                       "\\insert100, natural size 22.0;")) << log;

  // A huge count either way saturates instead of wrapping (an empty note, 10pt already in
  // the box).
  const std::pair<std::string, std::string> huge[] = {{"2147483647", "32767.99998"},
                                                      {"-2147483647", "-32767.99998"}};
  for (const auto& [count, adds] : huge) {
    const std::string dir2 = fresh_dir();
    r = runbody("\\setbox100\\vbox{\\l5}\\integer100=" + count + " \\dimension100=30pt "
                "\\insert100{}\\showlists\n",
                dir2);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(read_file(dir2 + "/doc.log"), "\\insert100 adds " + adds + "\n"))
        << count << r.out;
  }
}

// The README's example: several pages through its own output routine, numbered from 1
// in the page file's first counter, with a head and a foot on each and nothing reported.
// The generator is found beside the engine (PATH is left as it is).
TEST(PagesRun, TheExampleDocumentMakesNumberedPages) {
  if (!file_exists(bin("mkrylgly"))) GTEST_SKIP() << "mkrylgly was not built";
  const std::string dir = fresh_dir();
  write_file(dir + "/hello.ryl", read_file(std::string(XRYL_SOURCE_DIR) + "/examples/hello.ryl"));
  Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "hello"}, dir,
                 {{"XDG_CACHE_HOME", dir + "/cache"}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "(hello.ryl [1] [2] [3] [4] [5] )")) << r.out;
  // The generator found beside the engine found its configuration too: the metric files
  // went to the cache, not into the document's folder.
  EXPECT_TRUE(file_exists(dir + "/cache/xryl/DejaVuSerif.gly"));
  EXPECT_FALSE(file_exists(dir + "/DejaVuSerif.gly"));
  const std::string log = read_file(dir + "/hello.log");
  for (const char* bad : {"\n! ", "Overfull", "Underfull"}) EXPECT_FALSE(has(log, bad)) << bad << "\n" << log;

  struct Counters : dviformat::Visitor {
    std::vector<int64_t> numbers;
    std::vector<std::string> fonts;
    void font_defined(int64_t, const dviformat::FontDef& d) override { fonts.push_back(d.name); }
    void command(const dviformat::Command& c) override {
      if (c.kind == dviformat::Kind::begin_page) numbers.push_back(c.count[0]);
    }
  } seen;
  const std::string bytes = read_file(dir + "/hello.dvi");
  std::vector<uint8_t> file(bytes.begin(), bytes.end());
  dviformat::Fault fault;
  ASSERT_TRUE(dviformat::read_dvi(file, seen, fault)) << fault.offset << ": " << fault.reason;
  EXPECT_EQ(seen.numbers, (std::vector<int64_t>{1, 2, 3, 4, 5}));
  for (const char* f : {"DejaVuSerif", "DejaVuSerif-Bold", "DejaVuSerif-Italic"})
    EXPECT_NE(std::find(seen.fonts.begin(), seen.fonts.end(), f), seen.fonts.end()) << f;
}

}  // namespace
