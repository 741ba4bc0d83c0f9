// End-to-end cases of the diagnostic displays for the kinds of node and of nesting that
// formulas, alignments, right-to-left text and the extensions make: the box display, the
// lists display with its nest levels, the group and conditional displays, and the meaning
// of every primitive, which must come back as the primitive's own name.
#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "runcase.h"

using namespace runcase;

namespace {

const std::string prelude =
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6 \\categorycode`\\^=7\n"
    "\\categorycode`\\_=8 \\categorycode`\\$=3 \\categorycode`\\&=4\n"
    "\\font\\f=xrtext \\font\\s=xrsymbols \\font\\e=xrextension \\f\n"
    "\\textfont0=\\f \\scriptfont0=\\f \\scriptscriptfont0=\\f\n"
    "\\textfont1=\\f \\scriptfont1=\\f \\scriptscriptfont1=\\f\n"
    "\\textfont2=\\s \\scriptfont2=\\s \\scriptscriptfont2=\\s\n"
    "\\textfont3=\\e \\scriptfont3=\\e \\scriptscriptfont3=\\e\n"
    "\\boxdisplaydepth=100 \\boxdisplaybreadth=100\n"
    "\\delimitercode`(=\"028300 \\delimitercode`)=\"029301 \\delimitercode`/=\"02F30F\n";

// Runs the document in extended mode and returns its transcript.
std::string runlog(const std::string& body, const std::vector<std::string>& extra = {}) {
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", prelude + body + "\\stop\n");
  std::vector<std::string> args = {"-interaction=nonstopmode"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("*doc");
  run(bin("xiniryl"), args, dir);
  return transcript(dir);
}

// The transcript without the run's errors: only the shows' "! OK." may stop it.
bool no_errors(const std::string& log) {
  for (size_t at = log.find("\n! "); at != std::string::npos; at = log.find("\n! ", at + 1))
    if (log.compare(at, 6, "\n! OK.") != 0) return false;
  return true;
}

// The text between the first two double quotes of line, or "" when there are none.
std::string first_quoted(const std::string& line) {
  const size_t a = line.find('"');
  const size_t b = a == std::string::npos ? a : line.find('"', a + 1);
  return b == std::string::npos ? "" : line.substr(a + 1, b - a - 1);
}

// The primitives entered in extended mode (and with the substitution extension, when
// subst), read from the primitive table and the pool-string table, each with the meaning
// it shows: its own name, except that the null font is a font selection and the five
// classic marks add a colon before their (empty) current mark.
struct Prim {
  std::string name, meaning;
};

std::vector<Prim> primitive_names(bool subst) {
  const std::string src = XRYL_SOURCE_DIR;
  std::map<std::string, std::string> pool;
  std::string line;
  {
    std::ifstream in(src + "/src/strings/pooltable.def");
    while (std::getline(in, line))
      if (line.rfind("X(s_prim_", 0) == 0)
        pool[line.substr(2, line.find(',') - 2)] = first_quoted(line);
  }
  std::vector<Prim> names;
  std::ifstream in(src + "/src/memory/primitives.cpp");
  while (std::getline(in, line)) {
    // Entries read "{name, command, modifier, set},".
    const size_t open = line.find_first_not_of(' ');
    if (open == std::string::npos || line[open] != '{' || line.find("prim_") == std::string::npos)
      continue;
    const size_t comma = line.find(", ", open);
    const size_t set_at = line.rfind(", prim_");
    if (comma == std::string::npos || set_at == std::string::npos) continue;
    const std::string key = line.substr(open + 1, comma - open - 1);
    const std::string set = line.substr(set_at + 2, line.find('}', set_at) - set_at - 2);
    const std::string cmd_chr = line.substr(comma + 2, set_at - comma - 2);
    if (set == "prim_name_only" || (set == "prim_subst" && !subst)) continue;
    std::string name;
    if (key.size() == 3 && key[0] == '\'')
      name = key.substr(1, 1);
    else if (pool.count(key))
      name = pool[key];
    else
      ADD_FAILURE() << "no pool text for " << key;
    std::string meaning = "\\" + name;
    if (cmd_chr.rfind("cmd_set_font,", 0) == 0) meaning = "select font " + name;
    if (cmd_chr.rfind("cmd_top_bot_mark,", 0) == 0 && cmd_chr.back() >= '0' &&
        cmd_chr.back() <= '4')
      meaning += ":";
    names.push_back({name, meaning});
  }
  return names;
}

// Every primitive entered shows its own name as its meaning. The document writes the
// meaning of each one, a line each, to a file; the names come from the primitive table,
// so a primitive added later is covered too.
TEST(DisplayRun, EveryPrimitiveMeansItsOwnName) {
  for (const bool subst : {false, true}) {
    const std::vector<Prim> names = primitive_names(subst);
    ASSERT_GT(names.size(), 300u);
    std::string body = "\\immediate\\openwrite5=meanings\n";
    for (const Prim& n : names)
      body += "\\immediate\\write5{[\\meaning\\" + n.name + "]}\n";
    body += "\\immediate\\closewrite5\n";
    const std::string dir = fresh_dir();
    write_file(dir + "/doc.ryl", prelude + body + "\\stop\n");
    std::vector<std::string> args = {"-interaction=nonstopmode"};
    if (subst) args.push_back("-subryl");
    args.push_back("*doc");
    run(bin("xiniryl"), args, dir);
    std::istringstream got(read_file(dir + "/meanings.ryl"));
    std::string line;
    size_t k = 0;
    for (; k < names.size() && std::getline(got, line); ++k)
      EXPECT_EQ(line, "[" + names[k].meaning + "]") << (subst ? "with -subryl" : "");
    EXPECT_EQ(k, names.size()) << transcript(dir);
  }
}

// A formula's list before it is set: each kind of atom by name with its nucleus under ".",
// scripts under "^" and "_", a fraction's parts under a backslash and "/", the four lists
// of a choice under D, T, S and s, delimiters as hexadecimal numbers, limits, the style,
// the math glue and kern. A pending fraction is shown with the inner formula's level.
TEST(DisplayRun, FormulaListsShowEveryKindOfAtom) {
  const std::string log = runlog(
      "\\noindent$a^b_c \\mathop{d}\\limits \\radical\"161 {e} \\mathaccent\"7015 f\n"
      "{g\\over h}\\mathchoice{i}{j}{k}{l}\\scriptstyle \\left(m\\middle/ n\\right)\n"
      "{q\\abovewithdelims()2pt r}\\mathop{}\\nolimits\\mathop{}\\displaylimits\n"
      "\\mathbin{+}\\mathrel{=}\\mathpunct{,}\\overline{o}\\underline{p}\\vcenter{}\n"
      "\\mathord{}^{}\\nonscript\\mathskip 1mu plus 2fill \\mathkern3mu\n"
      "\\showlists\n"
      "{s\\atop \\showlists t}$\n");
  EXPECT_TRUE(no_errors(log)) << log;
  EXPECT_TRUE(has(log,
                  "### math mode entered at line 10\n"
                  "\\mathord\n.\\family1 a\n^\\family1 b\n_\\family1 c\n"
                  "\\mathop\\limits\n.\\family1 d\n"
                  "\\radical\"161\n.\\family1 e\n"
                  "\\mathaccent\\family0 ^^U\n.\\family1 f\n"
                  "\\mathord\n.\\fraction, thickness = default\n"
                  ".\\\\mathord\n.\\.\\family1 g\n./\\mathord\n./.\\family1 h\n"
                  "\\mathchoice\nD\\mathord\nD.\\family1 i\nT\\mathord\nT.\\family1 j\n"
                  "S\\mathord\nS.\\family1 k\ns\\mathord\ns.\\family1 l\n"
                  "\\scriptstyle\n"
                  "\\mathinner\n.\\left\"28300\n.\\mathord\n..\\family1 m\n"
                  ".\\middle\"2F30F\n.\\mathord\n..\\family1 n\n.\\right\"29301\n"
                  "\\mathord\n"
                  ".\\fraction, thickness 2.0, left-delimiter \"28300, right-delimiter "
                  "\"29301\n"
                  ".\\\\mathord\n.\\.\\family1 q\n./\\mathord\n./.\\family1 r\n"
                  "\\mathop\\nolimits\n.{}\n\\mathop\n.{}\n"
                  "\\mathbin\n.\\family0 +\n\\mathrel\n.\\family0 =\n"
                  "\\mathpunct\n.\\family0 ,\n\\overline\n.\\family1 o\n"
                  "\\underline\n.\\family1 p\n\\vcenter\n.\\vbox(0.0+0.0)x0.0\n"
                  "\\mathord\n.{}\n^{}\n"
                  "\\glue(\\nonscript)\n\\glue(\\mathskip) 1.0mu plus 2.0fill\n"
                  "\\mathkern3.0mu\n"
                  "### horizontal mode entered at line 10 (language0:hyphenmin1,1)\n"
                  "space factor 1000\n"))
      << log;
  // Inside the group after \atop: the numerator waits as the pending fraction.
  EXPECT_TRUE(has(log,
                  "### math mode entered at line 16\n"
                  "this will be the denominator of:\n"
                  "\\fraction, thickness 0.0\n\\\\mathord\n\\.\\family1 s\n"
                  "### math mode entered at line 10\n\\mathord\n"))
      << log;
}

// The depth limit cuts a formula's fields too: at depth 1 each field of an atom inside a
// script, and both parts of a fraction, are " []".
TEST(DisplayRun, DepthLimitElidesFormulaFields) {
  const std::string log = runlog(
      "\\boxdisplaydepth=1 \\noindent$a^{b^c}{d\\over e}\\showlists$\n");
  EXPECT_TRUE(has(log, "### math mode entered at line 10\n"
                       "\\mathord\n.\\family1 a\n^\\mathord [] []\n"
                       "\\mathord\n.\\fraction, thickness = default [] []\n"
                       "### horizontal"))
      << log;
}

// The largest depth limit is bounded by the room in the string pool, not added to it:
// the whole box is shown and the run goes on.
TEST(DisplayRun, TheLargestDepthLimitShowsEverything) {
  const std::string log = runlog(
      "\\boxdisplaydepth=2147483647 \\setbox1\\hbox{\\hbox{\\hbox{\\kern1pt}}}\\showbox1\n");
  EXPECT_TRUE(no_errors(log)) << log;
  EXPECT_TRUE(has(log, "> \\box1=\n\\hbox(0.0+0.0)x1.0\n.\\hbox(0.0+0.0)x1.0\n"
                       "..\\hbox(0.0+0.0)x1.0\n...\\kern 1.0\n"))
      << log;
  EXPECT_TRUE(has(log, "No pages of output.")) << log;
}

// Alignment levels: the row and the entry being built are restricted horizontal levels
// (the row's space factor 0), the rows so far an internal vertical one (previous depth 0)
// holding unset boxes; an entry spanning two columns says so, with its total stretch.
TEST(DisplayRun, AlignmentLevelsAndUnsetBoxes) {
  const std::string log = runlog(
      "\\halign{#\\hfil&&\\kern1pt#\\rowend a\\span b&c\\rowend\n"
      "\\omit d&e\\showlists\\rowend}\n");
  EXPECT_TRUE(no_errors(log)) << log;
  EXPECT_TRUE(has(log,
                  "### restricted horizontal mode entered at line 11\n"
                  "\\kern 1.0\n\\f e\nspace factor 1000\n"
                  "### restricted horizontal mode entered at line 11\n"
                  "\\glue(\\alignmentcolumnglue) 0.0\n"
                  "\\unsetbox(6.9+0.0)x6.0\n.\\f d\n"
                  "\\glue(\\alignmentcolumnglue) 0.0\n"
                  "space factor 0\n"
                  "### internal vertical mode entered at line 10\n"
                  "\\unsetbox(6.9+0.0)x16.99998\n"
                  ".\\glue(\\alignmentcolumnglue) 0.0\n"
                  ".\\unsetbox(6.9+0.0)x10.49998 (2 columns), stretch 1.0fil\n"
                  "..\\f a\n..\\glue 0.0 plus 1.0fil\n..\\kern 1.0\n..\\f b\n"
                  ".\\glue(\\alignmentcolumnglue) 0.0\n"
                  ".\\unsetbox(4.4+0.0)x6.5\n..\\kern 1.0\n..\\f c\n"
                  ".\\glue(\\alignmentcolumnglue) 0.0\n"
                  "previous depth 0.0\n"
                  "### vertical mode entered at line 0\n"))
      << log;
  // Turned round for a vertical alignment in a paragraph: the entry is an internal vertical
  // level (depth ignored), the row one too (depth 0), and the columns so far, unset boxes
  // as tall as their entries, sit in the alignment's restricted horizontal level, which
  // keeps the paragraph's space factor.
  const std::string v = runlog(
      "\\noindent\\valign{#\\rowend \\kern1pt\\rowend\\kern2pt\\showlists\\rowend}\\endpar\n");
  EXPECT_TRUE(no_errors(v)) << v;
  EXPECT_TRUE(has(v,
                  "### internal vertical mode entered at line 10\n"
                  "\\kern 2.0\nprevious depth ignored\n"
                  "### internal vertical mode entered at line 10\n"
                  "\\glue(\\alignmentcolumnglue) 0.0\nprevious depth 0.0\n"
                  "### restricted horizontal mode entered at line 10\n"
                  "\\unsetbox(1.0+0.0)x0.0\n.\\glue(\\alignmentcolumnglue) 0.0\n"
                  ".\\unsetbox(1.0+0.0)x0.0\n..\\kern 1.0\n"
                  ".\\glue(\\alignmentcolumnglue) 0.0\n"
                  "space factor 1000\n"
                  "### horizontal mode entered at line 10 (language0:hyphenmin1,1)\n"))
      << v;
}

// Below the outermost level: the current page, its totals and goal, and the contributions
// not yet on it. In the output routine the page has gone to the routine's box and its
// level says it is the output routine's; the penalty at the break waits as a
// contribution, made 10000.
TEST(DisplayRun, PageStatusAndTheOutputLevel) {
  const std::string log = runlog(
      "\\pageheight=200pt \\linewidth=100pt \\hbox to 5pt{}\\kern1pt\\showlists\n"
      "\\outputroutinetokens{\\showlists\\shipout\\box255}\\penalty-10000\n");
  EXPECT_TRUE(no_errors(log)) << log;
  EXPECT_TRUE(has(log,
                  "### vertical mode entered at line 0\n"
                  "### current page:\n\\glue(\\pagetopglue) 0.0\n\\hbox(0.0+0.0)x5.0\n"
                  "total height 0.0\n goal height 200.0\n"
                  "### recent contributions:\n\\kern 1.0\n"
                  "previous depth 0.0\n"))
      << log;
  EXPECT_TRUE(has(log,
                  "### internal vertical mode entered at line 11 (output routine)\n"
                  "previous depth ignored\n"
                  "### vertical mode entered at line 0\n"
                  "### recent contributions:\n\\penalty 10000\n"
                  "previous depth 0.0\n"))
      << log;
}

// Direction markers, the extension items and a discretionary in a box display.
TEST(DisplayRun, MarkersExtensionsAndDiscretionariesInABox) {
  const std::string log = runlog(
      "\\bidistate=1 \\def\\x{}\n"
      "\\setbox1\\hbox{\\beginrtl x\\beginltr y\\endltr\\endrtl\\openwrite3=notes.txt\n"
      "\\write3{w\\x}\\closewrite3\\special{sp}\\setlanguage5\n"
      "z\\discretionary{p}{q}{r}}\n"
      "\\showbox1\n");
  EXPECT_TRUE(no_errors(log)) << log;
  EXPECT_TRUE(has(log, "> \\box1=\n\\hbox(4.4+1.9)x"));
  EXPECT_TRUE(has(log,
                  ".\\beginR\n.\\f x\n.\\beginL\n.\\f y\n.\\endL\n.\\endR\n"
                  ".\\openwrite3=notes.txt\n.\\write3{w\\x }\n.\\closewrite3\n"
                  ".\\special{sp}\n.\\setlanguage5 (hyphenmin 1,1)\n.\\f z\n"
                  ".\\discretionary replacing 1\n..\\f p\n.|\\f q\n.\\f r\n"))
      << log;
}

// Leaders of each kind are shown under the name of the command that makes them.
TEST(DisplayRun, LeadersShowTheirOwnCommandNames) {
  const std::string log = runlog(
      "\\setbox1\\hbox to 10pt{\\leaders\\hrule\\hfil\\centeredleaders\\hrule\\hskip 1pt plus 1fil\n"
      "\\expandedleaders\\hrule\\hskip 2pt}\n"
      "\\showbox1\n");
  EXPECT_TRUE(no_errors(log)) << log;
  EXPECT_TRUE(has(log,
                  ".\\leaders 0.0 plus 1.0fil\n..\\rule(0.4+0.0)x*\n"
                  ".\\centeredleaders 1.0 plus 1.0fil\n..\\rule(0.4+0.0)x*\n"
                  ".\\expandedleaders 2.0\n..\\rule(0.4+0.0)x*\n"))
      << log;
}

// The group display names each kind of group and what opened it.
TEST(DisplayRun, EachKindOfGroup) {
  struct Case {
    const char* name;
    const char* body;
    const char* shown;  // the first line of the display
  };
  const Case cases[] = {
      {"simple", "{\\showgroups}", "### simple group (level 1) opened at line 10 ({)"},
      {"begin-end", "\\begingroup\\showgroups\\endgroup",
       "### begin-end simple group (level 1) opened at line 10 (\\begingroup)"},
      {"hbox", "\\setbox1\\hbox to 3pt{\\showgroups}",
       "### hbox group (level 1) opened at line 10 (\\setbox1=\\hbox to 3.0pt{)"},
      {"adjusted hbox", "\\hbox spread 1pt{\\showgroups}",
       "### adjusting hbox group (level 1) opened at line 10 (\\hbox spread 1.0pt{)"},
      {"vbox", "\\vbox{\\showgroups}", "### vbox group (level 1) opened at line 10 (\\vbox{)"},
      // The box's context: a move (its amount right after the command), a global box
      // assignment, leaders or a ship-out.
      {"moved left", "\\moveleft 3pt\\hbox{\\showgroups}",
       "### adjusting hbox group (level 1) opened at line 10 (\\moveleft3.0pt\\hbox{)"},
      {"lowered", "\\noindent\\movedown 2pt\\vbox{\\showgroups}\\endpar",
       "### vbox group (level 1) opened at line 10 (\\movedown2.0pt\\vbox{)"},
      {"global box", "\\global\\setbox7=\\vbox{\\showgroups}",
       "### vbox group (level 1) opened at line 10 (\\global\\setbox7=\\vbox{)"},
      {"leaders", "\\noindent\\centeredleaders\\hbox{\\showgroups}\\hfil\\endpar",
       "### hbox group (level 1) opened at line 10 (\\centeredleaders\\hbox{)"},
      {"ship-out", "\\shipout\\vbox{\\showgroups}",
       "### vbox group (level 1) opened at line 10 (\\shipout\\vbox{)"},
      {"topvbox", "\\topvbox{\\showgroups}",
       "### vtop group (level 1) opened at line 10 (\\topvbox{)"},
      {"first entry", "\\halign{#\\rowend\\showgroups\\rowend}",
       "### align group (level 2) opened at line 10 (alignment entry)\n"
       "### align group (level 1) opened at line 10 (\\halign{)"},
      {"valign", "\\noindent\\valign{#\\rowend\\showgroups\\rowend}\\endpar",
       "### align group (level 2) opened at line 10 (alignment entry)\n"
       "### align group (level 1) opened at line 10 (\\valign{)"},
      {"noalign", "\\halign{#\\rowend\\noalign{\\showgroups}}",
       "### noalign group (level 3) opened at line 10 (\\noalign{)\n"
       "### align group (level 2) opened at line 10 (\\rowend)\n"
       "### align group (level 1) opened at line 10 (\\halign{)"},
      {"output", "\\outputroutinetokens{\\showgroups\\shipout\\box255}\\hbox{}\\penalty-10000",
       "### output group (level 1) opened at line 10 (\\outputroutinetokens)"},
      {"discretionary", "\\noindent\\discretionary{}{\\showgroups}{}\\endpar",
       "### discretionary group (level 1) opened at line 10 (\\discretionary{}{)"},
      {"insertion", "\\insert100{\\showgroups}",
       "### insertion group (level 1) opened at line 10 (\\insert100{)"},
      {"vadjust", "\\noindent\\vadjust{\\showgroups}\\endpar",
       "### insertion group (level 1) opened at line 10 (\\vadjust{)"},
      {"math shift", "\\noindent$\\showgroups$\\endpar",
       "### math shift group (level 1) opened at line 10 ($)"},
      {"display", "\\noindent$$\\showgroups$$\\endpar",
       "### math shift group (level 1) opened at line 10 ($$)"},
      {"math", "\\noindent$x^{\\showgroups}$\\endpar",
       "### math group (level 2) opened at line 10 ({)"},
      {"math choice", "\\noindent$\\mathchoice{}{}{\\showgroups}{}$\\endpar",
       "### math choice group (level 2) opened at line 10 (\\mathchoice{}{}{)"},
      {"math left", "\\noindent$\\left(\\showgroups\\right)$\\endpar",
       "### math left group (level 2) opened at line 10 (\\left)"},
      {"vcenter", "\\noindent$\\vcenter to 2pt{\\showgroups}$\\endpar",
       "### vcenter group (level 2) opened at line 10 (\\vcenter to 2.0pt{)"},
  };
  for (const Case& c : cases) {
    const std::string log = runlog(std::string(c.body) + "\n");
    EXPECT_TRUE(has(log, std::string("\n") + c.shown + "\n")) << c.name << "\n" << log;
    EXPECT_TRUE(no_errors(log)) << c.name << "\n" << log;
  }
}

// The conditional display lists the open conditionals from the innermost, each with the
// line it began on; \unless shows with the test it reverses.
TEST(DisplayRun, OpenConditionals) {
  const std::string log = runlog(
      "\\showconditionals\n"
      "\\ifnumber1=1 \\ifcase2 \\or\\or\n"
      "\\unless\\ifmeaning aa\\else\\showconditionals\\fi\\fi\\fi\n");
  EXPECT_TRUE(no_errors(log)) << log;
  EXPECT_TRUE(has(log, "### no open conditionals\n")) << log;
  EXPECT_TRUE(has(log, "### level 3: \\unless\\ifmeaning\\else entered on line 12\n"
                       "### level 2: \\ifcase entered on line 11\n"
                       "### level 1: \\ifnumber entered on line 11\n"))
      << log;
}

}  // namespace
