// End-to-end cases of the program frame: options, the choice of variant and format,
// sizes and their checks, the pool file, the banner and the exit status.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "runcase.h"

using namespace runcase;

namespace {

const std::string usage_lines =
    "Usage: xryl [OPTION]... [RYLNAME[.ryl]] [COMMANDS]\n"
    "   or: xryl [OPTION]... \\FIRST-LINE\n"
    "   or: xryl [OPTION]... &FMT ARGS\n"
    "  Run Xryl on RYLNAME, usually creating RYLNAME.dvi.\n"
    "  Any remaining COMMANDS are processed as Xryl input, after RYLNAME is read.\n"
    "  If the first line of RYLNAME is %&FMT, and FMT is an existing .xfmt file,\n"
    "  use it.  Else use `NAME.xfmt', where NAME is the program invocation name,\n"
    "  most commonly `xryl'.\n"
    "\n"
    "  Alternatively, if the first non-option argument begins with a backslash,\n"
    "  interpret all non-option arguments as a line of Xryl input.\n"
    "\n"
    "  Alternatively, if the first non-option argument begins with a &, the\n"
    "  next word is taken as the FMT to read, overriding all else.  Any\n"
    "  remaining arguments are processed as above.\n"
    "\n"
    "  If no arguments or options are specified, prompt for input.\n"
    "\n"
    "-xfmt=FMTNAME            use FMTNAME instead of program name or a %& line\n"
    "-ini                     be xiniryl, for dumping formats; this is implicitly\n"
    "                          true if the program name is `xiniryl'\n"
    "-interaction=STRING      set interaction mode (STRING=batchmode/nonstopmode/\n"
    "                          scrollmode/errorstopmode)\n"
    "-seekwell-debug=NUMBER   set path searching debugging flags according to\n"
    "                          the bits of NUMBER\n"
    "[-no]-mkryl=FMT          disable/enable mkrylFMT generation (FMT=ryl/gly)\n"
    "-subryl                  enable Subryl extensions such as \\charsubdef\n"
    "-output-comment=STRING   use STRING for DVI file comment instead of date\n"
    "-output-format=FORMAT    write the pages as FORMAT (dvi or pdf)\n"
    "-progname=STRING         set program (and fmt) name to STRING\n"
    "-shell-escape            enable \\write18{SHELL COMMAND}\n"
    "-translate-file=XLTNAME  use the XLT file XLTNAME\n"
    // Added to the classic list, in its style.
    "-[no-]file-line-error    begin (or not) each error with FILE:LINE: of its input\n"
    "-help                    display this help and exit\n"
    "-version                 output version information and exit\n";

const std::string ouch = "Ouch---my internal constants have been clobbered!---case ";
const std::string ini_mark = " (initialising variant)";

// True when dir holds a file whose name ends in suffix.
bool any_file_ending(const std::string& dir, const std::string& suffix) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
      found = true;
  }
  closedir(d);
  return found;
}

// A fresh directory holding the empty document x.ryl, for runs whose first line is "x".
std::string doc_dir() {
  std::string dir = fresh_dir();
  write_file(dir + "/x.ryl", "\\stop\n");  // the chief loop ends the job at the stop command
  return dir;
}

std::string real_pool() { return read_file(std::string(XRYL_SHARE_DIR) + "/quelm/xryl.pool"); }

}  // namespace

TEST(FrameRun, MainJobLoadsThePoolAndEndsCleanly) {
  std::string dir = fresh_dir();
  write_file(dir + "/hello.ryl", "% a document\n\\stop\n");
  Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "hello"}, dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("This is Xryl, Version ", 0), 0u) << r.out;
  EXPECT_TRUE(has(r.out, ini_mark + "\n")) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(FrameRun, HelpPrintsTheUsageTextUnderAnySpelling) {
  for (const char* spelling : {"-help", "--help", "-he", "--hel"}) {
    Result r = run(bin("xryl"), {spelling}, fresh_dir());
    EXPECT_EQ(r.status, 0) << spelling;
    EXPECT_EQ(r.out.substr(0, usage_lines.size()), usage_lines) << spelling;
    // One more line saying where to report problems, nothing else.
    std::string rest = r.out.substr(std::min(r.out.size(), usage_lines.size()));
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << spelling << rest;
  }
}

TEST(FrameRun, BadOptionsPrintTheHintAndExitOne) {
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"-bogus"}},           // unknown
      {{"--xfmt"}},           // value missing at the end
      {{"-in", "x"}},         // ambiguous prefix: ini, interaction
      {{"-help=yes"}},        // value where none is allowed
  };
  for (auto& c : cases) {
    std::string program = bin("xryl");
    Result r = run(program, c.args, fresh_dir());
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_TRUE(has(r.err, "Try `" + program + " --help' for more information.\n")) << r.err;
    EXPECT_EQ(r.out, "") << c.args[0];
  }
}

TEST(FrameRun, WarningsOfOptionsKeepTheRunGoing) {
  std::string long_comment(300, 'c');
  struct Case {
    std::vector<std::string> args;
    std::string warning;
  } cases[] = {
      {{"-interaction=Batchmode", "x"},
       "warning: Ignoring unknown argument `Batchmode' to --interaction\n"},
      {{"-interaction", "Batchmode", "x"},
       "warning: Ignoring unknown argument `Batchmode' to --interaction\n"},
      {{"-output-comment=" + long_comment, "x"},
       "warning: Comment truncated to 255 characters from 300. (" + long_comment + ")\n"},
  };
  for (auto& c : cases) {
    Result r = run(bin("xiniryl"), c.args, doc_dir());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, c.warning);
    // The default interaction stays: the banner is shown on the terminal.
    EXPECT_TRUE(has(r.out, "This is Xryl")) << r.out;
  }
}

// The program name qualifies configuration variables (NAME_progname in the environment),
// so a size set for one program name shows which name the run took.
TEST(FrameRun, XfmtSetsTheProgramNameUnlessProgNameIsGiven) {
  struct Case {
    std::vector<std::string> args;
    std::string variable;
    bool takes_effect;
  } cases[] = {
      {{"-ini", "-xfmt", "foo", "x"}, "error_line_foo", true},
      {{"-ini", "-progname", "bar", "-xfmt", "foo", "x"}, "error_line_foo", false},
      {{"-ini", "-xfmt", "foo", "-progname", "bar", "x"}, "error_line_foo", false},
      {{"-ini", "-xfmt", "foo", "-progname", "bar", "x"}, "error_line_bar", true},
      {{"-ini", "-progname=bar", "-xfmt=foo", "x"}, "error_line_bar", true},
  };
  for (auto& c : cases) {
    Result r = run(bin("xryl"), c.args, doc_dir(), {{c.variable, "40"}});
    EXPECT_EQ(has(r.out, ouch + "1\n"), c.takes_effect) << c.variable << "\n" << r.out;
    EXPECT_EQ(r.status, c.takes_effect ? 1 : 0);
  }
  // The format name follows -xfmt in the production variant.
  Result r = run(bin("xvirryl"), {"-xfmt=foo", "x"}, fresh_dir());
  EXPECT_TRUE(has(r.out, "I can't find the format file `foo.xfmt'!\n")) << r.out;
  EXPECT_EQ(r.status, 1);
}

TEST(FrameRun, ProgramNameChoosesVariantAndFormat) {
  std::string dir = doc_dir();
  for (const char* name : {"XINIRYL", "XiniRyl", "xvirryl", "virryl", "mine"})
    ASSERT_EQ(symlink(bin("xryl").c_str(), (dir + "/" + name).c_str()), 0);
  for (const char* name : {"XINIRYL", "XiniRyl"}) {
    // A link elsewhere has no runtime tree beside it: point it at the pool file.
    Result r = run(dir + "/" + name, {"x"}, dir, {{"RYLPOOL", XRYL_SHARE_DIR "/quelm"}});
    EXPECT_EQ(r.status, 0) << name << r.out;
    EXPECT_TRUE(has(r.out, ini_mark)) << name << r.out;
  }
  struct Case {
    const char* name;
    const char* format;
  } cases[] = {{"xvirryl", "plain.xfmt"}, {"virryl", "plain.xfmt"}, {"mine", "mine.xfmt"}};
  for (auto& c : cases) {
    Result r = run(dir + "/" + c.name, {"x"}, dir);
    EXPECT_FALSE(has(r.out, ini_mark)) << c.name;
    EXPECT_TRUE(has(r.out, std::string("I can't find the format file `") + c.format + "'!\n"))
        << c.name << r.out;
    EXPECT_EQ(r.status, 1);
  }
}

TEST(FrameRun, AmpersandWordNamingAMissingFormatFallsBackToTheDefault) {
  // Formats are searched only in the empty folder, so that the built plain is not found.
  const std::string dir = fresh_dir();
  Result r = run(bin("xvirryl"), {"&nothere", "x"}, dir, {{"RYLFORMATS", dir}});
  EXPECT_TRUE(has(r.out, "Sorry, I can't find the format `nothere.xfmt'; will try `plain.xfmt'.\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "I can't find the format file `plain.xfmt'!\n"));
  EXPECT_EQ(r.status, 1);
}

TEST(FrameRun, FirstLineNamesFormatAndTranslationFile) {
  std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", "%&foo -translate-file=cp\nrest\n\\stop\n");
  write_file(dir + "/cp.xlt", "% identity\n");
  write_file(dir + "/mine.xlt", "% identity\n");
  // Translation files are host files, searched along QUELM.
  const std::map<std::string, std::string> quelm = {{"QUELM", dir}};
  // No foo.xfmt: the initialising run goes on, with the translation file shown.
  Result r = run(bin("xiniryl"), {"doc"}, dir, quelm);
  EXPECT_TRUE(has(r.out, "(" + dir + "/cp.xlt)\n")) << r.out;
  EXPECT_EQ(r.status, 0);
  // An option that chose the translation file wins.
  r = run(bin("xiniryl"), {"-translate-file=mine", "doc"}, dir, quelm);
  EXPECT_TRUE(has(r.out, "(" + dir + "/mine.xlt)\n")) << r.out;
  // Switched off by the configuration, the line is not looked at.
  r = run(bin("xiniryl"), {"doc"}, dir, {{"parse_first_line", "f"}});
  EXPECT_FALSE(has(r.out, "(cp)")) << r.out;
  // With foo.xfmt present the format is loaded (and, being no format, refused).
  write_file(dir + "/foo.xfmt", "not a format");
  r = run(bin("xiniryl"), {"doc"}, dir);
  EXPECT_EQ(r.status, 1) << r.out;
  // A first word beginning with "&" or "\" is never scanned.
  write_file(dir + "/&doc.ryl", "%&foo -translate-file=cp\n");
  r = run(bin("xiniryl"), {"\\relax"}, dir);
  EXPECT_FALSE(has(r.out, "(cp)")) << r.out;
}

// A translation file named by the document's first line is a file the document reads: the
// reading policy vets it (absolute, through "~", or climbing out of a folder), while the
// same name given as an option is the author's own choice. A line the reader refuses is
// quoted only in its first ten bytes.
TEST(FrameRun, TheFirstLinesTranslationFileFollowsTheReadingPolicy) {
  const std::string dir = fresh_dir();
  ASSERT_EQ(mkdir((dir + "/home").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  const std::string creds = "user=alice password=hunter2\n65 97\n";
  write_file(dir + "/creds.txt", creds);
  write_file(dir + "/home/creds.txt", creds);
  const std::string quoted = ":1: Expected numeric constant, not `user=alice...'.\n";
  const std::string refusal = "warning: Not reading the translation file `";
  for (const std::string& name : {dir + "/creds.txt", std::string("~/creds.txt"),
                                  std::string("sub/../creds.txt")}) {
    SCOPED_TRACE(name);
    write_file(dir + "/doc.ryl", "%&none -translate-file=" + name + "\n\\stop\n");
    const std::map<std::string, std::string> env = {
        {"HOME", dir + "/home"}, {"QUELM", dir}, {"openin_any", "p"}};
    Result r = run(bin("xiniryl"), {"doc"}, dir, env);
    EXPECT_EQ(r.err, refusal + name + "' named on the first line: openin_any forbids it\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // Named by the author instead, the file is read, and its bad line quoted briefly.
    r = run(bin("xiniryl"), {"-translate-file=" + name, "doc"}, dir, env);
    EXPECT_TRUE(has(r.err, quoted)) << r.err;
    EXPECT_FALSE(has(r.err, "hunter2")) << r.err;
    EXPECT_FALSE(has(r.err, refusal)) << r.err;
  }
}

TEST(FrameRun, ExtendedModeFromAStarOnTheFirstLine) {
  Result r = run(bin("xiniryl"), {"*x"}, doc_dir());
  EXPECT_TRUE(has(r.out, "\nentering extended mode\n")) << r.out;
  EXPECT_EQ(r.status, 0);
  std::string dir = fresh_dir();
  write_file(dir + "/x*.ryl", "\\stop\n");
  r = run(bin("xiniryl"), {"x*"}, dir);
  EXPECT_FALSE(has(r.out, "entering extended mode")) << r.out;
}

TEST(FrameRun, InconsistentSizesReportTheLastFailingCase) {
  struct Case {
    std::map<std::string, std::string> env;
    int expected;
  } cases[] = {
      {{{"error_line", "40"}, {"half_error_line", "50"}}, 1},
      {{{"half_error_line", "29"}}, 1},
      {{{"max_print_line", "59"}}, 2},
      {{{"dvi_buf_size", "1001"}}, 3},
      {{{"error_line", "40"}, {"dvi_buf_size", "1001"}}, 3},
  };
  for (auto& c : cases) {
    std::string dir = fresh_dir();
    Result r = run(bin("xiniryl"), {"x"}, dir, c.env);
    EXPECT_EQ(r.out, ouch + std::to_string(c.expected) + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(any_file_ending(dir, ".log"));
  }
}

TEST(FrameRun, BadSizeValuesWarnAndKeepTheDefault) {
  struct Case {
    const char* variable;
    const char* value;
    std::string warning;
  } cases[] = {
      {"main_memory", "0", "xiniryl: Bad value (0) in rylzo.cnf for main_memory, keeping 250000.\n"},
      {"main_memory", "-5", "xiniryl: Bad value (-5) in rylzo.cnf for main_memory, keeping 250000.\n"},
      {"extra_mem_top", "0", ""},
      {"hash_extra", "-3", "xiniryl: Bad value (-3) in rylzo.cnf for hash_extra, keeping 0.\n"},
  };
  for (auto& c : cases) {
    Result r = run(bin("xiniryl"), {"x"}, doc_dir(), {{c.variable, c.value}});
    EXPECT_EQ(r.err, c.warning) << c.variable;
    EXPECT_EQ(r.status, 0);
  }
}

TEST(FrameRun, CommandLineLongerThanTheBufferIsRefused) {
  Result r = run(bin("xiniryl"), {std::string(600, 'a')}, fresh_dir(), {{"buf_size", "100"}});
  // buf_size 100 is raised to 500, still too small for 600 bytes.
  EXPECT_EQ(r.err, "! Unable to read an entire line---bufsize=500.\nPlease increase buf_size in rylzo.cnf.\n");
  EXPECT_EQ(r.status, 1);
}

// A document line too long for the buffer: the reason reaches the transcript too, where a
// batch run's author reads it, and the run still ends through its closing lines.
TEST(FrameRun, DocumentLineLongerThanTheBufferIsExplainedInTheTranscript) {
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", "\\relax\n" + std::string(700, 'a') + "\n\\stop\n");
  Result r = run(bin("xiniryl"), {"-interaction=batchmode", "doc"}, dir, {{"buf_size", "500"}});
  const std::string reason =
      "! Unable to read an entire line---bufsize=500.\nPlease increase buf_size in rylzo.cnf.\n";
  EXPECT_EQ(r.err, reason);
  EXPECT_EQ(r.status, 1);
  const std::string log = transcript(dir);
  EXPECT_TRUE(has(log, "\n" + reason)) << log;
  EXPECT_TRUE(has(log, "No pages of output.")) << log;
}

TEST(FrameRun, PoolFileProblems) {
  std::string good = real_pool();
  ASSERT_GT(good.size(), 11u);
  std::string sum_line = good.substr(good.rfind('*'));
  std::string sum = sum_line.substr(1, 9);
  std::string other_sum = std::to_string((std::stol(sum) + 1) % 1000000000);
  other_sum = std::string(9 - other_sum.size(), '0') + other_sum;
  std::string long_lines;
  for (int i = 0; i < 1300; ++i) long_lines += "99" + std::string(99, 'p') + "\n";
  struct Case {
    const char* name;
    const char* file;  // nullptr: no pool file at all
    std::string text;
    std::string message;
  } cases[] = {
      {"missing", nullptr, "", "! I can't read ryl.pool; bad path?\n"},
      {"no check sum", "xryl.pool", "05hello\n02ab\n", "! ryl.pool has no check sum.\n"},
      {"short check sum", "xryl.pool", "05hello\n*12345678x\n",
       "! ryl.pool check sum doesn't have nine digits.\n"},
      {"no two digits", "xryl.pool", "05hello\nx5hello\n*" + sum + "\n",
       "! ryl.pool line doesn't begin with two digits.\n"},
      {"pool too small", "xryl.pool", long_lines + "*" + sum + "\n", "! You have to increase POOLSIZE.\n"},
      {"other table", "xryl.pool", good.substr(0, good.rfind('*')) + "*" + other_sum + "\n",
       "! ryl.pool doesn't match; gendle me again (or fix the path).\n"},
  };
  for (auto& c : cases) {
    std::string dir = fresh_dir();
    std::string pooldir = fresh_dir();
    if (c.file) write_file(pooldir + "/" + c.file, c.text);
    Result r = run(bin("xiniryl"), {"x"}, dir, {{"RYLPOOL", pooldir}});
    EXPECT_EQ(r.out, c.message) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_FALSE(any_file_ending(dir, ".log")) << c.name;
  }
  // A good pool file found through the variable; an empty element means the runtime tree.
  std::string pooldir = fresh_dir();
  write_file(pooldir + "/xryl.pool", good);
  for (std::string var : {pooldir, fresh_dir() + ";", std::string(";")}) {
    Result r = run(bin("xiniryl"), {"x"}, doc_dir(), {{"RYLPOOL", var}});
    EXPECT_EQ(r.status, 0) << var << r.out;
    EXPECT_TRUE(has(r.out, ini_mark)) << var;
  }
}

TEST(FrameRun, EndOfFileOnTheTerminalBeforeAFirstLine) {
  Result r = run(bin("xiniryl"), {}, fresh_dir(), {}, "\n   \n");
  EXPECT_TRUE(has(r.out, "**Please type the name of your input file.\n**Please type the name of your input file.\n**\n! End of file on the terminal... why?\n")) << r.out;
  EXPECT_EQ(r.status, 1);
  std::string dir = fresh_dir();
  write_file(dir + "/hello.ryl", "\\stop\n");
  r = run(bin("xiniryl"), {}, dir, {}, "hello\n");
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(FrameRun, VersionPrintsNamesAndExits) {
  Result r = run(bin("xryl"), {"-version"}, fresh_dir());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Xryl", 0), 0u) << r.out;
  EXPECT_TRUE(has(r.out, "\nSeekwell ")) << r.out;
}

// The usage report reads each figure from its owner: memory in use, the names made, the
// fonts loaded and the deepest stacks. The font words follow from the metric file's header
// (seven words of the null font, then lf - 6 - lh words, and at least seven parameters),
// the names from one more long name defined; the memory figure starts at the initial layout
// (1020 words below, 13 above, plus 2) and the macro's four words come on top.
TEST(FrameRun, StatisticsReportTheRunsOwnFigures) {
  auto report = [](const std::string& extra) {
    std::string dir = fresh_dir();
    write_file(dir + "/st.ryl",
               "\\categorycode`\\{=1 \\categorycode`\\}=2 \\tracestatistics=1\n"
               "\\def\\someverylongname{xyz}\\font\\body=xrtext\n" + extra +
                   "\\begingroup\\begingroup\\endgroup\\endgroup\\stop\n");
    Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "st"}, dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return transcript(dir, "st");
  };
  const std::string log = report("");
  const std::string memory = line_containing(log, " words of memory out of ");
  const std::string names = line_containing(log, " multiletter control sequences out of ");
  const std::string fonts = line_containing(log, " words of font info for ");
  const std::string stacks = line_containing(log, " stack positions out of ");
  ASSERT_FALSE(memory.empty() || names.empty() || fonts.empty() || stacks.empty()) << log;
  EXPECT_GE(std::stoi(memory), 1020 + 13 + 2 + 4) << memory;

  const std::string gly = read_file(std::string(XRYL_SHARE_DIR) + "/fonts/xrtext.gly");
  ASSERT_GE(gly.size(), 24u);
  auto count = [&](int k) { return (uint8_t(gly[2 * k]) << 8) | uint8_t(gly[2 * k + 1]); };
  const int lf = count(0), lh = count(1), np = count(11);
  const int words = 7 + lf - 6 - lh + (np < 7 ? 7 - np : 0);
  EXPECT_EQ(fonts, " " + std::to_string(words) + " words of font info for 1 font, out of " +
                       fonts.substr(fonts.find(", out of ") + 9))
      << fonts;

  const std::string more = line_containing(report("\\def\\anotherlongname{}\\def\\q{}\n"),
                                           " multiletter control sequences out of ");
  ASSERT_FALSE(more.empty());
  EXPECT_EQ(std::stoi(more), std::stoi(names) + 1) << names << "\n" << more;
  EXPECT_EQ(stacks.rfind(" 0i", 0), std::string::npos) << stacks;  // the file is one level
  EXPECT_FALSE(has(stacks, ",6s stack")) << stacks;  // the nested groups used the save stack
}
