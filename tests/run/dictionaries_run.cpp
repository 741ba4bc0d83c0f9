// End-to-end cases of the installed hyphenation dictionaries: mkrylhyph on damaged
// dictionaries, plain's languages (\uselanguage, the dump line, a format too big for the
// trie a run allows), prose that needs hyphens, and the breaks of thousands of words
// compared with the dictionaries' own library (hyphref). Cases that need a dictionary,
// the library or plain's real fonts skip themselves without them.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "runcase.h"

using namespace runcase;

namespace {

const std::string dictionaries = "/usr/share/hyphen";

// Runs mkrylhyph on a dictionary with the given bytes; the pattern file goes to dir.
Result convert(const std::string& dir, const std::string& name, const std::string& bytes) {
  write_file(dir + "/" + name + ".dic", bytes);
  return run(bin("mkrylhyph"), {dir + "/" + name + ".dic"}, dir,
             isolated_env(dir, {{"HYPHCACHE", dir}}));
}

// ---- damaged dictionaries ----

TEST(Dictionaries, DamagedOnesGiveMessagesAndTheGoodLines) {
  const std::string longline(100000, 'a');
  const struct {
    const char* name;
    std::string bytes;
    bool made;                    // a pattern file is made
    std::vector<std::string> err; // what standard error says, each in full on a line
    std::vector<std::string> kept;  // patterns the file holds
  } cases[] = {
      {"empty", "", false, {"mkrylhyph: DIR/empty.dic: the file is empty. No pattern file made"}, {}},
      {"junk", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe\n\x01\x02\x03\n", 17), false,
       {"mkrylhyph: DIR/junk.dic: the first line names no character set I know (`?ELF????????""'); "
        "UTF-8, ISO8859-1, -2, -5, -7, -15, KOI8-R, KOI8-U and CP1251 are read. No pattern file "
        "made"},
       {}},
      {"unknowncharset", "ISO8859-6\na1b\n", false,
       {"mkrylhyph: DIR/unknowncharset.dic: the first line names no character set I know "
        "(`ISO8859-6'); UTF-8, ISO8859-1, -2, -5, -7, -15, KOI8-R, KOI8-U and CP1251 are read. "
        "No pattern file made"},
       {}},
      {"longline", "UTF-8\na1b\n" + longline + "\nc1d\n", true,
       {"mkrylhyph: DIR/longline.dic:3: a line of 100000 bytes, far longer than any pattern; "
        "line left out"},
       {"a1b", "c1d"}},
      {"digitrun", "UTF-8\na1b\nx12y\nc1d\n", true,
       {"mkrylhyph: DIR/digitrun.dic:3: two digits in a row; line left out"}, {"a1b", "c1d"}},
      {"badutf8", "UTF-8\na1b\n\xc3\x28z1\nc1d\n", true,
       {"mkrylhyph: DIR/badutf8.dic:3: bytes that are not UTF-8; line left out"}, {"a1b", "c1d"}},
      // A Cyrillic letter is outside the layout, a pattern with a slash and a NOHYPHEN line
      // are non-standard: all counted in one line.
      {"leftout", "UTF-8\n\xc3\xa4" "1b\nf1f/ff=f\nxx\xd0\xb6" "1\nNOHYPHEN -\n", true,
       {"mkrylhyph: DIR/leftout.dic: left out 1 patterns with characters outside the text "
        "layout, 2 non-standard lines"},
       {"^^e41b"}},
      // A Latin-1 letter keeps its code (228), a Latin-9 one gets the layout's (oe is 130).
      {"latin1", "ISO8859-1\n\xe4" "1b\n", true, {}, {"^^e41b"}},
      {"latin9", "ISO8859-15\n\xbd" "1b\n", true, {}, {"^^821b"}},
      // A dictionary of a script no layout holds (Arabic letters here) gives no file.
      {"foreign", "UTF-8\na1b\n\xd8\xa8" "1\xd8\xaa\n\xd8\xaa" "1\xd8\xa8\n", false,
       {"mkrylhyph: DIR/foreign.dic: 2 of its 3 patterns hold characters that no layout of ours "
        "has. No pattern file made"},
       {}},
      {"nothingusable", "UTF-8\n% only a comment\n12\n", false,
       {"mkrylhyph: DIR/nothingusable.dic:3: two digits in a row; line left out",
        "mkrylhyph: DIR/nothingusable.dic: no pattern the engine can use. No pattern file made"},
       {}},
  };
  for (const auto& c : cases) {
    const std::string dir = fresh_dir();
    Result r = convert(dir, c.name, c.bytes);
    std::string err = r.err;
    for (size_t at; (at = err.find(dir)) != std::string::npos;) err.replace(at, dir.size(), "DIR");
    std::string want;
    for (const std::string& line : c.err) want += line + "\n";
    EXPECT_EQ(err, want) << c.name;
    const std::string made = dir + "/" + c.name + ".ryl";
    EXPECT_EQ(r.status, c.made ? 0 : 1) << c.name;
    EXPECT_EQ(r.out, c.made ? made + "\n" : "") << c.name;
    EXPECT_EQ(file_exists(made), c.made) << c.name;
    if (!c.made) continue;
    const std::string text = read_file(made);
    for (const std::string& p : c.kept) EXPECT_TRUE(has(text, " " + p) || has(text, "\n" + p)) << c.name << ": " << p;
  }
}

// A converted dictionary with a compound level loads without an error: the main level as
// the current language, the compound level under the number the loader gives it, and the
// minima and counts for the loader.
TEST(Dictionaries, ConvertedFileLoads) {
  const std::string dir = fresh_dir();
  Result r = convert(dir, "tiny",
                     "UTF-8\nLEFTHYPHENMIN 1\nRIGHTHYPHENMIN 1\nCOMPOUNDLEFTHYPHENMIN 2\n"
                     "COMPOUNDRIGHTHYPHENMIN 2\nsun1d\nNEXTLEVEL\nn1n\n.d1ay\n");
  ASSERT_EQ(r.status, 0) << r.err;
  write_file(dir + "/doc.ryl",
             "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\^=7\n"
             "\\chardef\\compoundlevellanguage=9 \\currentlanguage=3 \\input tiny\n"
             "\\message{[\\dictionaryminima][\\dictionarypatterns]}\\dumpformat\n");
  r = run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir, isolated_env(dir));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "[1 1][3]")) << r.out;
  // sun1d is one operation of language 9; n1n and .d1ay two of language 3 (distances 1, 2).
  EXPECT_TRUE(has(r.out, "  1 for language 9 (1 patterns)\n  2 for language 3 (2 patterns)\n"))
      << r.out;
}

// ---- plain's languages ----

// The languages the built format has, from the message its dump wrote (the transcript's
// lines joined again).
std::string plainlanguages() {
  std::string log = read_file(std::string(XRYL_BIN_DIR) + "/../formats/plain.log");
  log.erase(std::remove(log.begin(), log.end(), '\n'), log.end());
  const size_t at = log.find("Hyphenation:");
  return at == std::string::npos ? "" : log.substr(at, log.find(" )", at) - at);
}

bool installed(const std::string& dic) { return file_exists(dictionaries + "/" + dic + ".dic"); }

TEST(Dictionaries, PlainTellsItsLanguagesAndRefusesOthers) {
  if (!installed("hyph_en_US")) GTEST_SKIP() << "hyphen-en-us is not installed";
  EXPECT_TRUE(has(plainlanguages(), "Hyphenation: english (language 0, 9782 patterns)"))
      << plainlanguages();
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl",
             "{\\uselanguage{english}\\message{[\\the\\currentlanguage,"
             "\\the\\minlefthyphenfragment,\\the\\minrighthyphenfragment]}}"
             "\\uselanguage{klingon}\\message{[\\the\\currentlanguage]}\\stop\n");
  Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir, isolated_env(dir));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "[0,2,3]")) << r.out;
  EXPECT_TRUE(has(r.out, "! Unknown language `klingon'; this format has english")) << r.out;
  EXPECT_TRUE(has(r.out, "[0]")) << r.out;
}

// plain's trie (American English, German and French: 179,800 entries, 4,017 operations,
// 1,727 of them German's compound level) is refused by a run whose sizes are smaller.
TEST(Dictionaries, AFormatTooBigForTheTrieIsRefused) {
  if (!installed("hyph_en_US")) GTEST_SKIP() << "hyphen-en-us is not installed";
  const struct {
    const char *variable, *value, *says;
    bool needs_german;
  } cases[] = {
      {"trie_size", "8000", "trie size", false},
      {"trie_op_size", "1501", "trie op size", true},
      {"trie_op_lang_size", "1501", "trie op lang size", true},
  };
  for (const auto& c : cases) {
    if (c.needs_german && !has(plainlanguages(), "german")) continue;
    const std::string dir = fresh_dir();
    write_file(dir + "/doc.ryl", "\\stop\n");
    Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir,
                   isolated_env(dir, {{c.variable, c.value}}));
    EXPECT_EQ(r.status, 1) << c.variable;
    EXPECT_TRUE(has(r.out, "---! Must increase the " + std::string(c.says) + "\n"))
        << c.variable << r.out << r.err;
  }
}

// Without pattern files the format is dumped all the same, and says it has no patterns.
TEST(Dictionaries, PlainWithoutDictionariesHasNoPatterns) {
  const std::string dir = fresh_dir();
  Result r = run(bin("xiniryl"), {"-interaction=batchmode", "plain"}, dir,
                 isolated_env(dir, {{"HYPHCACHE", dir + "/none"}, {"max_print_line", "1000"}}));
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string log = transcript(dir, "plain");
  EXPECT_TRUE(has(log, " Hyphenation: no pattern files, so the format has no patterns)")) << log;
  EXPECT_TRUE(file_exists(dir + "/plain.xfmt"));
}

// A paragraph of ordinary prose on plain's measure: without patterns two of its lines
// stick 38pt and 17pt into the margin; with plain's English patterns every line fits.
TEST(Dictionaries, EnglishProseSetsWithoutOverfullLines) {
  if (!installed("hyph_en_US")) GTEST_SKIP() << "hyphen-en-us is not installed";
  if (!has(read_file(std::string(XRYL_BIN_DIR) + "/../formats/plain.log"), "plain-serif"))
    GTEST_SKIP() << "plain has no real fonts";
  const std::string prose =
      "The committee considered the recommendations of the independent investigators with "
      "considerable attention, and concluded that the administrative arrangements governing "
      "the distribution of educational resources had become unnecessarily complicated. The "
      "representatives of participating institutions acknowledged that communication between "
      "departments was occasionally unreliable, although most participants believed that the "
      "fundamental principles remained sound. Consequently, the committee proposed a "
      "straightforward reorganization of responsibilities, accompanied by comprehensive "
      "documentation and regular evaluation.\\endpar\n";
  const std::string dir = fresh_dir();
  // Language 200 has no patterns; the second paragraph is in plain's English.
  write_file(dir + "/doc.ryl", "\\currentlanguage=200 " + prose + "\\uselanguage{english} " +
                                   prose + "\\bye\n");
  Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir, isolated_env(dir));
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string log = transcript(dir);
  EXPECT_GE(occurrences(log, "in the paragraph at lines 1--1"), 1) << log;
  EXPECT_EQ(occurrences(log, "in the paragraph at lines 2--2"), 0) << log;
}

// ---- the breaks of the dictionaries ----

// The layout's letters beyond ASCII that the word lists use: Latin-1's lowercase letters;
// and the apostrophe where the language's patterns make it a letter.
bool latin_word(const std::string& w, bool apostrophe) {
  if (w.size() < 2 || w.size() > 60) return false;
  for (size_t i = 0; i < w.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(w[i]);
    if ((c >= 'a' && c <= 'z') || (c == '\'' && apostrophe)) continue;
    if (c != 0xC3 || i + 1 >= w.size()) return false;
    const unsigned char d = static_cast<unsigned char>(w[++i]);
    if (d < 0x9F || d > 0xBF || d == 0xB7) return false;  // U+00DF .. U+00FF but the sign
  }
  return true;
}

// A word in UTF-8 as the engine's input without UTF-8 decoding: ^^xx for each letter past
// ASCII (the layout's code is the Latin-1 one).
std::string engine_text(const std::string& w) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(w[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    const int code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(w[++i]) & 0x3F);
    char hex[8];
    std::snprintf(hex, sizeof hex, "^^%02x", code);
    out += hex;
  }
  return out;
}

// The engine's display of a character (^^xx past ASCII) back in UTF-8.
std::string from_display(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "^^") == 0 && i + 3 < s.size()) {
      const int code = std::stoi(s.substr(i + 2, 2), nullptr, 16);
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct Language {
  const char* name;   // as \uselanguage knows it
  const char* dic;    // the dictionary plain loaded
  const char* words;  // the word list
  const char* minima; // left, right, compound left, compound right
  bool apostrophe;    // the patterns hold the apostrophe as a letter
};

// Words spread evenly over the list, lowercase Latin words only, n of them.
std::vector<std::string> sample(const std::string& list, size_t n, bool apostrophe) {
  std::vector<std::string> all;
  std::ifstream in(list);
  for (std::string w; std::getline(in, w);)
    if (latin_word(w, apostrophe)) all.push_back(w);
  std::vector<std::string> some;
  const size_t step = std::max<size_t>(1, all.size() / n);
  for (size_t i = 0; i < all.size() && some.size() < n; i += step) some.push_back(all[i]);
  return some;
}

TEST(Dictionaries, BreaksAgreeWithTheDictionariesOwnLibrary) {
  if (!file_exists(bin("hyphref"))) GTEST_SKIP() << "no reference library (libhyphen-dev)";
  if (!has(read_file(std::string(XRYL_BIN_DIR) + "/../formats/plain.log"), "plain-serif"))
    GTEST_SKIP() << "plain has no real fonts";
  const Language languages[] = {
      {"english", "hyph_en_US", "/usr/share/dict/american-english", "2 3 2 2", false},
      {"german", "hyph_de_DE", "/usr/share/dict/ngerman", "2 2 2 2", false},
      {"french", "hyph_fr_FR", "/usr/share/dict/french", "2 2 2 2", true},
  };
  int compared = 0;
  for (const Language& l : languages) {
    if (!installed(l.dic) || !file_exists(l.words) || !has(plainlanguages(), l.name)) {
      std::printf("skipping %s: no dictionary or word list\n", l.name);
      continue;
    }
    const std::vector<std::string> words = sample(l.words, 10000, l.apostrophe);
    ASSERT_GE(words.size(), 9000u) << l.name;
    const std::string dir = fresh_dir();
    std::string list, doc = "\\uselanguage{" + std::string(l.name) + "}\n";
    for (size_t i = 0; i < words.size(); ++i) {
      list += words[i] + "\n";
      doc += (i % 100 == 0 ? "\\showhyphens{" : " ") + engine_text(words[i]) +
             (i % 100 == 99 || i + 1 == words.size() ? "}\n" : "");
    }
    write_file(dir + "/doc.ryl", doc + "\\stop\n");
    write_file(dir + "/words", list);
    std::istringstream m(l.minima);
    std::vector<std::string> args = {dictionaries + "/" + l.dic + ".dic"};
    for (std::string v; m >> v;) args.push_back(v);
    // The library keeps a little of what it allocates while loading; that is no fault of ours.
    Result ref = run(bin("hyphref"), args, dir, {{"ASAN_OPTIONS", "detect_leaks=0"}}, list);
    ASSERT_EQ(ref.status, 0) << ref.err;
    Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir,
                   isolated_env(dir, {{"max_print_line", "1000000"}}));
    ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
    // Each \showhyphens line: "[] \tenrm word word ...".
    std::vector<std::string> ours;
    std::istringstream log(transcript(dir));
    for (std::string row; std::getline(log, row);) {
      if (row.rfind("[] \\tenrm ", 0) != 0) continue;
      std::istringstream ws(row.substr(10));
      for (std::string w; ws >> w;) ours.push_back(from_display(w));
    }
    std::vector<std::string> theirs;
    std::istringstream rs(ref.out);
    for (std::string w; std::getline(rs, w);) theirs.push_back(w);
    ASSERT_EQ(ours.size(), words.size()) << l.name;
    ASSERT_EQ(theirs.size(), words.size()) << l.name;
    std::string diffs;
    int n = 0;
    for (size_t i = 0; i < words.size(); ++i)
      if (ours[i] != theirs[i] && ++n <= 10) diffs += "  ours " + ours[i] + ", theirs " + theirs[i] + "\n";
    EXPECT_EQ(n, 0) << l.name << ": " << n << " of " << words.size() << " words differ:\n" << diffs;
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "no dictionary with a word list is installed";
}

}  // namespace
