// The Central European, Greek and Cyrillic layouts: where each language's letters sit and
// their case pairs, and UTF-8 lines decoded into them, a word at a time, with the markers
// that say a letter's layout.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine_state.h"
#include "frame/utf8input.h"
#include "memory/commands.h"
#include "mkrylgly/layouts.h"

using namespace xryl;
using enginestate::EngineState;
namespace mk = mkrylgly;

namespace {

// The code points of a UTF-8 string.
std::vector<uint32_t> points(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    uint32_t u;
    int kind;
    i += size_t(utf8next(reinterpret_cast<const unsigned char*>(s.data() + i), int(s.size() - i), u, kind));
    out.push_back(u);
  }
  return out;
}

// The capitals and small letters of each alphabet, in the same order.
struct Alphabet {
  const char* language;
  int layout;
  std::string capitals, smalls;
};
const Alphabet alphabets[] = {
    {"Polish", mk::layout_central, "ĄĆĘŁŃÓŚŹŻ", "ąćęłńóśźż"},
    {"Czech", mk::layout_central, "ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ", "áčďéěíňóřšťúůýž"},
    {"Slovak", mk::layout_central, "ÄĹĽÔŔ", "äĺľôŕ"},
    {"Hungarian", mk::layout_central, "ÖŐÜŰ", "öőüű"},
    {"Romanian", mk::layout_central, "ĂÂÎȘȚŞŢ", "ăâîșțşţ"},
    {"Baltic", mk::layout_central, "ĀĒĖĢĪĮĶĻŅŪŲ", "āēėģīįķļņūų"},
    {"Croatian", mk::layout_central, "ĐĆČ", "đćč"},
    {"Russian", mk::layout_cyrillic, "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
     "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"},
    {"Ukrainian", mk::layout_cyrillic, "ҐЄІЇ", "ґєії"},
    {"Belarusian", mk::layout_cyrillic, "Ў", "ў"},
    {"Serbian", mk::layout_cyrillic, "ЂЈЉЊЋЏ", "ђјљњћџ"},
    {"Macedonian", mk::layout_cyrillic, "ЃЅЌ", "ѓѕќ"},
    {"Greek", mk::layout_greek, "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩΆΈΉΊΌΎΏΪΫ",
     "αβγδεζηθικλμνξοπρστυφχψωάέήίόύώϊϋ"},
};

// Every letter of each language has a code of its layout's own half, and the capital and
// the small letter are each other's case partners.
TEST(Layouts, EveryLanguagesLettersHaveCodesAndCasePairs) {
  for (const Alphabet& a : alphabets) {
    SCOPED_TRACE(a.language);
    const std::vector<uint32_t> up = points(a.capitals), low = points(a.smalls);
    ASSERT_EQ(up.size(), low.size());
    for (size_t i = 0; i < up.size(); ++i) {
      const int cu = mk::code_in(a.layout, up[i]), cl = mk::code_in(a.layout, low[i]);
      ASSERT_GE(cu, 128) << std::hex << up[i];
      ASSERT_GE(cl, 128) << std::hex << low[i];
      EXPECT_EQ(mk::lower_in(a.layout, cu), cl);
      EXPECT_EQ(mk::lower_in(a.layout, cl), cl);
      EXPECT_EQ(mk::upper_in(a.layout, cl), cu);
      EXPECT_EQ(mk::upper_in(a.layout, cu), cu);
      uint32_t text[4], fallback;
      ASSERT_TRUE(mk::slot_in(a.layout, cl, text, fallback));
      EXPECT_EQ(text[0], low[i]);
      EXPECT_EQ(text[1], 0u);
    }
  }
}

// The codes the layouts promise: Russian as the Unicode rows (capitals at 192, small
// letters at 224), Greek at its code point less 0x2D0, the Latin-1 letters of Central
// Europe at their Latin-1 codes, each Central European small letter 32 above its capital;
// final sigma is a small letter whose capital is sigma's; dotless i and dotted I have
// partners in ASCII.
TEST(Layouts, CodesFollowTheLayoutsRules) {
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(mk::code_in(mk::layout_cyrillic, 0x410 + i), 192 + i);
    EXPECT_EQ(mk::code_in(mk::layout_cyrillic, 0x430 + i), 224 + i);
  }
  for (uint32_t u : points("ΆΈΉΊΌΎΏΑΩάέήίαωϊϋΐΰ")) EXPECT_EQ(mk::code_in(mk::layout_greek, u), int(u - 0x2D0));
  for (uint32_t u : points("ÁÂÄÇÉËÍÎÓÔÕÖÚÜÝáâäçéëíîóôõöúüý")) EXPECT_EQ(mk::code_in(mk::layout_central, u), int(u));
  for (uint32_t u : points("ĄĆĘŁŃŚŹŻČĎĚŇŘŠŤŮŽŐŰĂȘȚ")) {
    const int c = mk::code_in(mk::layout_central, u);
    EXPECT_EQ(mk::lower_in(mk::layout_central, c), c + 32) << std::hex << u;
  }
  const int sigma = mk::code_in(mk::layout_greek, 0x3C3), final = mk::code_in(mk::layout_greek, 0x3C2);
  EXPECT_EQ(mk::lower_in(mk::layout_greek, final), final);
  EXPECT_EQ(mk::upper_in(mk::layout_greek, final), mk::upper_in(mk::layout_greek, sigma));
  EXPECT_EQ(mk::lower_in(mk::layout_central, mk::code_in(mk::layout_central, 0x130)), 'i');
  EXPECT_EQ(mk::upper_in(mk::layout_central, mk::code_in(mk::layout_central, 0x131)), 'I');
  // The shared half: ASCII and the quotes are every layout's, at the text layout's codes.
  for (int l = 0; l < mk::layout_count; ++l) {
    EXPECT_EQ(mk::code_in(l, 'A'), 'A');
    EXPECT_EQ(mk::code_in(l, 0x201C), 18);
    EXPECT_EQ(mk::code_in(l, 0x2014), 23);
  }
  // No code of a layout stands for two characters, and each names only its own.
  for (int l = 1; l < mk::layout_count; ++l)
    for (int c = 128; c < 256; ++c) {
      uint32_t text[4], fallback;
      if (mk::slot_in(l, c, text, fallback)) {
        EXPECT_EQ(mk::code_in(l, text[0]), c) << l << " " << c;
      }
    }
  EXPECT_EQ(mk::layout_by_name("greek"), mk::layout_greek);
  EXPECT_EQ(mk::layout_by_name("klingon"), -1);
}

struct LayoutLines : EngineState {
  // The markers of the three layouts set up, as plain does.
  void markers() {
    for (int l = 1; l <= layout_marker_count; ++l) {
      cat_code(l) = cmd_active_char;
      eq_type(active_base + l) = cmd_char_num;
      equiv(active_base + l) = l;
    }
  }
  // The codes a UTF-8 line decodes into.
  std::vector<int> decoded(const std::string& line) {
    first = 0;
    std::memcpy(buffer, line.data(), line.size());
    const int end = decodeutf8line(0, int(line.size()));
    return std::vector<int>(buffer, buffer + end);
  }
};

// Code c of layout l as it comes out of the decoder: the marker, then the code.
std::vector<int> marked(int l, uint32_t u) { return {l, mk::code_in(l, u)}; }
std::vector<int> cat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A word goes into the first layout that holds all its letters, every letter of that
// layout marked and its leading ASCII letters after one marker; shared characters and
// other words are as the text layout has them.
TEST_F(LayoutLines, WordsGoIntoOneLayoutWhole) {
  markers();
  const int ce = mk::layout_central, gr = mk::layout_greek, cy = mk::layout_cyrillic;
  const struct { const char* name; std::string line; std::vector<int> codes; } cases[] = {
      {"text layout only", "Café œil", {'C', 'a', 'f', 233, ' ', 130, 'i', 'l'}},
      {"Polish word with ó and ł", "Łódź",
       cat({marked(ce, 0x141), marked(ce, 0xF3), {'d'}, marked(ce, 0x17A)})},
      {"leading ASCII joins", "Zaż",
       cat({{ce, 'Z', 'a'}, marked(ce, 0x17C)})},
      {"Greek letter in a Latin word", "abγde", cat({{gr, 'a', 'b'}, marked(gr, 0x3B3), {'d', 'e'}})},
      {"quotes are shared", "“Да”", cat({{18}, marked(cy, 0x414), marked(cy, 0x430), {19}})},
      {"a word after stays in the text layout", "ж é",
       cat({marked(cy, 0x436), {' ', 233}})},
      {"no one layout holds both", "éж", cat({{233}, marked(cy, 0x436)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decoded(c.line), c.codes);
    EXPECT_EQ(linefaultcount, 0);
  }
}

// Marking makes a line longer where a word begins with ASCII letters; the line keeps
// every character.
TEST_F(LayoutLines, MarkedLinesMayGrow) {
  markers();
  std::string line, expect;
  std::vector<int> want;
  for (int i = 0; i < 50; ++i) {
    line += "dź ";
    const auto w = cat({{mk::layout_central, 'd'}, marked(mk::layout_central, 0x17A), {' '}});
    want.insert(want.end(), w.begin(), w.end());
  }
  EXPECT_GT(want.size(), line.size());
  EXPECT_EQ(decoded(line), want);
}

// Lines of random pieces (letters of every layout, ASCII, faults, signs) never overrun the
// buffer, and every marker stands before a letter of its layout or an ASCII letter.
TEST_F(LayoutLines, RandomLinesKeepTheMarkersRules) {
  markers();
  const std::string pieces[] = {"a", "Z", " ", ".", "\\", "ж", "Ё", "ґ", "ź", "ó", "ł", "é", "ß", "γ", "ς",
                                "ώ", "“", "—", "\xA0", "\xAD", "中", "\x80", "\xC3", "\xE2\x82", "ﬁ", "№"};
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 2000; ++round) {
    std::string line;
    const int n = int(next() % 40);
    for (int i = 0; i < n; ++i) line += pieces[next() % (sizeof pieces / sizeof pieces[0])];
    const std::vector<int> codes = decoded(line);
    ASSERT_LE(codes.size(), line.size() + line.size() / 2 + 1) << line;
    for (size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] < 1 || codes[i] > 3) continue;
      ASSERT_LT(i + 1, codes.size()) << line;
      const int c = codes[i + 1];
      const bool ascii_letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
      uint32_t text[4], fallback;
      EXPECT_TRUE(ascii_letter || (c >= 128 && mk::slot_in(codes[i], c, text, fallback))) << line;
    }
  }
}

// Without markers (a format that does not set them up) and for characters no layout has,
// the character is the fault it always was, and the rest of the line is kept.
TEST_F(LayoutLines, CharactersOfNoUsableLayoutAreFaults) {
  EXPECT_EQ(decoded("aжb"), (std::vector<int>{'a', 'b'}));
  ASSERT_EQ(linefaultcount, 1);
  EXPECT_EQ(linefaults[0].kind, utf8_outside);
  EXPECT_EQ(linefaults[0].value, 0x436u);
  markers();
  EXPECT_EQ(decoded("ж中ж"), cat({marked(3, 0x436), marked(3, 0x436)}));
  ASSERT_EQ(linefaultcount, 1);
  EXPECT_EQ(linefaults[0].value, 0x4E2Du);
}

// A marked character prints in its layout, as UTF-8, and the marker prints as nothing:
// what a document writes reads back as typed.
TEST_F(LayoutLines, MarkedCharactersPrintAsTyped) {
  markers();
  unicodeinput = 1;
  selector = sel_terminal;
  for (int c : decoded("Żółw ψ")) printchar(c);
  unicodeinput = 0;
  EXPECT_EQ(terminal(), "Żółw ψ");
}

}  // namespace
