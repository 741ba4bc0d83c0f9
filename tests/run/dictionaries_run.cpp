// End-to-end cases of the installed hyphenation dictionaries: mkrylhyph on damaged
// dictionaries, plain's languages (\uselanguage, the dump line, a format too big for the
// trie a run allows), prose that needs hyphens, and the breaks of thousands of words
// compared with the dictionaries' own library (hyphref). Cases that need a dictionary,
// the library or plain's real fonts skip themselves without them.
#include <gtest/gtest.h>
#include <iconv.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "runcase.h"
#include "tools/mkrylgly/layouts.h"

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
        "UTF-8, ISO8859-1, -2, -5, -7, -15, KOI8-R and CP1251 are read. No pattern file "
        "made"},
       {}},
      {"unknowncharset", "ISO8859-6\na1b\n", false,
       {"mkrylhyph: DIR/unknowncharset.dic: the first line names no character set I know "
        "(`ISO8859-6'); UTF-8, ISO8859-1, -2, -5, -7, -15, KOI8-R and CP1251 are read. "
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
      // One-byte sets of other scripts, and the layout that holds the most patterns: а1б
      // of KOI8-R in the Cyrillic layout's codes; a lone ł in the text layout's (141),
      // which holds it as well; beside ą, which only the Central European one has, there
      // (182, 162). A byte the set leaves undefined is no text.
      {"koi8", "KOI8-R\n\xc1" "1\xc2\n", true, {}, {"^^e01^^e1"}},
      {"latin2tie", "ISO8859-2\n\xb3" "1b\n", true, {}, {"^^8d1b"}},
      {"latin2", "ISO8859-2\n\xb3" "1b\n\xb1" "1c\n", true, {}, {"^^b61b", "^^a21c"}},
      {"greek7undefined", "ISO8859-7\n\xe1" "1\n\xae" "1\n", true,
       {"mkrylhyph: DIR/greek7undefined.dic:3: bytes that are not ISO8859-7; line left out"},
       {"^^e11"}},
      // A pattern with a hyphen is left out, but its letters before the hyphen stay as a
      // pattern without values: the library reading "xan" stops at them and never applies
      // a1n there.
      {"hyphenline", "UTF-8\na1n\nxan-y\n", true,
       {"mkrylhyph: DIR/hyphenline.dic: left out 1 patterns with a hyphen"}, {"a1n", "xan"}},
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

// Where a language's patterns hold the apostrophe, the typographic one (U+2019) is the same
// letter: a word typed with either breaks at the same places.
TEST(Dictionaries, TheTypographicApostropheIsTheApostrophe) {
  const struct {
    const char *name, *dic, *word;
  } words[] = {
      {"french", "hyph_fr_FR", "d'administration"},
      {"ukrainian", "hyph_uk_UA", "п'ятниця"},
  };
  for (const auto& w : words) {
    if (!installed(w.dic) || !has(plainlanguages(), w.name)) continue;
    std::string curly = w.word;
    curly.replace(curly.find('\''), 1, "’");
    const std::string dir = fresh_dir();
    write_file(dir + "/doc.ryl", "\\uselanguage{" + std::string(w.name) + "}\\showhyphens{" + w.word +
                                     "}\\showhyphens{" + curly + "}\\stop\n");
    Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir, isolated_env(dir));
    EXPECT_EQ(r.status, 0) << w.name << r.out;
    std::vector<std::string> shown;
    std::istringstream log(transcript(dir));
    for (std::string row; std::getline(log, row);)
      if (row.rfind("[] \\", 0) == 0) shown.push_back(row.substr(row.find(' ', 4) + 1));
    ASSERT_EQ(shown.size(), 2u) << w.name;
    EXPECT_NE(shown[0].find('-'), std::string::npos) << w.name << ": " << shown[0];
    const size_t at = shown[1].find("’");
    ASSERT_NE(at, std::string::npos) << shown[1];
    EXPECT_EQ(shown[1].replace(at, 3, "'"), shown[0]) << w.name;
  }
}

// plain's languages of the other layouts: the number it gives each, the layout of its
// letters, and words of it as an author types them in UTF-8. (No word with an apostrophe:
// the library keeps a few letters after one unbroken where the patterns allow a break,
// п'я-тни-ця, and we follow the patterns.)
const struct {
  const char *name, *dic, *number, *layout, *words;
} other_layouts_languages[] = {
    {"polish", "hyph_pl_PL", "9", "centraleuropean",
     "zażółć gęślą jaźń rzeczywistość "
     "ogród książka państwo częstotliwość możliwość "
     "zwierciadło"},
    {"czech", "hyph_cs_CZ", "10", "centraleuropean",
     "příliš žluťoučký středověký "
     "nejkrásnější vysvětlení čtvrtek "
     "mládež důležitost základní"},
    {"hungarian", "hyph_hu_HU", "11", "centraleuropean",
     "árvíztűrő tükörfúrógép különböző "
     "egészségügyi gyönyörű köszönöm "
     "számítógép fejlesztés"},
    {"russian", "hyph_ru_RU", "12", "cyrillic",
     "программирование "
     "достопримечательность "
     "съешь ещё французских "
     "булок мягких человек"},
    {"ukrainian", "hyph_uk_UA", "13", "cyrillic",
     "український ґудзик "
     "незалежність співпраця "
     "перевірка чуєш"},
    {"greek", "hyph_el_GR", "14", "greek",
     "καλημέρα ευχαριστώ "
     "θάλασσα πρόγραμμα "
     "λογισμικό αλφάβητο "
     "ψυχοφθόρα καινούριος"},
};

// The languages of the other layouts: each under its number, with 2 and 2 as minima (their
// dictionaries name none), and the layout of its letters.
TEST(Dictionaries, PlainHasTheLanguagesOfTheOtherLayouts) {
  for (const auto& l : other_layouts_languages) {
    if (!installed(l.dic)) continue;
    EXPECT_TRUE(has(plainlanguages(), std::string(l.name) + " (language " + l.number + ", "))
        << plainlanguages();
    const std::string dir = fresh_dir();
    write_file(dir + "/doc.ryl", "\\uselanguage{" + std::string(l.name) +
                                     "}\\message{[\\the\\currentlanguage,\\the\\minlefthyphenfragment,"
                                     "\\the\\minrighthyphenfragment]}\\stop\n");
    Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir, isolated_env(dir));
    EXPECT_EQ(r.status, 0) << l.name << r.out;
    EXPECT_TRUE(has(r.out, "[" + std::string(l.number) + ",2,2]")) << l.name << r.out;
    const std::string file = read_file(std::string(XRYL_BIN_DIR) + "/../formats/" + l.dic + ".ryl");
    EXPECT_TRUE(has(file, "\\globaldef\\dictionarylayout{" + std::string(l.layout) + "}")) << l.name;
  }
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

// One UTF-8 character of s at i: its code point; i moves past it.
uint32_t next_char(const std::string& s, size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  const int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  uint32_t cp = c & (0x3F >> n);
  for (int k = 0; k < n && i < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
  return cp;
}

void put_char(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct Language {
  const char* name;      // as \uselanguage knows it
  const char* dic;       // the dictionary plain loaded
  const char* words;     // the word list: one a line, or a spelling dictionary's stems
  const char* charset;   // the word list's character set
  const char* letters;   // the lowercase letters its words may hold
  const char* minima;    // left, right, compound left, compound right
  int layout;            // the layout plain sets the language's text in
  size_t count;          // words to compare
  const char* unlike = "";  // letter groups, space-separated, whose words are left out
};

// The words of a list in UTF-8: a line each, up to a slash (a spelling dictionary's
// flags), after the count line such a dictionary starts with.
std::vector<std::string> list_words(const Language& l) {
  std::string bytes = read_file(l.words);
  if (std::string(l.charset) != "UTF-8") {
    iconv_t cv = iconv_open("UTF-8", l.charset);
    if (cv == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(bytes.size() * 2 + 16, '\0');
    char *from = bytes.data(), *to = out.data();
    size_t left = bytes.size(), room = out.size();
    const size_t done = iconv(cv, &from, &left, &to, &room);
    iconv_close(cv);
    if (done == static_cast<size_t>(-1)) return {};
    out.resize(out.size() - room);
    bytes = out;
  }
  std::vector<std::string> words;
  std::istringstream in(bytes);
  for (std::string w; std::getline(in, w);) words.push_back(w.substr(0, w.find('/')));
  return words;
}

// Words of the language's lowercase letters (the apostrophe among them where the patterns
// make it a letter), 2 to 60 of them, spread evenly over the list.
std::vector<std::string> sample(const Language& l) {
  std::vector<uint32_t> letters;
  for (size_t i = 0; i < std::strlen(l.letters);) letters.push_back(next_char(l.letters, i));
  std::vector<std::string> all;
  for (const std::string& w : list_words(l)) {
    size_t n = 0, i = 0;
    bool fits = true;
    while (fits && i < w.size()) {
      const uint32_t cp = next_char(w, i);
      ++n;
      fits = std::find(letters.begin(), letters.end(), cp) != letters.end();
    }
    std::istringstream groups(l.unlike);
    for (std::string g; fits && groups >> g;) fits = w.find(g) == std::string::npos;
    if (fits && n >= 2 && n <= 60) all.push_back(w);
  }
  std::vector<std::string> some;
  const size_t step = std::max<size_t>(1, all.size() / l.count);
  for (size_t i = 0; i < all.size() && some.size() < l.count; i += step) some.push_back(all[i]);
  return some;
}

// A word as the engine's input in the layout's codes, ^^xx for each code past ASCII.
std::string engine_text(const std::string& w, int layout) {
  std::string out;
  for (size_t i = 0; i < w.size();) {
    int c = mkrylgly::code_in(layout, next_char(w, i));
    if (c < 0) c = '?';  // no word of the lists has such a letter
    char hex[8];
    std::snprintf(hex, sizeof hex, c < 128 ? "%c" : "^^%02x", c);
    out += hex;
  }
  return out;
}

// The engine's display of the layout's codes (^^xx past ASCII) back in UTF-8; the
// hyphens stay.
std::string from_display(const std::string& s, int layout) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    int c = static_cast<unsigned char>(s[i]);
    if (s.compare(i, 2, "^^") == 0 && i + 3 < s.size()) {
      c = std::stoi(s.substr(i + 2, 2), nullptr, 16);
      i += 3;
    }
    uint32_t text[4], fallback;
    put_char(out, c != '-' && mkrylgly::slot_in(layout, c, text, fallback) ? text[0] : c);
  }
  return out;
}

// Why plain's breaks cannot be compared with the library's here, or null.
const char* cannot_compare() {
  if (!file_exists(bin("hyphref"))) return "no reference library (libhyphen-dev)";
  if (!has(read_file(std::string(XRYL_BIN_DIR) + "/../formats/plain.log"), "plain-serif"))
    return "plain has no real fonts";
  return nullptr;
}

// Hyphenates the words of each language's list with plain and with the library (the same
// dictionary and minima) and expects the same breaks; languages whose dictionary or list
// is not installed are skipped (and the case when all are).
void compare_breaks(const Language* languages, size_t count) {
  int compared = 0;
  for (size_t k = 0; k < count; ++k) {
    const Language& l = languages[k];
    if (!installed(l.dic) || !file_exists(l.words) || !has(plainlanguages(), l.name)) {
      std::printf("skipping %s: no dictionary or word list\n", l.name);
      continue;
    }
    const std::vector<std::string> words = sample(l);
    ASSERT_GE(words.size(), l.count * 9 / 10) << l.name;
    const std::string dir = fresh_dir();
    // Codes past ASCII are shown as ^^xx once the lines are read as bytes. The letters of
    // another layout's own half get their codes as the pattern file gave them.
    std::string list, doc = "\\unicodeinput=0 \\uselanguage{" + std::string(l.name) + "}\n";
    for (int c = 128; c < 256 && l.layout != mkrylgly::layout_text; ++c)
      if (const int lc = mkrylgly::lower_in(l.layout, c))
        doc += "\\categorycode" + std::to_string(c) + "=11 \\lowercasecode" + std::to_string(c) +
               "=" + std::to_string(lc) + "\n";
    for (size_t i = 0; i < words.size(); ++i) {
      list += words[i] + "\n";
      doc += (i % 100 == 0 ? "\\showhyphens{" : i % 10 == 0 ? "\n" : " ") + engine_text(words[i], l.layout) +
             (i % 100 == 99 || i + 1 == words.size() ? "}\n" : "");
    }
    write_file(dir + "/doc.ryl", doc + "\\stop\n");
    std::istringstream m(l.minima);
    std::vector<std::string> args = {dictionaries + "/" + l.dic + ".dic"};
    for (std::string v; m >> v;) args.push_back(v);
    // The library keeps a little of what it allocates while loading; that is no fault of ours.
    Result ref = run(bin("hyphref"), args, dir, {{"ASAN_OPTIONS", "detect_leaks=0"}}, list);
    ASSERT_EQ(ref.status, 0) << ref.err;
    Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir,
                   isolated_env(dir, {{"max_print_line", "1000000"}}));
    ASSERT_EQ(r.status, 0) << l.name << "\n" << transcript(dir).substr(0, 3000);
    // Each \showhyphens line: "[] \FONT word word ...".
    std::vector<std::string> ours;
    std::istringstream log(transcript(dir));
    for (std::string row; std::getline(log, row);) {
      if (row.rfind("[] \\", 0) != 0) continue;
      std::istringstream ws(row.substr(row.find(' ', 4)));
      for (std::string w; ws >> w;) ours.push_back(from_display(w, l.layout));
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

TEST(Dictionaries, BreaksAgreeWithTheDictionariesOwnLibrary) {
  if (const char* why = cannot_compare()) GTEST_SKIP() << why;
  // a-z and Latin-1's lowercase letters, for the languages of the text layout.
  std::string latin1 = "abcdefghijklmnopqrstuvwxyz";
  for (uint32_t cp = 0xDF; cp <= 0xFF; ++cp)
    if (cp != 0xF7) put_char(latin1, cp);
  const std::string french = latin1 + "'";
  using namespace mkrylgly;
  const Language languages[] = {
      {"english", "hyph_en_US", "/usr/share/dict/american-english", "UTF-8", latin1.c_str(),
       "2 3 2 2", layout_text, 10000},
      {"german", "hyph_de_DE", "/usr/share/dict/ngerman", "UTF-8", latin1.c_str(), "2 2 2 2",
       layout_text, 10000},
      {"french", "hyph_fr_FR", "/usr/share/dict/french", "UTF-8", french.c_str(), "2 2 2 2",
       layout_text, 10000},
  };
  compare_breaks(languages, std::size(languages));
}

// The same for the languages of the other layouts, their words typed in the layout's codes.
TEST(Dictionaries, BreaksInOtherLayoutsAgreeWithTheDictionariesOwnLibrary) {
  if (const char* why = cannot_compare()) GTEST_SKIP() << why;
  using namespace mkrylgly;
  // The spelling dictionaries' stems serve as word lists beyond the text layout. Hungarian
  // leaves out words with a long double consonant (ssz, nny ...): its dictionary breaks
  // them with a replacement (ösz-sze), of the kind left out.
  const Language languages[] = {
      {"polish", "hyph_pl_PL", "/usr/share/hunspell/pl_PL.dic", "ISO-8859-2",
       "abcdefghijklmnopqrstuvwxyząćęłńóśźż",
       "2 2 2 2", layout_central, 5000},
      {"russian", "hyph_ru_RU", "/usr/share/hunspell/ru_RU.dic", "UTF-8",
       "абвгдежзийклмнопрстуфхцчшщъыьэюяё",
       "2 2 2 2", layout_cyrillic, 5000},
      {"czech", "hyph_cs_CZ", "/usr/share/hunspell/cs_CZ.dic", "UTF-8",
       "abcdefghijklmnopqrstuvwxyzáčďéěíňóřšťúůýž",
       "2 2 2 2", layout_central, 2000},
      {"hungarian", "hyph_hu_HU", "/usr/share/hunspell/hu_HU.dic", "UTF-8",
       "abcdefghijklmnopqrstuvwxyzáéíóöőúüű",
       "2 2 3 3", layout_central, 2000, "ssz ccs ddz ggy lly nny tty zzs"},
      {"ukrainian", "hyph_uk_UA", "/usr/share/hunspell/uk_UA.dic", "UTF-8",
       "абвгґдеєжзиіїйклмнопрстуфхцчшщьюя",
       "2 2 2 2", layout_cyrillic, 2000},
      {"greek", "hyph_el_GR", "/usr/share/hunspell/el_GR.dic", "ISO-8859-7",
       "αβγδεζηθικλμνξοπρςστυφχψωάέήίόύώϊϋΐΰ",
       "2 2 2 2", layout_greek, 2000},
  };
  compare_breaks(languages, std::size(languages));
}

// Words of the six languages of other layouts, typed in UTF-8 as an author types them:
// each is set in the face of its letters' layout and breaks where the library breaks it.
TEST(Dictionaries, WordsTypedInUtf8BreakAsTheLibraryBreaksThem) {
  if (const char* why = cannot_compare()) GTEST_SKIP() << why;
  for (const auto& l : other_layouts_languages) {
    if (!installed(l.dic) || !has(plainlanguages(), l.name)) {
      std::printf("skipping %s: no dictionary\n", l.name);
      continue;
    }
    const std::string dir = fresh_dir();
    write_file(dir + "/doc.ryl", "\\uselanguage{" + std::string(l.name) + "}\\showhyphens{" +
                                     l.words + "}\\stop\n");
    Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir,
                   isolated_env(dir, {{"max_print_line", "100000"}}));
    ASSERT_EQ(r.status, 0) << l.name << "\n" << r.out;
    // The display of the line, without the fonts it names ("\\tenrm "), where the faces
    // change.
    std::string shown = line_containing(transcript(dir), "[] \\");
    for (size_t at; (at = shown.find('\\')) != std::string::npos;)
      shown.erase(at, shown.find(' ', at) + 1 - at);
    std::string list;
    std::istringstream ws(l.words);
    for (std::string w; ws >> w;) list += w + "\n";
    Result ref = run(bin("hyphref"), {dictionaries + "/" + l.dic + ".dic", "2", "2", "2", "2"}, dir,
                     {{"ASAN_OPTIONS", "detect_leaks=0"}}, list);
    ASSERT_EQ(ref.status, 0) << ref.err;
    std::string theirs;
    std::istringstream rs(ref.out);
    for (std::string w; std::getline(rs, w);) theirs += (theirs.empty() ? "" : " ") + w;
    EXPECT_EQ(shown.substr(shown.find_first_not_of("[] ")), theirs) << l.name;
  }
}

}  // namespace
