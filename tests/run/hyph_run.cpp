// End-to-end cases of hyphenation: documents that load patterns and exceptions of our own
// and set narrow paragraphs in the fixture font xrtext, read back from the page file (the
// characters of each line) and from box displays in the transcript (the discretionaries
// left in the lines), and the errors and capacity limits of both commands.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "runcase.h"

using namespace runcase;

namespace {

// Letters of xrtext used below, in points: a 4.5, b 5, c 5.5, d 6, e 6.5, f 4.5, g 5,
// h 5.5, x 6, the hyphen 3.3, the space 3.33. "x abcd-" is 33.6pt and "x abcdefgh" 51.8pt,
// so on 40pt lines "x abcdefgh" can only break inside the word. Lines are ragged right,
// so every line that fits is as good as any other, and the line penalty asks for as few
// lines as can be.
const std::string prelude =
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6\n"
    "\\defaulthyphencharacter=`-\n"
    "\\font\\body=xrtext \\body\n"
    "\\linewidth=40pt \\pageheight=200pt \\lineendglue=0pt plus 1fil \\perlinepenalty=100\n"
    "\\boxdisplaydepth=10 \\boxdisplaybreadth=100\n";

Result runbody(const std::string& body, const std::string& dir,
               const std::map<std::string, std::string>& env = {}) {
  write_file(dir + "/doc.ryl", prelude + body + "\\stop\n");
  return run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir, env);
}

// The characters of each line of the first page, a space for each movement right.
std::vector<std::string> pagelines(const std::string& dir) {
  Result d = run(bin("xryl-pagedump"), {dir + "/doc.dvi"}, dir);
  std::vector<std::string> lines;
  std::istringstream in(d.out);
  std::string row, cur;
  int depth = 0;
  while (std::getline(in, row)) {
    if (has(row, ": push")) {
      if (++depth == 1) cur.clear();
    } else if (has(row, ": pop")) {
      if (--depth == 0) lines.push_back(cur);
    } else if (depth > 0 && has(row, ": set-char ")) {
      const size_t q = row.find('\'');
      if (q != std::string::npos) cur.push_back(row[q + 1]);
    } else if (depth > 0 && has(row, ": right")) {
      cur.push_back(' ');
    }
  }
  return lines;
}

// The lines of box 1 as shown in the transcript: the letters of each line, "=" for each
// discretionary left in it, lines separated by "/".
std::string shownlines(const std::string& log) {
  std::istringstream in(log);
  std::string row, out;
  bool inbox = false;
  while (std::getline(in, row)) {
    if (has(row, "> \\box1=")) {
      inbox = true;
      std::getline(in, row);  // the enclosing vbox
      continue;
    }
    if (!inbox) continue;
    if (row.empty() || row[0] != '.') break;
    if (row.rfind(".\\hbox", 0) == 0) {
      if (!out.empty()) out += "/";
    } else if (row.rfind("..\\body ", 0) == 0 && row.size() == 9) {
      out.push_back(row[8]);
    } else if (row.rfind("..\\discretionary", 0) == 0) {
      out.push_back('=');
    } else if (row.rfind("..\\glue ", 0) == 0) {
      out.push_back(' ');
    }
  }
  return out;
}

TEST(HyphRun, ANarrowParagraphBreaksInsideAWord) {
  struct Case {
    const char* name;
    std::string setup;
    std::vector<std::string> lines;
  } cases[] = {
      {"at a pattern's hyphen", "\\patterns{d1e}", {"x abcd-", "efgh"}},
      {"at an exception's hyphen, not the pattern's", "\\patterns{d1e}\\hyphenation{ab-cdefgh}",
       {"x ab-", "cdefgh"}},
      {"in the paragraph's language", "\\patterns{d1e}\\currentlanguage=3 \\patterns{c1d}",
       {"x abc-", "defgh"}},
      {"with another hyphen character", "\\patterns{d1e}\\hyphencharacter\\body=`.",
       {"x abcd.", "efgh"}},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runbody(c.setup + "\n\\setbox1\\vbox{x abcdefgh\\endpar}\\shipout\\box1\n", dir);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(pagelines(dir), c.lines) << c.name;
  }
}

TEST(HyphRun, DiscretionariesLeftInTheLines) {
  struct Case {
    const char* name;
    std::string setup, text, shown;
  } cases[] = {
      {"every allowed place", "\\patterns{1na}", "x banana", "x ba=na=na"},
      {"left minimum", "\\patterns{1na}\\minlefthyphenfragment=3", "x banana", "x bana=na"},
      {"right minimum", "\\patterns{1na}\\minrighthyphenfragment=3", "x banana", "x ba=nana"},
      {"minima too large together", "\\patterns{1na}\\minlefthyphenfragment=40 "
                                     "\\minrighthyphenfragment=30", "x banana", "x banana"},
      {"a capital first letter", "\\patterns{1na}", "x Banana", "x Banana"},
      {"capitals allowed", "\\patterns{1na}\\hyphenatecapitalised=1", "x Banana", "x Ba=na=na"},
      {"the language changed inside the paragraph",
       "\\patterns{1na}\\currentlanguage=2 \\patterns{n1a}\\currentlanguage=0",
       "x banana \\currentlanguage=2 banana", "x ba=na=na ban=an=a"},
      {"a language with no patterns", "\\patterns{1na}\\currentlanguage=5", "x banana",
       "x banana"},
      {"a word followed by a rule", "\\patterns{1na}", "x banana\\vrule width 1pt", "x banana"},
      {"no hyphen character in the font", "\\patterns{1na}\\hyphencharacter\\body=-1",
       "x banana", "x banana"},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    // A wide line, so that the paragraph is one line and keeps every discretionary; the
    // first pass is skipped so that the words are looked at.
    Result r = runbody(c.setup + "\n\\linewidth=200pt \\firstpasstolerance=-1 "
                                 "\\setbox1\\vbox{" + c.text + "\\endpar}\\showbox1\n",
                       dir);
    const std::string log = transcript(dir);
    EXPECT_EQ(shownlines(log), c.shown) << c.name << "\n" << log;
  }
}

TEST(HyphRun, PatternAndExceptionErrors) {
  struct Case {
    const char* name;
    std::string body, message;
  } cases[] = {
      {"bad item in patterns", "\\patterns{a\\relax b}", "! Bad item in \\patterns"},
      {"two digits in a row", "\\patterns{a12b}", "! Not a letter in a pattern"},
      {"a character without a lowercase code", "\\patterns{a*b}", "! Not a letter in a pattern"},
      {"a pattern given twice", "\\patterns{a1b a2b}", "! The same pattern twice"},
      {"patterns after the first hyphenating pass",
       "\\firstpasstolerance=-1 \\setbox1\\vbox{x banana\\endpar}\\patterns{1na}",
       "! No more \\patterns once the trie is packed"},
      {"a non-letter in an exception", "\\hyphenation{ba1na-na}",
       "! Not a letter in a hyphenation exception"},
      {"an improper item in the exceptions", "\\hyphenation{ba\\relax na-na}",
       "! Improper \\hyphenation item"},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = runbody(c.body + "\n", dir);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "Transcript written on doc.log.")) << c.name << "\n" << r.out;
  }
}

TEST(HyphRun, AfterAFormatOnlyExceptionsCanBeAdded) {
  const std::string dir = fresh_dir();
  write_file(dir + "/fmt.ryl", "\\categorycode`\\{=1 \\categorycode`\\}=2 \\dumpformat\n");
  Result f = run(bin("xiniryl"), {"-interaction=nonstopmode", "fmt"}, dir);
  ASSERT_EQ(f.status, 0) << f.out;
  write_file(dir + "/doc.ryl", prelude.substr(prelude.find('\n') + 1) +
                                   "\\patterns{1na}\\hyphenation{ba-na-na}\n"
                                   "\\linewidth=200pt \\firstpasstolerance=-1 "
                                   "\\setbox1\\vbox{x banana\\endpar}\\showbox1 \\stop\n");
  // The production variant refuses patterns; the initialising one, once a format has
  // brought a packed trie, finds it too late for them.
  struct Case {
    const char *program, *message;
  } cases[] = {{"xvirryl", "! Patterns can be loaded only by the initialising variant"},
               {"xiniryl", "! No more \\patterns once the trie is packed"}};
  for (const Case& c : cases) {
    Result r = run(bin(c.program), {"-interaction=nonstopmode", "&fmt", "doc"}, dir);
    EXPECT_EQ(r.status, 1) << c.program << "\n" << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << c.program << "\n" << r.out;
    EXPECT_EQ(shownlines(transcript(dir)), "x ba=na=na") << c.program;
  }
}

// Two-letter words "aa", "ab", ... in order.
std::string words(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) {
    s += static_cast<char>('a' + k / 26);
    s += static_cast<char>('a' + k % 26);
    s += ' ';
  }
  return s;
}

TEST(HyphRun, TheExceptionDictionaryHoldsExactlyItsSize) {
  const std::map<std::string, std::string> env = {{"hyph_size", "610"}};
  {
    const std::string dir = fresh_dir();
    // Entering a word again takes no room.
    Result r = runbody("\\tracestatistics=1 \\hyphenation{aa aa " + words(610) + "}\n", dir, env);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(transcript(dir), " 610 hyphenation exceptions out of 610"))
        << transcript(dir);
  }
  {
    const std::string dir = fresh_dir();
    Result r = runbody("\\hyphenation{" + words(611) + "}\n", dir, env);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "capacity exceeded [exception dictionary=610]")) << r.out;
  }
}

TEST(HyphRun, ThePatternMemoryHasItsLimit) {
  // Every three-letter pattern over "a" to "t": about 8400 nodes, more than 8000.
  std::string pats;
  for (char a = 'a'; a <= 't'; ++a)
    for (char b = 'a'; b <= 't'; ++b)
      for (char c = 'a'; c <= 't'; ++c) pats += std::string{a, '1', b, c, c == 't' ? '\n' : ' '};
  const std::string dir = fresh_dir();
  Result r = runbody("\\patterns{" + pats + "}\n", dir, {{"trie_size", "8000"}});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "capacity exceeded [pattern memory=8000]")) << r.out;
}

}  // namespace
