// End-to-end cases of an author's text in plain: UTF-8 input and its faults, the 8-bit
// switch, the typographic ligatures of the text faces, the accents, letters and signs of
// plain, characters missing from a font, and words with accented letters hyphenated.
// Documents run through xvirryl and are read back from their page files.
#include <gtest/gtest.h>
#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>
#include "../../tools/dviformat.h"
#include "pagefile.h"
#include "plaindoc.h"
#include "runcase.h"

using namespace runcase;

namespace {

using plaindoc::typeset;

Setting setting_of(const std::string& dir) { return read_pages<Setting>(dir + "/doc.dvi"); }

// The codes a document sets, without the page number at the foot (the last code).
std::vector<int> codes_of(const std::string& doc) {
  const std::string dir = fresh_dir();
  Result r = typeset(dir, doc + "\n\\footline={}\\bye\n");
  EXPECT_EQ(r.status, 0) << r.out;
  return setting_of(dir).codes;
}

std::string utf8(uint32_t u) {
  std::string s;
  if (u < 0x80) {
    s += char(u);
  } else if (u < 0x800) {
    s += char(0xC0 | (u >> 6));
    s += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    s += char(0xE0 | (u >> 12));
    s += char(0x80 | ((u >> 6) & 0x3F));
    s += char(0x80 | (u & 0x3F));
  } else {
    s += char(0xF0 | (u >> 18));
    s += char(0x80 | ((u >> 12) & 0x3F));
    s += char(0x80 | ((u >> 6) & 0x3F));
    s += char(0x80 | (u & 0x3F));
  }
  return s;
}

// The page file less its preamble comment, which holds the time of the run.
std::string pages_without_comment(const std::string& dir) {
  const std::string s = read_file(dir + "/doc.dvi");
  return s.size() < 15 ? s : s.substr(15 + static_cast<unsigned char>(s[14]));
}

// The characters of the text layout with their codes (the table of "Real fonts: mkrylgly"
// in the README), but the no-break space and the soft hyphen, which are commands.
std::vector<std::pair<uint32_t, int>> layout_characters() {
  std::vector<std::pair<uint32_t, int>> layout = {
      {0x2018, 16}, {0x2019, 17}, {0x201C, 18}, {0x201D, 19}, {0x201A, 20}, {0x201E, 21},
      {0x2013, 22}, {0x2014, 23}, {0x2039, 24}, {0x203A, 25}, {0x2026, 26}, {0x2022, 27},
      {0x0131, 28}, {0x2212, 29}, {0x20AC, 128}, {0x0152, 129}, {0x0153, 130}, {0x0160, 131},
      {0x0161, 132}, {0x017D, 133}, {0x017E, 134}, {0x0178, 135}, {0x2020, 136},
      {0x2021, 137}, {0x2030, 138}, {0x2122, 139}, {0x0141, 140}, {0x0142, 141},
      {0x02C6, 142}, {0x02DC, 143}, {0x02D8, 144}, {0x02C7, 145}, {0x02DD, 146},
      {0x02DA, 147}, {0x02D9, 148}, {0x02DB, 149}, {0x0237, 152}};
  for (uint32_t u = 0xA1; u <= 0xFF; u++)
    if (u != 0xAD) layout.push_back({u, int(u)});
  return layout;
}

// Every character of the layout typed in UTF-8 sets its code, each alone between spaces.
TEST(TextRun, EveryLayoutCharacterTypedInUtf8SetsItsCode) {
  NEED_FACES();
  std::string doc;
  std::vector<int> want;
  for (auto [u, code] : layout_characters()) {
    doc += utf8(u) + " ";
    want.push_back(code);
  }
  EXPECT_EQ(codes_of(doc), want);
  // The ligatures of the layout are typed as their letters, which the faces join again.
  EXPECT_EQ(codes_of(utf8(0xFB00) + " " + utf8(0xFB01) + " " + utf8(0xFB02) + " " +
                     utf8(0xFB03) + " " + utf8(0xFB04)),
            codes_of("ff fi fl ffi ffl"));
}

// Text typed in UTF-8 comes back as typed from the drawn pages: a sentence, then every
// character of the layout (the text extractor's spaces are not compared).
TEST(TextRun, Utf8TextComesBackFromThePdf) {
  NEED_FACES();
  if (!file_exists(bin("xryl-render")) || !file_exists("/usr/bin/pdftotext"))
    GTEST_SKIP() << "no renderer or no pdftotext";
  std::string text =
      "Café, L’œil, “quotes” – dashes — naïve façade, Ærø Łódz €5 ¿Sí? ¡Olé! Œuvre ™ † ‰\n\n";
  for (auto [u, code] : layout_characters()) text += utf8(u) + " ";
  const std::string dir = fresh_dir();
  ASSERT_EQ(typeset(dir, text + "\n\\footline={}\\bye\n").status, 0);
  ASSERT_EQ(run(bin("xryl-render"), {"doc.dvi", "-o", "doc.pdf"}, dir,
                isolated_env(dir)).status, 0);
  Result t = run("/usr/bin/pdftotext", {"doc.pdf", "-"}, dir, isolated_env(dir));
  auto solid = [](const std::string& s) {
    std::string r;
    for (char c : s)
      if (c != ' ' && c != '\n' && c != '\f') r += c;
    return r;
  };
  EXPECT_EQ(solid(t.out), solid(text));
}

// ASCII quotes and dashes and the accent commands give the very page file that the
// same text typed in UTF-8 gives.
TEST(TextRun, AsciiFormsAndAccentCommandsGiveTheSamePagesAsUtf8) {
  NEED_FACES();
  const std::string ascii =
      "``Caf\\'e,'' L'\\oe il -- na\\\"\\i ve --- fa\\c cade. ?`Qu\\'e? !`Ol\\'e! "
      ",,Gru\\ss'' `Ma\\~nana' \\L\\'od, \\AE r\\o, \\v Sto, \\euro 5.";
  const std::string typed =
      "“Café,” L’œil – naïve — façade. ¿Qué? ¡Olé! „Gruß” ‘Mañana’ Łód, Ærø, Što, €5.";
  const std::string a = fresh_dir();
  ASSERT_EQ(typeset(a, ascii + "\n\\bye\n").status, 0);
  const std::string u = fresh_dir();
  ASSERT_EQ(typeset(u, typed + "\n\\bye\n").status, 0);
  EXPECT_EQ(pages_without_comment(a), pages_without_comment(u));
}

// Bytes that are no UTF-8 character, and characters the layout lacks: each one error
// naming the line and the character or bytes; the rest of the line is still set.
TEST(TextRun, BadInputIsAnErrorWithTheLineAndTheCharacter) {
  NEED_FACES();
  const struct { const char* name; std::string bytes; std::string message; } cases[] = {
      {"cjk", utf8(0x4E2D), "The character U+4E2D is in none of the text faces' layouts."},
      {"emoji", utf8(0x1F600), "The character U+1F600 is in none of the text faces' layouts."},
      {"lone continuation", "\x80", "Invalid UTF-8 input: byte 0x80 starts no character."},
      {"no lead byte", "\xFF", "Invalid UTF-8 input: byte 0xFF starts no character."},
      {"cut by the line end", "\xC3\n",
       "Invalid UTF-8 input: byte 0xC3 ends before its character is complete."},
      {"cut by a letter", "\xE2\x80x",
       "Invalid UTF-8 input: bytes 0xE2 0x80 end before their character is complete."},
      {"overlong", "\xC0\xAF",
       "Invalid UTF-8 input: bytes 0xC0 0xAF are an overlong form of U+002F."},
      {"surrogate", "\xED\xA0\x80",
       "Invalid UTF-8 input: bytes 0xED 0xA0 0x80 stand for the surrogate U+D800."},
      {"beyond", "\xF4\x90\x80\x80",
       "Invalid UTF-8 input: bytes 0xF4 0x90 0x80 0x80 lie past U+10FFFF."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = fresh_dir();
    Result r = typeset(dir, "word\nbefore " + c.bytes + "after\n\\bye\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(occurrences(r.out, "\n! "), 1) << r.out;
    EXPECT_TRUE(has(r.out, "\n! " + c.message + "\nline 2 before \n")) << r.out;
    std::string set;
    for (int code : setting_of(dir).codes) set += char(code);
    EXPECT_TRUE(has(set, "wordbefore")) << set;
    EXPECT_TRUE(has(set, "after")) << set;
  }
}

// A line with more faults than are shown: the first ones, then how many more.
TEST(TextRun, ManyFaultsOnOneLineAreCounted) {
  NEED_FACES();
  const std::string dir = fresh_dir();
  Result r = typeset(dir, std::string(11, '\x80') + "\n\\bye\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(occurrences(r.out, "! Invalid UTF-8 input: byte 0x80 starts no character."), 8);
  EXPECT_TRUE(has(r.out, "! More faults on this line were left out: 3.")) << r.out;
}

// The layout's letters are letters: they change case (ß and ı have no capital of their
// own in the layout; ı's is I) and may be part of a command's name.
TEST(TextRun, AccentedLettersAreLetters) {
  NEED_FACES();
  EXPECT_EQ(codes_of("\\uppercase{éœÿßıł}\\lowercase{ÉŒŸŁ} \\def\\café{ok}\\café"),
            (std::vector<int>{201, 129, 135, 223, 'I', 140, 233, 130, 255, 141, 'o', 'k'}));
}

// \latinoneinput reads bytes as their own codes until \utfeightinput.
TEST(TextRun, TheEightBitSwitchReadsBytesAsCodes) {
  NEED_FACES();
  EXPECT_EQ(codes_of("\\latinoneinput\ncaf\xE9 \xC3\xA9\n\\utfeightinput\ncaf\xC3\xA9"),
            (std::vector<int>{'c', 'a', 'f', 0xE9, 0xC3, 0xA9, 'c', 'a', 'f', 0xE9}));
}

// Without plain the engine reads bytes as their codes and prints the others in the caret
// notation, as it always did: UTF-8 is plain's choice, not the engine's.
TEST(TextRun, TheInitialisingVariantReadsBytes) {
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", "\\categorycode`\\{=1 \\categorycode`\\}=2 "
                               "\\message{[\\number`\xC3\\number`\xA9]\xC3\xA9\x80}\\stop\n");
  Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir, isolated_env(dir));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "[195169]^^c3^^a9^^80")) << r.out;
}

// The text faces turn ASCII quotes and dashes into the typographic ones; the monospace
// face sets every ASCII character as it stands; the straight forms stay at hand.
TEST(TextRun, TypographicLigaturesInTextFacesOnly) {
  NEED_FACES();
  const std::string dir = fresh_dir();
  ASSERT_EQ(typeset(dir, "``a'' `b' c's -- --- ,,d ?` !`\\endpar\n"
                         "\\straightquote\\straightdoublequote\\endpar\n"
                         "{\\tt ``a'' `b' -- ,, ?`}\n\\footline={}\\bye\n").status, 0);
  Setting s = setting_of(dir);
  std::vector<int> rm, tt;
  for (size_t k = 0; k < s.codes.size(); k++)
    (s.faces[k] == "plain-mono" ? tt : rm).push_back(s.codes[k]);
  EXPECT_EQ(rm, (std::vector<int>{18, 'a', 19, 16, 'b', 17, 'c', 17, 's', 22, 23, 21, 'd',
                                  191, 161, 150, '"'}));
  EXPECT_EQ(tt, (std::vector<int>{'`', '`', 'a', '\'', '\'', '`', 'b', '\'', '-', '-', ',', ',',
                                  '?', '`'}));
}

// The commands an author types for characters: each alone between bars.
TEST(TextRun, AuthorCommandsSetTheirCharacters) {
  NEED_FACES();
  const struct { const char* command; std::vector<int> codes; } cases[] = {
      {"\\%", {'%'}}, {"\\&", {'&'}}, {"\\$", {'$'}}, {"\\#", {'#'}}, {"\\_", {'_'}},
      {"\\{", {'{'}}, {"\\}", {'}'}}, {"\\textbackslash", {'\\'}},
      {"\\ss", {223}}, {"\\ae", {230}}, {"\\AE", {198}}, {"\\oe", {130}}, {"\\OE", {129}},
      {"\\o", {248}}, {"\\O", {216}}, {"\\aa", {229}}, {"\\AA", {197}}, {"\\l", {141}},
      {"\\L", {140}}, {"\\i", {28}}, {"\\j", {152}}, {"\\copyright", {169}}, {"\\S", {167}},
      {"\\P", {182}}, {"\\pounds", {163}}, {"\\euro", {128}}, {"\\degree", {176}},
      // Letters the layout has precomposed.
      {"\\'e", {233}}, {"\\`a", {224}}, {"\\^o", {244}}, {"\\\"u", {252}}, {"\\~n", {241}},
      {"\\c c", {231}}, {"\\r A", {197}}, {"\\v s", {132}}, {"\\\"y", {255}}, {"\\\"Y", {135}},
      {"\\'\\i", {237}}, {"\\^{\\i}", {238}}, {"\\'{E}", {201}},
      // Built: the accent above the letter, or below it for the cedilla and the ogonek.
      // (Letters of the Central European layout are its own: see scripts_run.cpp.)
      {"\\u e", {144, 'e'}}, {"\\H a", {146, 'a'}}, {"\\.x", {148, 'x'}}, {"\\=y", {175, 'y'}},
      {"\\v x", {145, 'x'}}, {"\\'w", {180, 'w'}}, {"\\r e", {147, 'e'}},
      {"\\c x", {184, 'x'}}, {"\\k x", {149, 'x'}},
      // An empty argument: the accent alone.
      {"\\'{}", {180}}, {"\\~{}", {143}}, {"\\c{}", {184}},
  };
  std::string doc;
  std::vector<int> want;
  for (const auto& c : cases) {
    doc += std::string(c.command) + "|";
    want.insert(want.end(), c.codes.begin(), c.codes.end());
    want.push_back('|');
  }
  EXPECT_EQ(codes_of(doc), want);
}

// Accent commands written to a file (a table of contents, say) read back as the same
// letters: the layout's own letters are written as themselves.
TEST(TextRun, AccentCommandsReadBackFromAWrittenFile) {
  NEED_FACES();
  const std::string text = "Caf\\'e \\\"\\i \\v S \\c s \\H o \\ss";
  const std::string dir = fresh_dir();
  ASSERT_EQ(typeset(dir, "\\immediate\\openwrite3=toc \\immediate\\write3{" + text +
                             "}\\immediate\\closewrite3 " + text + "|\\input toc\n"
                             "\\footline={}\\bye\n").status, 0);
  EXPECT_TRUE(has(read_file(dir + "/toc.ryl"), "Café ïŠ ")) << read_file(dir + "/toc.ryl");
  std::vector<int> codes = setting_of(dir).codes;
  const auto bar = std::find(codes.begin(), codes.end(), '|');
  ASSERT_NE(bar, codes.end());
  EXPECT_EQ(std::vector<int>(codes.begin(), bar), std::vector<int>(bar + 1, codes.end()));
}

// \today is the run's date in English; \, is a thin space in text.
TEST(TextRun, TodayAndTheThinSpace) {
  NEED_FACES();
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
  const std::string want = std::to_string(t.tm_mday) + " " + months[t.tm_mon] + " " +
                           std::to_string(t.tm_year + 1900);
  const std::string dir = fresh_dir();
  Result r = typeset(dir, "\\message{[\\today]}\\setbox1\\hbox{l\\,l}"
                          "\\message{[\\the\\boxwidth1]}\\setbox1\\hbox{ll}"
                          "\\message{[\\the\\boxwidth1]}\\stop\n");
  EXPECT_TRUE(has(r.out, "[" + want + "]")) << r.out;
  // The thin space is a sixth of the quad (10pt) wider than the two letters alone.
  const size_t a = r.out.find("[", r.out.find(want)) , b = r.out.find("[", a + 1);
  ASSERT_NE(b, std::string::npos) << r.out;
  const double with = std::stod(r.out.substr(a + 1)), without = std::stod(r.out.substr(b + 1));
  EXPECT_NEAR(with - without, 10.0 / 6, 0.001) << r.out;
}

// A character the current font lacks is told on the terminal once per font and counted
// at the end; the transcript has every occurrence. It is no error.
TEST(TextRun, MissingCharactersAreToldOnceAndCounted) {
  NEED_FACES();
  const std::string dir = fresh_dir();
  Result r = typeset(dir, "{\\nullfont é é x} {\\nullfont é}\n\\bye\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(occurrences(r.out, "Missing character: no é in font nullfont!"), 1) << r.out;
  EXPECT_EQ(occurrences(r.out, "Missing character: no x in font nullfont!"), 1) << r.out;
  EXPECT_TRUE(has(r.out, "\n2 characters were missing from fonts; see the transcript\n"))
      << r.out;
  EXPECT_EQ(occurrences(transcript(dir), "Missing character: no é in font nullfont!"), 3);
}

// Words with accented letters hyphenate at their patterns' points: the letters' lower-case
// codes make the patterns match, capitals included. The text layer is read on its own,
// with patterns of this test, in the initialising variant.
TEST(TextRun, AccentedWordsHyphenateAtTheirPatterns) {
  NEED_FACES();
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl",
             "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6 "
             "\\categorycode`\\^=7\n\\input plain-text\n"
             "\\patterns{är1g 1ße é1t 1pa 1ña}\n"
             "\\font\\x=plain-serif \\x \\hyphenatecapitalised=1 \\defaulthyphencharacter=`\\-\n"
             "\\minlefthyphenfragment=1 \\minrighthyphenfragment=1 \\hyphencharacter\\x=`\\-\n"
             "\\setbox0\\vbox{\\linewidth=16000pt \\lastlinefillglue=0pt \\firstpasstolerance=-1 "
             "\\secondpasstolerance=-1 \\hboxbadnesslimit=0 \\boxdisplaydepth=0\n"
             "\\noindent\\hskip0pt Ärger Straße société España\\endpar}\\stop\n");
  run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir, plaindoc::env_for(dir));
  EXPECT_TRUE(has(transcript(dir), "Är-ger Stra-ße socié-té Es-pa-ña")) << transcript(dir);
}

// File names typed in UTF-8 name the host's UTF-8 files, and the job is named after them.
TEST(TextRun, Utf8FileNames) {
  NEED_FACES();
  const std::string dir = fresh_dir();
  write_file(dir + "/café.ryl", "\\immediate\\openwrite3=œuvre \\immediate\\write3{Ça va}"
                                "\\immediate\\closewrite3 \\input œuvre\n\\bye\n");
  Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "café"}, dir,
                 plaindoc::env_for(dir));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "(café.ryl (œuvre.ryl)")) << r.out;
  EXPECT_TRUE(has(r.out, "Output written on café.dvi")) << r.out;
  EXPECT_EQ(read_file(dir + "/œuvre.ryl"), "Ça va\n");
  EXPECT_TRUE(file_exists(dir + "/café.log"));
}

// With plain's own patterns, a capitalised word with accented letters breaks where its
// lower-case form does, and both break somewhere.
TEST(TextRun, CapitalisedAccentedWordsBreakAsInLowerCase) {
  NEED_FACES();
  const struct { const char* language; const char* upper; const char* lower; } words[] = {
      {"german", "Größenordnung", "größenordnung"}, {"german", "Übergröße", "übergröße"},
      {"german", "Bäckerei", "bäckerei"}, {"french", "Électricité", "électricité"},
      {"french", "Société", "société"},
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.upper);
    const std::string dir = fresh_dir();
    Result r = typeset(dir, std::string("\\uselanguage{") + w.language + "}\\showhyphens{" +
                                w.upper + " " + w.lower + "}\\stop\n");
    if (has(r.out, "Unknown language")) GTEST_SKIP() << "plain has no " << w.language;
    const std::string shown = line_containing(r.out, "\\tenrm ");
    const size_t at = shown.find("\\tenrm ") + 7;
    const size_t space = shown.find(' ', at);
    ASSERT_NE(space, std::string::npos) << r.out;
    std::string upper = shown.substr(at, space - at), lower = shown.substr(space + 1);
    EXPECT_TRUE(has(lower, "-")) << shown;
    // The two differ in their first letter only.
    auto rest = [](const std::string& word) {
      const unsigned char b = word.empty() ? 0 : static_cast<unsigned char>(word[0]);
      return word.substr(std::min(word.size(), size_t(b < 0x80 ? 1 : b < 0xE0 ? 2 : 3)));
    };
    EXPECT_EQ(rest(upper), rest(lower)) << shown;
  }
}

}  // namespace
