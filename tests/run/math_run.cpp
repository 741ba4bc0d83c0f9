// End-to-end cases of formulas: in-line formulas in paragraphs and boxes, displays with
// their glue and equation numbers, the width of the line before a display, the lists
// that the math commands build, and each error of the math commands with its recovery.
// Families 0 and 1 are xrtext (digits 5pt wide, quad 10pt), 2 xrsymbols (quad 10pt), 3
// xrextension; lines are 100pt long.
#include <gtest/gtest.h>
#include <string>
#include "runcase.h"

using namespace runcase;

namespace {

// The position of part in text after position from, or npos.
size_t after(const std::string& text, const std::string& part, size_t from) {
  return from == std::string::npos ? from : text.find(part, from);
}

const std::string fonts =
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\$=3 \\categorycode`\\^=7 "
    "\\categorycode`\\_=8 \\categorycode`\\#=6\n"
    "\\font\\rm=xrtext \\font\\sy=xrsymbols \\font\\ex=xrextension\n"
    "\\textfont0=\\rm \\scriptfont0=\\rm \\scriptscriptfont0=\\rm\n"
    "\\textfont1=\\rm \\scriptfont1=\\rm \\scriptscriptfont1=\\rm\n"
    "\\textfont2=\\sy \\scriptfont2=\\sy \\scriptscriptfont2=\\sy\n"
    "\\textfont3=\\ex \\scriptfont3=\\ex \\scriptscriptfont3=\\ex\n"
    "\\mathcode`+=\"222B \\mathcode`\\==\"323D\n"
    "\\delimitercode`(=\"028300 \\delimitercode`)=\"029301 \\delimitercode`|=\"026000\n"
    "\\boxdisplaydepth=100 \\boxdisplaybreadth=100 \\linewidth=100pt \\pageheight=500pt \\rm\n";

// Runs the document body after the font set-up; a "*" before the name chooses extended mode.
Result runmath(const std::string& body, const std::string& dir, bool extended = false) {
  write_file(dir + "/doc.ryl", fonts + body + "\\stop\n");
  return run(bin("xiniryl"), {"-interaction=nonstopmode", extended ? "*doc" : "doc"}, dir);
}

TEST(MathRun, InlineFormulaSpacingAndPenaltiesInAParagraphOnly) {
  const std::string dir = fresh_dir();
  Result r = runmath(
      "\\mediummathglue=4mu \\thickmathglue=5mu \\binaryopbreakpenalty=700 "
      "\\relationbreakpenalty=500 \\formulasidespace=1pt\n"
      "\\setbox1\\hbox{$1+2=3$}\\showbox1\n"
      "\\noindent $1+2=3$\\showlists\n",
      dir);
  EXPECT_EQ(r.status, 1) << r.out;  // the listings count as errors
  const std::string log = transcript(dir);
  // In the box (a restricted list) no penalties; the glue between atoms all the same.
  size_t box = log.find("> \\box1=");
  ASSERT_NE(box, std::string::npos) << log;
  size_t listing = log.find("### horizontal mode", box);
  ASSERT_NE(listing, std::string::npos) << log;
  const std::string inbox = log.substr(box, listing - box);
  const std::string inpar = log.substr(listing);
  EXPECT_TRUE(has(inbox, ".\\mathon, surrounded 1.0")) << inbox;
  EXPECT_TRUE(has(inbox, "\\glue(\\mediummathglue) 2.22217")) << inbox;  // 4 * 10pt/18
  EXPECT_TRUE(has(inbox, "\\glue(\\thickmathglue) 2.77771")) << inbox;   // 5 * 10pt/18
  EXPECT_FALSE(has(inbox, "\\penalty")) << inbox;
  // In the paragraph: 700 after the binary operator, 500 after the relation, none at the end.
  size_t p = after(inpar, "\\rm 1", 0);
  p = after(inpar, "\\sy +", p);
  p = after(inpar, "\\penalty 700", p);
  p = after(inpar, "\\rm 2", p);
  p = after(inpar, "\\sy =", p);
  p = after(inpar, "\\penalty 500", p);
  p = after(inpar, "\\rm 3", p);
  p = after(inpar, "\\mathoff, surrounded 1.0", p);
  EXPECT_NE(p, std::string::npos) << inpar;
}

TEST(MathRun, WidthOfTheLineBeforeADisplay) {
  struct Case {
    const char* name;
    std::string before, shown;
    bool extended;
  } cases[] = {
      {"empty paragraph", "\\noindent", "> -16383.99998pt.", false},
      // 2 quads of the current font after the digit's 5pt.
      {"one digit", "\\noindent 2", "> 25.0pt.", false},
      {"stretched glue before a visible item", "\\noindent 2\\hskip 0pt plus 1fil 3",
       "> 16383.99998pt.", false},
      // The right-to-left run is measured reversed: its digit still ends 10pt further on.
      {"a right-to-left run", "\\bidistate=1 \\noindent 2\\beginrtl 3\\endrtl",
       "> 30.0pt.", true},
      // Without bidirectional typesetting a run marker makes the width unknown.
      {"a run marker with bidirectional typesetting off",
       "\\bidistate=1 \\noindent 2\\beginrtl 3\\endrtl\\bidistate=0 ", "> 16383.99998pt.", true},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r =
        runmath(c.before + "$$\\showvalue\\displayprecedingwidth$$\\endpar\n", dir, c.extended);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;  // the shown value counts as an error
    EXPECT_TRUE(has(r.out, c.shown)) << c.name << "\n" << r.out;
  }
}

TEST(MathRun, DisplaysAreCentredWithTheirGlueAndNumbers) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> lines;  // in this order in the page listing
    std::string absent;              // a line that must not appear
  } cases[] = {
      // A 5pt formula in a 100pt line: d = 47.5pt. The paragraph line is only 25pt long.
      {"short preceding line", "\\noindent 2$$2$$\\endpar",
       {"\\glue(\\aboveshortdisplayglue)", "\\hbox(6.4+0.0)x5.0, shifted 47.5",
        "\\glue(\\belowshortdisplayglue)"},
       "\\glue(\\abovedisplayglue)"},
      {"long preceding line", "\\noindent\\hbox to 60pt{}$$2$$\\endpar",
       {"\\glue(\\abovedisplayglue)", "x5.0, shifted 47.5", "\\glue(\\belowdisplayglue)"},
       "shortdisplayglue"},
      // A 10pt number: the formula stays centred, the kern fills up to the number.
      {"number on the right", "\\noindent\\hbox to 60pt{}$$2\\eqnumber11$$\\endpar",
       {"x52.5, shifted 47.5", ".\\kern37.5", "\\glue(\\belowdisplayglue)"}, ""},
      {"short preceding line, number on the left", "\\noindent 2$$2\\lefteqnumber11$$\\endpar",
       {"\\glue(\\abovedisplayglue)", "x52.5\n", "\\glue(\\belowdisplayglue)"},
       "shortdisplayglue"},
      {"number on the left", "\\noindent\\hbox to 60pt{}$$2\\lefteqnumber11$$\\endpar",
       {"\\glue(\\abovedisplayglue)", "x52.5\n", ".\\kern37.5", "\\glue(\\belowdisplayglue)"},
       ""},
      // 85pt + the number and a quad do not fit in 100pt: the number takes its own line.
      {"wide formula, number on the right",
       "\\noindent\\hbox to 60pt{}$$\\hbox to 85pt{}\\eqnumber11$$\\endpar",
       {"\\glue(\\abovedisplayglue)", "x85.0, shifted 7.5", "\\penalty 10000",
        "x10.0, shifted 90.0", "\\penalty 0"},
       "\\glue(\\belowdisplayglue)"},
      {"wide formula, number on the left",
       "\\noindent\\hbox to 60pt{}$$\\hbox to 85pt{}\\lefteqnumber11$$\\endpar",
       {"\\penalty 0", "x10.0\n", "\\penalty 10000", "x85.0, shifted 7.5",
        "\\glue(\\belowdisplayglue)"},
       ""},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runmath(c.body + "\\showlists\n", dir);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;  // the listing counts as an error
    const std::string log = transcript(dir);
    size_t p = log.find("### current page:");
    for (const std::string& l : c.lines) {
      const size_t q = after(log, l, p);
      EXPECT_NE(q, std::string::npos) << c.name << ": no " << l << " after position " << p
                                      << "\n" << log;
      if (q == std::string::npos) break;
      p = q + l.size();
    }
    if (!c.absent.empty()) {
      EXPECT_FALSE(has(log, c.absent)) << c.name << "\n" << log;
    }
  }
}

TEST(MathRun, DisplayLinesWithADirectionAreFramedByMathNodes) {
  // With a known direction the line spans the whole display width between begin and end
  // markers: the 5pt formula's offset 47.5pt, the kern to the 5pt number (100 - 5 - 5 -
  // 47.5 = 42.5pt) and what is left after the number (0pt).
  const std::string dir = fresh_dir();
  Result r = runmath(
      "\\noindent 2 $$\\displayprecedingdirection=1 2\\eqnumber 1$$\\showlists\n", dir, true);
  EXPECT_EQ(r.status, 1) << r.out;
  const std::string log = transcript(dir);
  size_t p = log.find("### current page:");
  for (const std::string l : {"\n\\hbox(6.4+0.0)x100.0\n", ".\\beginM\n", ".\\kern47.5\n",
                               ".\\hbox(6.4+0.0)x5.0, display\n", ".\\kern42.5\n",
                               ".\\hbox(6.4+0.0)x5.0, display\n", ".\\kern0.0\n", ".\\endM\n"}) {
    const size_t q = after(log, l, p);
    EXPECT_NE(q, std::string::npos) << "no " << l << "\n" << log;
    if (q == std::string::npos) break;
    p = q + l.size() - 1;
  }
}

TEST(MathRun, ListsBuiltByTheMathCommands) {
  const std::string dir = fresh_dir();
  Result r = runmath(
      "\\setbox1\\hbox{$\\currentfamily=5 \\mathchar\"7341 \\currentfamily=-1 \\mathchar\"7341 "
      "x^1^2 \\left(a\\middle|b\\right) \\showlists$}\n",
      dir, true);
  EXPECT_EQ(r.status, 1) << r.out;  // the double superscript, and the listing
  EXPECT_TRUE(has(r.out, "! Double superscript.")) << r.out;
  const std::string log = transcript(dir);
  size_t p = log.find("### math mode entered");
  for (const std::string l : {
           "\\mathord\n.\\family5 A\n",           // a variable family takes the current one
           "\\mathord\n.\\family3 A\n",           // and keeps its own with -1
           "\\mathord\n.\\family1 x\n^\\family0 1\n",
           "\\mathord\n^\\family0 2\n",           // the second superscript: an empty nucleus
           "\\mathinner\n.\\left\"28300\n.\\mathord\n..\\family1 a\n.\\middle\"26000\n"
           ".\\mathord\n..\\family1 b\n.\\right\"29301\n",
       }) {
    const size_t q = after(log, l, p);
    EXPECT_NE(q, std::string::npos) << "no\n" << l << "\nin\n" << log;
    if (q == std::string::npos) break;
    p = q;
  }
}

TEST(MathRun, MathCodeOfAnActiveCharacterUsesItsMeaning) {
  const std::string dir = fresh_dir();
  Result r = runmath(
      "{\\categorycode`\\x=13 \\global\\def x{y}}\\mathcode`x=\"8000\n"
      "\\setbox1\\hbox{$x^x\\showlists$}\n",
      dir);
  EXPECT_EQ(r.status, 1) << r.out;  // the listing
  const std::string log = transcript(dir);
  EXPECT_TRUE(has(log, "\\mathord\n.\\family1 y\n^\\family1 y\n")) << log;
}

TEST(MathRun, ErrorsOfTheMathCommandsRecover) {
  struct Case {
    const char* name;
    std::string body, message;
  } cases[] = {
      {"superscript outside a formula", "\\noindent x^2\\endpar", "! Missing math shift inserted"},
      {"double superscript", "$x^1^2$", "! Double superscript"},
      {"double subscript", "$x_1_2$", "! Double subscript"},
      {"two fractions in one group", "$1\\over 2\\over 3$",
       "! Ambiguous: two fraction commands in one group"},
      {"right delimiter without a left", "$\\right)$", "! Extra \\right"},
      {"limits after no operator", "$x\\limits$", "! Limits commands must follow an operator"},
      {"no delimiter", "$\\left a\\right)$", "! A delimiter is missing (none used)"},
      {"text accent in a formula", "$\\accent 1 x$", "! Use \\mathaccent for accents in a formula"},
      {"display ended by one math shift", "\\noindent$$x$\\endpar",
       "! A display must end with two math shifts"},
      {"family without a font", "$\\mathchar\"0541$", "! \\textfont 5 has no font (character A)"},
      {"symbol fonts without their parameters", "\\scriptfont2=\\rm $x$",
       "! Formula deleted: the symbol fonts (family 2) lack parameters"},
      {"extension fonts without their parameters", "\\scriptscriptfont3=\\rm $x$",
       "! Formula deleted: the extension fonts (family 3) lack parameters"},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runmath("\\noindent " + c.body + "\\endpar\n", dir);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "Transcript written on doc.log.")) << c.name << "\n" << r.out;
  }
}

TEST(MathRun, AFormulaWithoutMathFontsIsDeletedButItsNumberLineStays) {
  const std::string dir = fresh_dir();
  // With the fonts lacking, the number's width is not reserved: the display is centred.
  Result r = runmath("\\noindent\\hbox to 60pt{}\\textfont2=\\rm $$2\\eqnumber11$$\\showlists\n",
                     dir);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "! Formula deleted: the symbol fonts (family 2) lack parameters"))
      << r.out;
  const std::string log = transcript(dir);
  EXPECT_TRUE(has(log, "\\hbox(0.0+0.0)x0.0, shifted 50.0")) << log;
}

// A script whose box is already wider than the largest dimension: adding the trailing
// space would pass 2^31sp, so the width is held at the largest dimension instead.
TEST(MathRun, TrailingSpaceAfterAHugeScriptIsHeldAtTheLargestDimension) {
  const std::string dir = fresh_dir();
  Result r = runmath(
      "\\scripttrailingspace=16383pt\n"
      "\\setbox1\\hbox{$x^{\\hbox{\\kern16383pt\\kern16383pt}}$}\\showbox1\n"
      "\\setbox1\\hbox{$x_{\\hbox{\\kern16383pt\\kern16383pt}}$}\\showbox1\n",
      dir);
  EXPECT_FALSE(has(r.err, "runtime error")) << r.err;
  const std::string log = transcript(dir);
  size_t at = log.find("\\hbox(0.0+0.0)x16383.99998, shifted -");
  EXPECT_NE(at, std::string::npos) << log;               // the superscript, raised
  EXPECT_TRUE(has(log, "\\hbox(0.0+0.0)x16383.99998, shifted ")) << log;
  EXPECT_FALSE(has(log, "x-")) << log;                       // no width wrapped negative
}

}  // namespace
