// What each fuzz target does with one input: the files it writes into a folder of its own
// (the input among them), the environment it sets, and the program it runs there with its
// arguments. The fuzz targets run the program in-process on these; the test suite replays
// every kept crash input through the built program with the same job, so a find and its
// regression case can never drift apart. Standard C++ only: the tests build this too.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace xrylfuzz {

struct Job {
  std::string program;                       // xiniryl, xvirryl, seekwell or one of our tools
  std::vector<std::string> args;             // after the program name
  std::map<std::string, std::string> files;  // relative name -> contents, written first
  std::map<std::string, std::string> env;    // set for the run
};

// The targets, one per reader.
inline const std::vector<std::string>& targets() {
  static const std::vector<std::string> all = {
      "document", "format",  "metrics", "metrics-decode", "pagedump",
      "render",   "cnf",     "lsr",     "fontmap",        "translation"};
  return all;
}

// A short document that sets text in the font "fuzz" (a metric file under test): letters,
// ligature and kern pairs, every code once, a formula whose families are that font, its
// parameters read back, and a shipped page.
inline const char* const metrics_document =
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\$=3 \\categorycode`\\^=7\n"
    "\\linewidth=200pt \\pageheight=300pt \\paragraphindent=10pt\n"
    "\\font\\f=fuzz \\font\\g=fuzz at 7pt \\font\\h=fuzz scaled 2000 \\f\n"
    "\\textfont0=\\f \\scriptfont0=\\g \\scriptscriptfont0=\\g\n"
    "\\textfont1=\\f \\scriptfont1=\\g \\scriptscriptfont1=\\g\n"
    "\\textfont2=\\f \\scriptfont2=\\g \\scriptscriptfont2=\\g\n"
    "\\textfont3=\\f \\scriptfont3=\\g \\scriptscriptfont3=\\g\n"
    "\\message{\\fontname\\f:\\the\\fontdimension1\\f,\\the\\fontdimension7\\f,"
    "\\the\\hyphencharacter\\f}\n"
    "AVA Wa To fi ffl ff fl -- --- ``a'' x\\/ {\\g ab} {\\h cd} $a^b_c\\over d$ $$x^{y^z}$$\n"
    "\\char0\\char1\\char2\\char3\\char11\\char12\\char13\\char14\\char15\\char16\\char127"
    "\\char128\\char200\\char255 \\accent65 e \\discretionary{a}{b}{c}\\endpar\n"
    "\\setbox1=\\hbox{\\f 0123456789.,;:!?()[]} \\showbox1 \\shipout\\box1\n"
    "\\stop\n";

// A short run after a format under test is loaded: text, a paragraph, the lists shown,
// the page ended (through plain's ending when the format has one) and the run stopped.
inline const char* const format_document =
    "Hello, world. \\showlists \\endpar \\showbox255 \\showvalue\\integer0\n"
    "\\bye\n\\stop\n";

// Every byte, for the translation file under test to map.
inline std::string translation_document() {
  std::string s = "\\message{";
  for (int c = 32; c < 256; ++c)
    if (c != '\\' && c != '{' && c != '}' && c != '%') s.push_back(static_cast<char>(c));
  s += "}\\immediate\\write16{\\string\\^^M}\n\\stop\n";
  return s;
}

// The job of target for input, run in folder dir (an absolute path).
inline Job make_job(const std::string& target, const std::string& input, const std::string& dir) {
  Job j;
  // Nothing runs the generators, and nothing outside the folder is written.
  j.env = {{"MKRYLGLY", "0"}, {"MKRYLRYL", "0"}, {"HOME", dir}, {"RYLZOOUTPUT", dir}};
  const std::string batch = "-interaction=batchmode";
  if (target == "document") {
    // An input beginning with '*' is an extended-mode document for the initialising
    // variant; any other a document for plain.
    if (!input.empty() && input[0] == '*') {
      j.files["doc.ryl"] = input.substr(1);
      j.program = "xiniryl";
      j.args = {batch, "*doc"};
    } else {
      j.files["doc.ryl"] = input;
      j.program = "xvirryl";
      j.args = {batch, "doc"};
    }
  } else if (target == "format") {
    j.files["fuzz.xfmt"] = input;
    j.files["doc.ryl"] = format_document;
    // A mutated format would only ever meet its check sum: skip that, so the checks of
    // each item are what the input reaches.
    j.env["XRYL_TEST_FORMAT_NO_CHECKSUM"] = "1";
    j.program = "xvirryl";
    j.args = {batch, "&fuzz", "doc"};
  } else if (target == "metrics") {
    j.files["fuzz.gly"] = input;
    j.files["doc.ryl"] = metrics_document;
    j.env["GLYFONTS"] = dir;
    j.program = "xiniryl";
    j.args = {batch, "*doc"};
  } else if (target == "metrics-decode") {
    j.files["fuzz.gly"] = input;
    j.program = "xryl-metrics";
    j.args = {"decode", "fuzz.gly"};
  } else if (target == "pagedump") {
    j.files["fuzz.dvi"] = input;
    j.program = "xryl-pagedump";
    j.args = {"fuzz.dvi"};
  } else if (target == "render") {
    j.files["fuzz.dvi"] = input;
    j.program = "xryl-render";
    j.args = {"fuzz.dvi", "-o", "out.pdf"};
  } else if (target == "cnf") {
    // The configuration alone, then a path built from its values.
    j.files["cnf/rylzo.cnf"] = input;
    j.env["RYLZOCNF"] = dir + "/cnf";
    j.program = "seekwell";
    j.args = {"path", "ryl"};
  } else if (target == "lsr") {
    j.files["db/ls-R"] = input;
    j.files["db/sub/a.ryl"] = "x";
    j.env["RYLZODBS"] = dir + "/db";
    j.env["RYLINPUTS"] = dir + "/db//";
    j.program = "seekwell";
    j.args = {"find", "--all", "a.ryl"};
  } else if (target == "fontmap") {
    j.files["maps/rylfonts.map"] = input;
    j.files["maps/other.map"] = "realname other\n";
    j.env["RYLFONTMAPS"] = dir + "/maps";
    j.program = "seekwell";
    j.args = {"map", "alias.gly"};
  } else if (target == "translation") {
    j.files["fuzz.xlt"] = input;
    j.files["doc.ryl"] = translation_document();
    j.program = "xiniryl";
    j.args = {batch, "-translate-file=./fuzz.xlt", "doc"};
  }
  return j;
}

}  // namespace xrylfuzz
