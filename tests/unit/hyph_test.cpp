// Hyphenation and the pattern trie: patterns loaded by the pattern command, packed, and
// looked up by hyphenating words built as they come from the character loop; exceptions
// entered by the exception command; and the rebuilt ligatures and kerns around each break
// in the fixture fonts xrtext (f-ligatures, boundary kerns, a left-boundary program) and
// xrligs (one ligature of each kind, no hyphen character). Expected lists are worked out
// by hand from the fonts' programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "memory/nodes.h"
#include "typeset/hyphenate.h"
#include "typeset/linebreak.h"
#include "typeset/trie.h"
#include "format/triecheck.h"

namespace {

using namespace xryl;

struct HyphTest : filestest::FilesState {
  std::vector<memory_word> words;
  int text = null_font, ligs = null_font;

  void SetUp() override {
    FilesState::SetUp();
    words.assign(40001, memory_word{});
    mem = words.data();
    memmin = 0;
    memtop = memmax = 40000;
    init_memory_ini();
    for (int c = 0; c < 256; ++c) lc_code(c) = 0;
    for (int c = 'a'; c <= 'z'; ++c) lc_code(c) = lc_code(c - 'a' + 'A') = c;
    int_par(current_language) = 0;
    int_par(hyphenate_capitalised) = 0;
    int_par(store_hyphenation_codes) = 0;
    int_par(trace_missing_chars) = 0;
    triesize = 8000;
    hyphsize = 659;
    static bool allocated = false;  // the arrays live for the whole run, as in the engine
    if (!allocated) {
      alloctrie();
      allochyphexceptions();
      allocated = true;
    }
    std::fill(trietrl, trietrl + triesize + 1, 0);
    std::fill(trietrc, trietrc + triesize + 1, 0);
    std::fill(trietro, trietro + triesize + 1, 0);
    init_trie_ini();
    emptytrie();
    inithyphexceptions();
    text = readfontinfo(single_base + 'f', makestr("xrtext"), makestr(XRYL_SHARE_DIR "/fonts/"),
                        -1000);
    ligs = readfontinfo(single_base + 'g', makestr("xrligs"), makestr(XRYL_SHARE_DIR "/fonts/"),
                        -1000);
    ASSERT_NE(text, null_font) << transcript();
    ASSERT_NE(ligs, null_font) << transcript();
    curlang = 0;
    lhyf = rhyf = 1;
  }

  // The pattern command on text (beginning with the left brace).
  void patterns(const std::string& t) {
    feed(t);
    newpatterns();
  }
  void exceptions(const std::string& t) {
    feed(t);
    newhyphexceptions();
  }
  void pack() { inittrie(); }

  // A paragraph fragment: glue, the word's nodes (made by add), glue, a penalty.
  pointer head = null, tail = null;
  void start() {
    head = tail = newglue(zero_glue_spec);
  }
  void append(pointer p) {
    link(tail) = p;
    tail = p;
  }
  void chars(int f, const std::string& w) {
    for (unsigned char c : w) {
      const pointer p = getavail();
      font(p) = static_cast<quarterword>(f);
      character(p) = c;
      append(p);
    }
  }
  void kern(scaled w) { append(newkern(w)); }
  void finish() {
    append(newglue(zero_glue_spec));
    append(newpenalty(0));
  }
  // Runs the word finder at the first glue with the current language and minima.
  void run() {
    curp = head;
    sethyphindex();
    hyphenatefollowingword();
  }

  // The list between the two glues: characters as themselves, a ligature as its
  // components in parentheses, a kern "k", a discretionary "[pre|post|count]", anything
  // else "?".
  static std::string show(pointer p, pointer stop = null) {
    std::string s;
    for (; p != stop && p != null; p = link(p)) {
      if (is_char_node(p)) s.push_back(static_cast<char>(character(p)));
      else if (type(p) == ligature_node) s += "(" + show(lig_ptr(p)) + ")";
      else if (type(p) == kern_node) s += "k";
      else if (type(p) == disc_node)
        s += "[" + show(pre_break(p)) + "|" + show(post_break(p)) + "|" +
             std::to_string(replace_count(p)) + "]";
      else if (type(p) == glue_node) break;
      else s += "?";
    }
    return s;
  }
  std::string result() const { return show(link(head)); }

  // Hyphenates the plain word w of the text font and shows the letters with "-" at each
  // discretionary.
  std::string points(const std::string& w, int f = -1) {
    start();
    chars(f < 0 ? text : f, w);
    finish();
    run();
    std::string s;
    for (pointer p = link(head); p != null && (is_char_node(p) || type(p) != glue_node);
         p = link(p)) {
      if (is_char_node(p)) s.push_back(static_cast<char>(character(p)));
      else if (type(p) == disc_node) s.push_back('-');
    }
    return s;
  }
  bool logged(const std::string& text) { return transcript().find(text) != std::string::npos; }
};

// ---- Patterns and their lookup ----

TEST_F(HyphTest, PatternsGiveTheOddPositions) {
  patterns("{1na n1n .ba2 e1r4s}");
  pack();
  struct Case {
    const char *word, *expect;
  } cases[] = {
      {"banana", "bana-na"},  // .ba2 outweighs the 1 of 1na after "ba"
      {"annan", "an-nan"},    // 1na and n1n agree on one place
      {"erst", "e-rst"},      // the 4 keeps "rs" together
      {"xyz", "xyz"},         // no pattern matches
      {"na", "na"},           // fewer letters than the two minima allow to break
  };
  for (const Case& c : cases) EXPECT_EQ(points(c.word), c.expect) << c.word;
}

TEST_F(HyphTest, MinimaKeepHyphensAwayFromTheEdges) {
  patterns("{1na}");
  pack();
  struct Case {
    int left, right;
    const char* expect;
  } cases[] = {
      {1, 1, "ba-na-na"}, {3, 1, "bana-na"}, {1, 3, "ba-nana"},
      {3, 3, "banana"},  // 6 letters: room for one hyphen only at 3, where there is none
      {40, 30, "banana"},  // more than 63 together: no word is hyphenated
  };
  for (const Case& c : cases) {
    lhyf = c.left;
    rhyf = c.right;
    EXPECT_EQ(points("banana"), c.expect) << c.left << "," << c.right;
  }
}

// A word is tried when it has at least the two minima's letters together: exactly that
// many allow the one place between them.
TEST_F(HyphTest, AWordOfExactlyBothMinimaIsTried) {
  patterns("{1na 1ba}");
  pack();
  struct Case {
    int left, right;
    const char *word, *expect;
  } cases[] = {
      {2, 2, "bana", "ba-na"}, {2, 2, "ana", "ana"},  {1, 2, "ana", "a-na"},
      {3, 2, "ababa", "aba-ba"}, {3, 2, "abab", "abab"},
  };
  for (const Case& c : cases) {
    lhyf = c.left;
    rhyf = c.right;
    EXPECT_EQ(points(c.word), c.expect) << c.word << " " << c.left << "," << c.right;
  }
}

// 9 is the largest value a pattern can give: odd, and above an 8 at the same place.
TEST_F(HyphTest, NineIsAPatternDigit) {
  patterns("{a9b 8b e8f e9}");
  EXPECT_FALSE(logged("!")) << transcript();
  pack();
  struct Case {
    const char *word, *expect;
  } cases[] = {{"cabc", "ca-bc"}, {"xbx", "xbx"}, {"xefx", "xe-fx"}, {"xeax", "xe-ax"}};
  for (const Case& c : cases) EXPECT_EQ(points(c.word), c.expect) << c.word;
}

TEST_F(HyphTest, WhatSurroundsAWordDecidesWhetherItIsTried) {
  patterns("{1na}");
  pack();
  EXPECT_EQ(points("Banana"), "Banana");    // a capital first letter
  EXPECT_EQ(points("baNana"), "ba-Na-na");  // only the first letter is tested
  int_par(hyphenate_capitalised) = 1;
  EXPECT_EQ(points("Banana"), "Ba-na-na");
  int_par(hyphenate_capitalised) = 0;
  EXPECT_EQ(points("banana.,"), "ba-na-na.,");  // punctuation, then glue
  EXPECT_EQ(points("12banana"), "12ba-na-na");  // non-letters before the word are skipped

  start();  // a rule after the word
  chars(text, "banana");
  append(newrule());
  finish();
  run();
  EXPECT_EQ(result(), "banana?");

  start();  // a discretionary after the word
  chars(text, "banana");
  append(newdisc());
  finish();
  run();
  EXPECT_EQ(result(), "banana[||0]");

  start();  // the word runs into another font: its letters end there
  chars(text, "bana");
  chars(ligs, "na");
  finish();
  run();
  EXPECT_EQ(result(), "ba[-||0]nana");

  start();  // a penalty right after the glue: no word at all
  append(newpenalty(0));
  chars(text, "banana");
  finish();
  run();
  EXPECT_EQ(result(), "?banana");
}

TEST_F(HyphTest, OnlyTheFirst63LettersOfALongWordAreLookedAt) {
  patterns("{1na}");
  pack();
  std::string w, expect;
  for (int k = 1; k <= 35; ++k) w += "na";
  // "na" pairs start at letters 1, 3, ..., 61 within the first 63: hyphens after 2 .. 60.
  for (int k = 1; k <= 35; ++k) expect += k >= 2 && k <= 31 ? "-na" : "na";
  EXPECT_EQ(points(w), expect);
}

TEST_F(HyphTest, LanguagesHaveTheirOwnPatterns) {
  int_par(current_language) = 2;
  patterns("{1ba}");
  int_par(current_language) = 0;
  patterns("{1na}");
  int_par(current_language) = 255;
  patterns("{n1a}");
  int_par(current_language) = 300;  // outside 1 .. 255: language 0
  patterns("{1ca}");
  pack();
  struct Case {
    int lang;
    const char* expect;
  } cases[] = {{0, "aba-na-ca-na"}, {2, "a-banacana"}, {255, "aban-acan-a"}, {7, "abanacana"}};
  for (const Case& c : cases) {
    curlang = c.lang;
    EXPECT_EQ(points("abanacana"), c.expect) << c.lang;
  }
  // A language node in front of the word switches the language for it.
  curlang = 0;
  start();
  const pointer w = getnode(write_node_size);
  type(w) = whatsit_node;
  subtype(w) = language_node;
  what_lang(w) = 2;
  what_lhm(w) = 1;
  what_rhm(w) = 1;
  append(w);
  chars(text, "abanacana");
  finish();
  run();
  EXPECT_EQ(result(), "?a[-||0]banacana");
  EXPECT_EQ(curlang, 2);
}

// Prepared patterns (the dictionaries' kind) count only the longest pattern ending at each
// place. In .banana. the pattern "ana" ends where "na" would, after "bana" and after
// "banana", so with it "1na" never counts; a longer pattern carrying the value does.
TEST_F(HyphTest, PreparedPatternsCountOnlyTheLongestMatch) {
  struct Case {
    const char* patterns;
    bool prepared;
    const char* expect;
  } cases[] = {
      {"{1na ana}", false, "ba-na-na"},  // every match counts: the plain way
      {"{1na ana}", true, "banana"},     // "ana" hides "na" at both places
      {"{1na a1na}", true, "ba-na-na"},  // the longest match carries the 1 itself
      {"{1na}", true, "ba-na-na"},       // nothing longer: the same as the plain way
  };
  for (const Case& c : cases) {
    SetUp();
    feed(c.patterns);
    newpatterns(c.prepared);
    pack();
    EXPECT_EQ(points("banana"), c.expect) << c.patterns << (c.prepared ? " prepared" : "");
  }
}

// A compound level splits the word first (each split is a hyphen); each part is then
// hyphenated alone, with the compound minima at the splits and the word's at its ends.
// Language 2 splits "bananaban" after "banana"; language 1 breaks before "na".
TEST_F(HyphTest, ACompoundLevelSplitsTheWordBeforeItsPartsAreHyphenated) {
  struct Case {
    const char* level;  // \compoundlanguage's numbers: language, letters after, before
    const char* expect;
  } cases[] = {
      {"", "ba-na-naban"},             // no compound level: the whole word
      {"2 1 1", "ba-na-na-ban"},       // split after "banana", which breaks alone
      {"2 1 3", "ba-nana-ban"},        // three letters before the split
      {"7 1 1", "ba-na-naban"},        // a level without patterns splits nothing
  };
  for (const Case& c : cases) {
    SetUp();
    int_par(current_language) = 2;
    patterns("{a1b}");
    int_par(current_language) = 1;
    patterns("{1na}");
    if (*c.level) {
      feed(c.level);
      newcompoundlevel();
    }
    pack();
    curlang = 1;
    EXPECT_EQ(points("bananaban"), c.expect) << c.level;
  }
}

TEST_F(HyphTest, LoadingRulesForDigitsDotsAndLength) {
  patterns("{1 1.ab ab.1}");  // a digit alone; digits outside the word edges
  EXPECT_EQ(trieopptr, 0);
  EXPECT_EQ(trieptr, 7);  // language 0, then ". a b" and "a b ." (sharing nothing)
  EXPECT_FALSE(logged("!"));

  std::string longpattern(70, 'a');
  patterns("{" + longpattern + "}");  // letters beyond 63 are ignored without a message
  EXPECT_EQ(trieptr, 7 + 62);         // the first "a" node is shared with "ab."
  EXPECT_FALSE(logged("!"));

  patterns("{a1b c1d 1ef}");  // the same operation is shared; a new one is made
  EXPECT_EQ(trieopptr, 2);
}

TEST_F(HyphTest, PatternErrors) {
  patterns("{a12b}");  // the second digit is taken as a letter
  EXPECT_TRUE(logged("! Not a letter in a pattern")) << transcript();
  patterns("{a\\z b}");
  EXPECT_TRUE(logged("! Bad item in \\patterns")) << transcript();
  patterns("{x1y x2y}");  // the later values win: 2 is even
  EXPECT_TRUE(logged("! The same pattern twice")) << transcript();
  pack();
  EXPECT_EQ(points("xy"), "xy");

  patterns("{x1z} xz");  // too late: the text is read and dropped, the rest stays
  EXPECT_TRUE(logged("! No more \\patterns once the trie is packed")) << transcript();
  getxtoken();
  EXPECT_EQ(curcmd, cmd_spacer);
  getxtoken();
  EXPECT_EQ(curchr, 'x');
  EXPECT_EQ(points("xz"), "xz");
}

// ---- The packed trie ----

TEST_F(HyphTest, AnEmptyTrieFailsEveryLookup) {
  pack();
  EXPECT_FALSE(trienotready);
  EXPECT_EQ(triemax, 256);
  EXPECT_EQ(trietrc[0], '?');
  for (int k = 1; k <= 256; ++k)
    ASSERT_TRUE(trietrl[k] == 0 && trietro[k] == 0 && trietrc[k] == 0) << k;
  EXPECT_EQ(hyphstart, 0);
  EXPECT_TRUE(packedtrieissound());
  EXPECT_EQ(points("banana"), "banana");
}

TEST_F(HyphTest, PackingPutsLanguagesAtBaseOneAndSharesEqualSubtries) {
  for (int lang : {3, 1}) {
    int_par(current_language) = lang;
    patterns("{1na 1ca}");
  }
  const int before = trieptr;
  pack();
  EXPECT_EQ(before, 2 + 2 * 4);  // two languages, each with n-a and c-a
  // Language L's family is found at 1 + L; both languages lead to one shared family.
  EXPECT_EQ(trietrc[1 + 1], 1);
  EXPECT_EQ(trietrc[1 + 3], 3);
  EXPECT_NE(trietrc[1 + 2], 2);
  EXPECT_EQ(trietrl[1 + 1], trietrl[1 + 3]);
  EXPECT_TRUE(packedtrieissound());
  // The operations were sorted by language: each language reads its own.
  for (int lang : {1, 3}) {
    curlang = lang;
    EXPECT_EQ(points("banacana"), "ba-na-ca-na") << lang;
  }
  EXPECT_EQ(opstart[1], 0);
  EXPECT_EQ(opstart[3], 1);
}

// "1ab 1cb 1cd": the b after a and the b after c hold the same operation but have
// different siblings (none, and d), so the families {b} and {b, d} are not one and "ad"
// stays no pattern.
TEST_F(HyphTest, PackingKeepsFamiliesWithDifferentSiblingsApart) {
  patterns("{1ab 1cb 1cd}");
  EXPECT_EQ(trieptr, 6);  // language 0, then a, its b, c, its b and d
  pack();
  EXPECT_TRUE(packedtrieissound());
  struct Case {
    const char *word, *expect;
  } cases[] = {{"xabx", "x-abx"}, {"xcbx", "x-cbx"}, {"xcdx", "x-cdx"},
               {"xadx", "xadx"},  {"xccx", "xccx"},  {"xbbx", "xbbx"}};
  for (const Case& c : cases) EXPECT_EQ(points(c.word), c.expect) << c.word;
}

TEST_F(HyphTest, StoredHyphenationCodes) {
  int_par(store_hyphenation_codes) = 1;
  int_par(current_language) = 4;
  lc_code('Q') = 'k';  // a code that differs from the lowercase letter
  patterns("{}");
  const int nodes = trieptr;
  EXPECT_EQ(nodes, 1 + 52);  // the language, then every character with a code
  patterns("{}");            // loading them again rewrites the chain in place
  EXPECT_EQ(trieptr, nodes);
  lc_code('b') = 0;  // later changes do not reach the stored codes
  pack();
  EXPECT_GE(hyphstart, 2);  // never where a pattern lookup would find the language
  EXPECT_NE(trietrc[1 + 4], 4);
  curlang = 4;
  sethyphindex();
  EXPECT_NE(hyphindex, 0);
  EXPECT_EQ(hyphcode('b'), 'b');
  EXPECT_EQ(hyphcode('Q'), 'k');
  EXPECT_EQ(hyphcode('1'), 0);
  curlang = 5;  // no stored codes: the lowercase codes
  sethyphindex();
  EXPECT_EQ(hyphindex, 0);
  EXPECT_EQ(hyphcode('b'), 0);
}

TEST_F(HyphTest, ALanguageWithoutCodesStoresOneEntry) {
  for (int c = 0; c < 256; ++c) lc_code(c) = 0;
  int_par(store_hyphenation_codes) = 1;
  int_par(current_language) = 9;
  patterns("{}");
  EXPECT_EQ(trieptr, 2);
  EXPECT_EQ(triec[2], 255);
}

TEST_F(HyphTest, ASoundnessCheckCatchesABaseTooCloseToTheEnd) {
  patterns("{1na}");
  pack();
  EXPECT_TRUE(packedtrieissound());
  trietrl[5] = static_cast<uint32_t>(triemax - 100);
  EXPECT_FALSE(packedtrieissound());
}

TEST_F(HyphTest, OperationsFromAFileStayInsideTheirArrays) {
  // What a damaged format could hold: an operation reaching before the word, an operation
  // number past the end of the operations, an exception position past the word's end.
  patterns("{1na}");
  exceptions("{ca-na}");
  pack();
  hyfdistance[1] = 200;
  EXPECT_EQ(points("banana"), "banana");
  for (int k = 0; k <= triemax; ++k)
    if (trietro[k] != 0) trietro[k] = 60000;
  EXPECT_EQ(points("banana"), "banana");
  for (int h = 0; h < hyph_prime; ++h)
    if (hyphlist[h] != null) info(hyphlist[h]) = 500;
  EXPECT_EQ(points("cana"), "cana");
}

// ---- The loaded trie's check and the family table a format carries ----

// Languages 1 and 3 share their families (equal patterns), language 0 has a pattern at the
// left edge. The table proves what the walk proves, and every table that claims more than
// the trie gives is refused: a family given to a language it is not reached by, or at a
// depth larger than it is reached at, a reached family marked unreached or empty, a shared
// family's pairs out of order or one missing.
TEST_F(HyphTest, TheFamilyTableChecksWhatTheWalkChecks) {
  int_par(current_language) = 0;
  patterns("{.ab1c 1na}");
  for (int lang : {1, 3}) {
    int_par(current_language) = lang;
    patterns("{1na 1ca}");
  }
  pack();
  ASSERT_TRUE(packedtrieissound());
  std::vector<uint8_t> depth, language;
  std::vector<uint64_t> shared;
  ASSERT_TRUE(triefamilytable(depth, language, shared));
  ASSERT_FALSE(shared.empty());
  auto fits = [&](const std::vector<uint8_t>& d, const std::vector<uint8_t>& l,
                  const std::vector<uint64_t>& s) {
    return trielookupsfit(triefamilies{d.data(), l.data(), s.data(), s.size()});
  };
  EXPECT_TRUE(fits(depth, language, shared));
  EXPECT_TRUE(trielookupsfit(triefamilies{}));
  const uint32_t root0 = trietrl[1 + 0], root1 = trietrl[1 + 1];
  const uint32_t afterdot = trietrl[root0];  // the family after the left edge: depth 1
  const uint32_t aftera = trietrl[afterdot + 'a'];  // after ".a": depth 2
  ASSERT_EQ(depth[root0], 1);
  ASSERT_EQ(depth[afterdot], 1);
  ASSERT_EQ(depth[aftera], 2);
  ASSERT_EQ(depth[root1], trie_family_shared);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&, std::vector<uint8_t>&, std::vector<uint64_t>&)> change;
  } cases[] = {
      {"the root at depth 2", [&](auto& d, auto&, auto&) { d[root0] = 2; }},
      {"a family deeper than met", [&](auto& d, auto&, auto&) { d[aftera] = 3; }},
      {"a family of another language", [&](auto&, auto& l, auto&) { l[aftera] = 1; }},
      {"a reached family unreached", [&](auto& d, auto&, auto&) { d[aftera] = trie_family_unreached; }},
      {"a family with members empty", [&](auto& d, auto&, auto&) { d[aftera] = trie_family_empty; }},
      {"a shared family deeper", [&](auto&, auto&, auto& s) { s.front() += 1; }},
      {"a shared family's language missing", [&](auto&, auto&, auto& s) { s.erase(s.begin()); }},
      {"shared pairs out of order", [&](auto&, auto&, auto& s) { std::swap(s.front(), s.back()); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> d = depth, l = language;
    std::vector<uint64_t> s = shared;
    c.change(d, l, s);
    EXPECT_FALSE(fits(d, l, s)) << c.what;
  }
  // An operation that raises a value further left than its entry's depth allows is caught
  // both ways.
  for (int g = 1; g <= trieopptr; ++g) hyfdistance[g] = 3;
  EXPECT_FALSE(fits(depth, language, shared));
  EXPECT_FALSE(trielookupsfit(triefamilies{}));
}

// ---- The exception dictionary ----

// The word in slot h as its letters and language byte, or "" when empty.
std::string slot(int h) {
  if (hyphword[h] == 0) return "";
  std::string w(reinterpret_cast<const char*>(strpool + strstart[hyphword[h]]),
                length(hyphword[h]));
  w.back() = static_cast<char>('0' + w.back());
  return w;
}
std::vector<int> positions(int h) {
  std::vector<int> v;
  for (pointer p = hyphlist[h]; p != null; p = link(p)) v.push_back(info(p));
  return v;
}

TEST_F(HyphTest, ExceptionsFillTheHashThenTheOverflowSlotsInOrder) {
  // All four words hash to slot 152 in language 0.
  exceptions("{ab-c aae aca b-a-a}");
  EXPECT_EQ(hyphcount, 4);
  EXPECT_EQ(slot(152), "abc0");
  EXPECT_EQ(slot(607), "aae0");
  EXPECT_EQ(slot(608), "aca0");
  EXPECT_EQ(slot(609), "baa0");
  EXPECT_EQ(hyphlink[152], 608);
  EXPECT_EQ(hyphlink[607], 609);
  EXPECT_EQ(hyphlink[608], 610);
  EXPECT_EQ(hyphlink[609], 0);
  EXPECT_EQ(positions(152), std::vector<int>{2});
  EXPECT_EQ(positions(609), (std::vector<int>{2, 1}));

  exceptions("{a-bc}");  // entered again: the new positions, the same count
  EXPECT_EQ(hyphcount, 4);
  EXPECT_EQ(positions(152), std::vector<int>{1});

  int_par(current_language) = 1;  // the same letters in another language
  exceptions("{abc}");
  EXPECT_EQ(hyphcount, 5);
  int_par(current_language) = 0;

  eq_type(single_base + 'C') = cmd_char_num;  // \C: a character given by its code
  equiv(single_base + 'C') = 0;
  exceptions("{a -b - \\C`c\\C`d}");  // one letter or none: nothing entered
  EXPECT_EQ(hyphcount, 6);                // but letters given by code count: "cd"
  EXPECT_FALSE(logged("!")) << transcript();
}

TEST_F(HyphTest, ExceptionsOverridePatternsAndNeedNone) {
  patterns("{1na}");
  exceptions("{ba-nana -ca-na}");  // "-" before the first letter: position 0, never used
  pack();
  EXPECT_EQ(points("banana"), "ba-nana");
  EXPECT_EQ(points("cana"), "ca-na");
  EXPECT_EQ(points("nanana"), "na-na-na");
  curlang = 6;  // a language without patterns
  EXPECT_EQ(points("banana"), "banana");
  int_par(current_language) = 6;
  exceptions("{bana-na}");
  EXPECT_EQ(points("banana"), "bana-na");
}

TEST_F(HyphTest, ExceptionErrors) {
  exceptions("{a1b-c}");
  EXPECT_TRUE(logged("! Not a letter in a hyphenation exception")) << transcript();
  exceptions("{ab\\z cd}");
  EXPECT_TRUE(logged("! Improper \\hyphenation item")) << transcript();
  EXPECT_EQ(hyphcount, 2);  // "abc" (the 1 ignored) and "abcd" (the \z dropped)
  pack();
  EXPECT_EQ(points("abc"), "ab-c");
  EXPECT_EQ(points("abcd"), "abcd");
}

// ---- Rebuilding ligatures and kerns ----

TEST_F(HyphTest, LigaturesAndKernsAreRebuiltAroundEachHyphen) {
  patterns("{of1fi f1f y1o a1a}");
  pack();
  struct Case {
    const char* name;
    std::string word;   // letters of the text font; "k" a font kern of -0.8pt before 'o'
    std::string input;  // the list as the character loop leaves it, shown
    const char* expect;
  } cases[] = {
      // The ffi ligature is split: "f-" before the break, "fi" after, kept whole unbroken.
      {"ligature across the hyphen", "office", "", "o[f-|(fi)|1](ffi)ce"},
      // The word-end kern is recomputed; the second hyphen falls inside the rebuilt text.
      {"kern at the word's end", "offf", "", "o[f-|(ff)|3](ff)fk"},
      // The kern between Y and o is dropped on both sides of the break and kept unbroken.
      {"kern inside the word", "aYob", "", "a[Y-||2]Ykob"},
      // The post-break text starts after the left boundary: its kern before A.
      {"left boundary program", "baAb", "", "ba[-|k|0]Ab"},
  };
  for (const Case& c : cases) {
    start();
    for (char ch : c.word) {
      if (ch == 'Y') {
        chars(text, "Y");
        kern(-52429);
      } else {
        chars(text, std::string(1, ch));
      }
    }
    if (c.word == "offf") kern(13107);  // the boundary kern after a final f
    finish();
    run();
    EXPECT_EQ(result(), c.expect) << c.name;
  }
}

TEST_F(HyphTest, TheWordFinderReadsLigaturesAndKernsOfTheList) {
  patterns("{of1fi}");
  pack();
  start();
  chars(text, "o");
  const pointer f = getavail(), g = getavail(), i = getavail();
  font(f) = font(g) = font(i) = static_cast<quarterword>(text);
  character(f) = character(g) = 'f';
  character(i) = 'i';
  link(f) = g;
  link(g) = i;
  append(newligature(static_cast<quarterword>(text), 14, f));
  chars(text, "ce");
  finish();
  run();
  EXPECT_EQ(result(), "o[f-|(fi)|1](ffi)ce");
}

TEST_F(HyphTest, EveryKindOfLigatureSplitsAtAHyphen) {
  // xrligs has no hyphen character: the pre-break text holds the letters only, and each
  // discretionary asks for the hyphen again.
  patterns("{a1b c1d g1h m1n}");
  pack();
  int_par(trace_missing_chars) = 1;
  struct Case {
    const char *word, *expect;
  } cases[] = {
      {"aab", "a[a|b|1](ab)"},    // both replaced
      {"ccd", "c[c||2](c)kd"},    // the left replaced, then its kern with d
      {"ggh", "g[g||2]g()h"},     // one inserted between
      {"mmn", "m[m||3]m()kn"},    // inserted, the left finished, then a kern
  };
  for (const Case& c : cases) {
    start();
    chars(ligs, c.word);
    finish();
    run();
    EXPECT_EQ(result(), c.expect) << c.word;
  }
  const std::string log = transcript();
  int missing = 0;
  for (size_t k = log.find("Missing character: no -"); k != std::string::npos;
       k = log.find("Missing character: no -", k + 1))
    ++missing;
  EXPECT_EQ(missing, 4) << log;
}

}  // namespace
