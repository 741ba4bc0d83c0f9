// End-to-end cases of the extension commands: write streams at once and at ship-out,
// specials read back from the page file, language nodes in the lists, the shell-escape
// stream off, on and restricted, and write-stream names refused by the openness policy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <string>
#include "runcase.h"

using namespace runcase;

namespace {

const std::string prelude =
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6 \\categorycode`\\^=7\n";

// Nothing of the caller's environment may turn the shell escape or the policies on.
std::map<std::string, std::string> plain_env(std::map<std::string, std::string> extra = {}) {
  std::map<std::string, std::string> env = {{"shell_escape", ""},
                                            {"shell_escape_commands", ""},
                                            {"openout_any", ""},
                                            {"RYLZOOUTPUT", ""}};
  for (auto& [k, v] : extra) env[k] = v;
  return env;
}

Result runbody(const std::string& body, const std::string& dir,
               std::vector<std::string> options = {},
               std::map<std::string, std::string> env = {}, const std::string& input = "",
               const std::string& mode = "-interaction=nonstopmode") {
  write_file(dir + "/doc.ryl", prelude + body + "\\stop\n");
  options.insert(options.begin(), mode);
  options.push_back("doc");
  return run(bin("xiniryl"), options, dir, plain_env(env), input);
}

TEST(ExtRun, WritesReachTheirStreamsAtOnceAndAtShipOut) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\def\\x{early}\n"
      "\\immediate\\write16{to both \\x}\n"
      "\\immediate\\write-5{log only A}\n"
      "\\immediate\\write17{as sixteen}\n"
      "\\immediate\\write99{as sixteen too}\n"
      "\\immediate\\openwrite3=out\n"
      "\\immediate\\write3{line one \\x}\n"
      "\\setbox1\\hbox{\\write3{at ship-out \\x}\\closewrite3}\n"
      "\\def\\x{late}\n"
      "\\shipout\\box1\n"
      "\\immediate\\write3{after closing}\n"
      "\\immediate\\openwrite4 notes.txt \\immediate\\write4{n}\\immediate\\closewrite4\n"
      "\\immediate\\openwrite5 a \\immediate\\write5{first}\n"
      "\\immediate\\openwrite5 b \\immediate\\write5{second}\n"
      "\\tracetoterminal=1 \\immediate\\openwrite6 shown\n",
      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  // The deferred text is expanded when its box is shipped, with the definitions then in force.
  EXPECT_EQ(read_file(dir + "/out.ryl"), "line one early\nat ship-out late\n");
  EXPECT_EQ(read_file(dir + "/notes.txt"), "n\n");
  // Opening an open stream again closes its old file first, with nothing lost.
  EXPECT_EQ(read_file(dir + "/a.ryl"), "first\n");
  EXPECT_EQ(read_file(dir + "/b.ryl"), "second\n");  // stream 5 is closed by the end of the run
  for (const char* line : {"to both early", "as sixteen", "as sixteen too", "after closing"})
    EXPECT_TRUE(has(r.out, std::string("\n") + line + "\n")) << line << "\n" << r.out;
  EXPECT_FALSE(has(r.out, "log only")) << r.out;
  // Openings are reported on the terminal too only while tracing goes there.
  EXPECT_FALSE(has(r.out, "Write stream 3")) << r.out;
  EXPECT_TRUE(has(r.out, "\nWrite stream 6 writes to \"shown.ryl\".\n")) << r.out;
  const std::string log = transcript(dir);
  for (const char* line : {"to both early", "log only A", "as sixteen", "after closing",
                           "Write stream 3 writes to \"out.ryl\".",
                           "Write stream 4 writes to \"notes.txt\"."})
    EXPECT_TRUE(has(log, std::string("\n") + line + "\n")) << line << "\n" << log;
}

TEST(ExtRun, SpecialsInThePageFile) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\def\\a{abcdefghij}\\def\\b{\\a\\a\\a\\a\\a}\\def\\c{\\b\\b\\b\\b\\b}\n"  // 250 letters
      "\\def\\x{one}\\setbox1\\hbox{\\kern 5pt\\special{\\x}\\immediate\\special{imm}}\n"
      "\\def\\x{two}\\shipout\\box1\n"
      "\\shipout\\hbox{\\special{\\c vwxyz}\\special{\\c uvwxyz}}\n",
      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  Result d = run(bin("xryl-pagedump"), {dir + "/doc.dvi"}, dir);
  EXPECT_EQ(d.status, 0) << d.err;
  // A special's text is expanded when the command is read; the file is brought to the
  // current position first; the immediate prefix leaves a special where it is.
  EXPECT_TRUE(has(d.out, "right/3 327680")) << d.out;
  EXPECT_TRUE(has(d.out, "special/1 \"one\"  h=327680 v=0")) << d.out;
  EXPECT_TRUE(has(d.out, "special/1 \"imm\"  h=327680 v=0")) << d.out;
  std::string c(250, ' ');
  for (int k = 0; k < 250; ++k) c[k] = static_cast<char>('a' + k % 10);
  EXPECT_TRUE(has(d.out, "special/1 \"" + c + "vwxyz\"")) << d.out;   // 255 bytes
  EXPECT_TRUE(has(d.out, "special/4 \"" + c + "uvwxyz\"")) << d.out;  // 256 bytes
}

TEST(ExtRun, LeadersRepeatSpecialsButNotWrites) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\shipout\\hbox to 30pt{\\leaders\\hbox to 10pt{\\write16{in leaders}\\special{lead}\\hfil}"
      "\\hfil\\write16{outside}}\n",
      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "outside")) << r.out;
  EXPECT_FALSE(has(r.out, "in leaders")) << r.out;
  Result d = run(bin("xryl-pagedump"), {dir + "/doc.dvi"}, dir);
  EXPECT_EQ(occurrences(d.out, "special/1 \"lead\""), 3) << d.out;
}

TEST(ExtRun, WriteTextsAreExpandedOutsideEveryList) {
  // Deferred and immediate: the space factor is not available while a text is expanded.
  for (const char* body : {"\\shipout\\hbox{\\write16{[\\the\\spacefactor]}}\n",
                           "\\noindent\\immediate\\write16{[\\the\\spacefactor]}\\endpar\n"}) {
    const std::string dir = fresh_dir();
    Result r = runbody(body, dir);
    EXPECT_EQ(r.status, 1) << body << r.out;
    EXPECT_TRUE(has(r.out, "! Not allowed in this mode: \\spacefactor")) << body << r.out;
    EXPECT_TRUE(has(r.out, "[0]")) << body << r.out;
  }
}

TEST(ExtRun, UnbalancedWriteTextIsCutAtItsEnd) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\immediate\\write16{a\\iffalse{\\fi}b}\n"
      "\\immediate\\write16{after}\n",
      dir);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "\na\n")) << r.out;
  EXPECT_TRUE(has(r.out, "! Unbalanced braces in the text of a write")) << r.out;
  EXPECT_FALSE(has(r.out, "\nb")) << r.out;  // the rest was skipped, not typeset or written
  EXPECT_TRUE(has(r.out, "\nafter\n")) << r.out;
}

TEST(ExtRun, LanguageNodes) {
  const std::string dir = fresh_dir();
  Result r = runbody(
      "\\boxdisplaybreadth=100 \\boxdisplaydepth=10 \\tracetoterminal=1\n"
      "\\minlefthyphenfragment=0 \\minrighthyphenfragment=99\n"
      "\\setbox1\\hbox{\\setlanguage 300 \\setlanguage 255 \\immediate\\setlanguage 7}\n"
      "\\showbox1\n"
      "\\minlefthyphenfragment=2 \\minrighthyphenfragment=3\n"
      "\\font\\rm=xrtext \\rm\n"
      "\\noindent\\currentlanguage=9 a\\currentlanguage=400 a\\currentlanguage=0 a\\showlists\n"
      "\\endpar \\setlanguage 5\n",
      dir);
  EXPECT_EQ(r.status, 1) << r.out;
  const std::string log = transcript(dir);
  // Languages outside 1 .. 255 become 0 and the minima are clamped to 1 .. 63.
  EXPECT_TRUE(has(log, "\\setlanguage0 (hyphenmin 1,63)\n")) << log;
  EXPECT_TRUE(has(log, "\\setlanguage255 (hyphenmin 1,63)\n")) << log;
  EXPECT_TRUE(has(log, "\\setlanguage7 (hyphenmin 1,63)\n")) << log;
  // A change of the current language is recorded at the next character, once per change.
  const std::string lists = log.substr(log.find("### horizontal mode"));
  EXPECT_TRUE(has(lists, "\\setlanguage9 (hyphenmin 2,3)\n")) << lists;
  EXPECT_TRUE(has(lists, "\\setlanguage0 (hyphenmin 2,3)\n")) << lists;
  EXPECT_EQ(occurrences(lists.substr(0, lists.find("### vertical mode")), "\\setlanguage"), 2) << lists;
  EXPECT_TRUE(has(r.out, "\\setlanguage is not allowed in vertical mode")) << r.out;
}

TEST(ExtRun, ShellEscapeStream) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::map<std::string, std::string> env;
    std::string body;
    std::string made, notmade;  // a file the command makes, or must not make
    std::string report;         // the transcript line
  } cases[] = {
      {"off", {}, {}, "\\immediate\\write18{touch made}\n", "", "made",
       "Shell command \"\" was not run: shell escape is off."},
      {"on", {"-shell-escape"}, {}, "\\immediate\\write18{touch made}\n", "made", "",
       "Shell command \"touch made\" was run."},
      {"on from the configuration", {}, {{"shell_escape", "t"}},
       "\\shipout\\hbox{\\write18{touch late}}\n", "late", "", "Shell command \"touch late\" was run."},
      {"command that cannot run", {"-shell-escape"}, {}, "\\immediate\\write18{no-such-command-xq}\n",
       "", "", "Shell command \"no-such-command-xq\" could not be run (status 127)."},
      {"zero byte", {"-shell-escape"}, {},
       "\\categorycode0=12 \\newlinecharacter=-1 \\immediate\\write18{touch a^^@b}\n", "", "a",
       "Shell command \"touch a^^@b\" was not run: it holds a zero byte."},
      {"restricted, listed", {}, {{"shell_escape", "p"}, {"shell_escape_commands", "echo, touch"}},
       "\\immediate\\write18{touch made}\n", "made", "", "Shell command \"touch made\" was run."},
      {"restricted, not listed", {}, {{"shell_escape", "p"}, {"shell_escape_commands", "echo"}},
       "\\immediate\\write18{touch made}\n", "", "made",
       "Shell command \"touch made\" was not run: it is not one of the allowed commands."},
      {"restricted, no shell in between", {},
       {{"shell_escape", "p"}, {"shell_escape_commands", "echo"}},
       "\\immediate\\write18{echo x > redirected; touch made}\n", "", "redirected",
       "Shell command \"echo x > redirected; touch made\" was run."},
      {"restricted, listed but missing", {},
       {{"shell_escape", "p"}, {"shell_escape_commands", "no-such-command-xq"}},
       "\\immediate\\write18{no-such-command-xq}\n", "", "",
       "Shell command \"no-such-command-xq\" could not be run (status 127)."},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runbody(c.body, dir, c.options, c.env);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    const std::string log = transcript(dir);
    EXPECT_TRUE(has(log, "\n" + c.report + "\n")) << c.name << "\n" << log;
    if (!c.made.empty()) {
      EXPECT_TRUE(file_exists(dir + "/" + c.made)) << c.name;
    }
    if (!c.notmade.empty()) {
      EXPECT_FALSE(file_exists(dir + "/" + c.notmade)) << c.name;
    }
  }
  // Off, the text is written like one to an unopened stream.
  const std::string dir = fresh_dir();
  Result r = runbody("\\immediate\\write18{touch made}\n", dir);
  EXPECT_TRUE(has(r.out, "\ntouch made\n")) << r.out;
}

TEST(ExtRun, WriteFileNamesRefusedByTheOpennessPolicy) {
  struct Case {
    const char* name;
    std::string file;                         // the name given to the open command
    std::map<std::string, std::string> env;
    bool allowed;
    std::string made;                         // where the file then is, below the run folder
  } cases[] = {
      {"parent folder", "../up", {}, false, ""},
      {"parent inside the name", "sub/../in", {}, false, ""},
      {"two periods inside a component", "x..y", {}, true, "x..y"},  // its extension is ".y"
      {"absolute outside the output folder", "@/abs", {}, false, ""},
      {"absolute inside the output folder", "@/out/abs", {{"RYLZOOUTPUT", "@/out"}}, true,
       "out/abs.ryl"},
      {"absolute with a parent inside the output folder", "@/out/../abs",
       {{"RYLZOOUTPUT", "@/out"}}, false, ""},
      {"every name allowed", "sub/../in", {{"openout_any", "a"}}, true, "in.ryl"},
  };
  for (Case& c : cases) {
    const std::string dir = fresh_dir();
    mkdir((dir + "/sub").c_str(), 0755);
    mkdir((dir + "/out").c_str(), 0755);
    auto fill = [&](std::string s) {
      for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir);
      return s;
    };
    for (auto& [k, v] : c.env) v = fill(v);
    const std::string file = fill(c.file);
    Result r = runbody("\\immediate\\openwrite1 " + file + " \\immediate\\write1{text}\n", dir, {}, c.env);
    if (c.allowed) {
      EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
      EXPECT_EQ(read_file(dir + "/" + c.made), "text\n") << c.name;
    } else {
      EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
      EXPECT_TRUE(has(r.out, "! Cannot write the file \"" + file + ".ryl\"")) << c.name << "\n" << r.out;
      EXPECT_TRUE(has(r.out, "! Emergency stop.")) << c.name << "\n" << r.out;
      EXPECT_FALSE(has(r.out, "\ntext\n")) << c.name;
    }
  }
  // Where someone can answer, another name is asked for.
  const std::string dir = fresh_dir();
  Result r = runbody("\\immediate\\openwrite1 ../up \\immediate\\write1{text}\n", dir, {}, {},
                     "good\n", "-interaction=scrollmode");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "Please type another output file name")) << r.out;
  EXPECT_EQ(read_file(dir + "/good.ryl"), "text\n");
}

// A write stream over a file the run itself holds would destroy it in use: the document,
// a file being read by the input command or a read stream, the transcript, the page file
// (made already, or still to be made by the first page). Each is refused with an error
// naming the file, the file stays as it was, and the stream stays closed, so the text
// written to it shows on the terminal instead. Whatever the name: a link or "./" too.
TEST(ExtRun, AWriteStreamMayNotOpenTheRunsOwnFiles) {
  struct Case {
    const char* name;
    std::string body;    // opens stream 1 on the file and writes "lost" to it
    std::string shown;   // the file's name as the error gives it
    std::string file;    // the file, below the run folder, that must not change
  } cases[] = {
      {"the document", "\\immediate\\openwrite1=\\jobname", "doc.ryl", "doc.ryl"},
      {"the document through a link", "\\immediate\\openwrite1=link", "link.ryl", "doc.ryl"},
      {"a file being read", "\\input inner ", "./inner.ryl", "inner.ryl"},
      {"a read stream's file", "\\openread3=data \\immediate\\openwrite1=data", "data.ryl",
       "data.ryl"},
      {"the transcript", "\\immediate\\openwrite1=\\jobname.log", "doc.log", ""},
      {"the page file to come", "\\immediate\\openwrite1=\\jobname.dvi", "doc.dvi", ""},
      {"the page file made", "\\shipout\\hbox{}\\immediate\\openwrite1=./\\jobname.dvi",
       "./doc.dvi", ""},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    write_file(dir + "/inner.ryl", "\\immediate\\openwrite1=./inner \\immediate\\write1{lost}\n");
    write_file(dir + "/data.ryl", "data\n");
    ASSERT_EQ(symlink("doc.ryl", (dir + "/link.ryl").c_str()), 0);
    const std::string body = c.body + " \\immediate\\write1{lost}\n";
    const bool inner = c.body.rfind("\\input", 0) == 0;
    Result r = runbody(inner ? c.body + "\n" : body, dir);
    const std::string kept = c.file.empty() ? "" : read_file(dir + "/" + c.file);
    if (c.file == "doc.ryl") {
      EXPECT_EQ(kept, prelude + body + "\\stop\n") << c.name;
    } else if (!c.file.empty()) {
      EXPECT_EQ(kept, c.file == "data.ryl" ? "data\n" : "\\immediate\\openwrite1=./inner \\immediate\\write1{lost}\n")
          << c.name;
    }
    std::string out = r.out;
    std::erase(out, '\n');  // the message may be wrapped at the margin
    EXPECT_TRUE(has(out, "! A write stream may not open " + c.shown +
                             ": this run itself reads or writes that file."))
        << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "\nlost\n")) << c.name << "\n" << r.out;  // the stream is closed
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_FALSE(has(transcript(dir), "Write stream 1 writes to")) << c.name;  // never opened
  }
}

TEST(ExtRun, AWriteFileThatCannotBeWrittenIsAnError) {
  // A full disk: the run goes on, but the lost text is reported and the run has failed.
  const std::string dir = fresh_dir();
  ASSERT_EQ(symlink("/dev/full", (dir + "/full.txt").c_str()), 0);
  Result r = runbody(
      "\\immediate\\openwrite1 full.txt \\immediate\\write1{text}\\immediate\\closewrite1\n"
      "\\immediate\\write16{after}\n",
      dir);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "\nafter\n")) << r.out;
  EXPECT_TRUE(has(r.err, "writefile: No space left on device")) << r.err;
}

TEST(ExtRun, ShellReportBeforeTheTranscriptIsOpenGoesToTheTerminal) {
  // Read from the command line, nothing has opened the transcript yet.
  const std::string dir = fresh_dir();
  Result r = run(bin("xiniryl"),
                 {"-interaction=nonstopmode",
                  "\\categorycode`\\{=1 \\categorycode`\\}=2 \\immediate\\write18{touch made}\\stop"},
                 dir, plain_env());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "\nShell command \"\" was not run: shell escape is off.\n")) << r.out;
  EXPECT_FALSE(file_exists(dir + "/made"));
}

}  // namespace
