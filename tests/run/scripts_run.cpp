// End-to-end cases of text beyond Western Europe in plain: Central European, Greek and
// Cyrillic paragraphs set in the faces' companions and read back from the drawn pages,
// mixed scripts in one word and one line, case changes, hyphenation of a word in another
// layout, and the letters a formula refuses. Documents run through xvirryl.
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "../../tools/dviformat.h"
#include "pagefile.h"
#include "plaindoc.h"
#include "runcase.h"

using namespace runcase;

namespace {

using plaindoc::typeset;

// The document's pages as set, with the page number left out.
Setting set_pages(const std::string& doc, Result* result = nullptr) {
  const std::string dir = fresh_dir();
  Result r = typeset(dir, doc + "\n\\footline={}\\bye\n");
  EXPECT_EQ(r.status, 0) << r.out;
  if (result) *result = r;
  return read_pages<Setting>(dir + "/doc.dvi");
}

// Text without the spaces and line ends a text extractor adds or drops, and with a word
// broken at a line end joined again.
std::string solid(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '-' && i + 1 < s.size() && s[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (s[i] != ' ' && s[i] != '\n' && s[i] != '\f') r += s[i];
  }
  return r;
}

bool installed(const std::string& family) {
  if (!file_exists("/usr/bin/fc-list")) return false;
  return !run("/usr/bin/fc-list", {":family=" + family}, fresh_dir()).out.empty();
}

const char* const paragraphs =
    "Zażółć gęślą jaźń, pchnąć w tę łódź jeża lub ośm skrzyń fig.\n\n"
    "Příliš žluťoučký kůň úpěl ďábelské ódy.\n\n"
    "Árvíztűrő tükörfúrógép, öt hűtőszekrény.\n\n"
    "Съешь же ещё этих мягких французских булок да выпей чаю.\n\n"
    "Чуєш їх, доцю, га? Кумедна ж ти, прощайся без ґольфів!\n\n"
    "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία, ταχίστη αλώπηξ.\n\n";

// The show page: a paragraph each of Polish, Czech, Hungarian, Russian, Ukrainian and
// Greek in plain's faces and in P052 comes back from the drawn pages as typed, and no
// character is missing from any face.
TEST(ScriptsRun, ParagraphsOfSixLanguagesComeBackAsTyped) {
  NEED_FACES();
  if (!file_exists(bin("xryl-render")) || !file_exists("/usr/bin/pdftotext"))
    GTEST_SKIP() << "no renderer or no pdftotext";
  std::vector<std::string> families = {""};
  if (installed("P052") && file_exists(bin("mkrylgly"))) families.push_back("P052");
  for (const std::string& family : families) {
    SCOPED_TRACE(family.empty() ? "plain's faces" : family);
    const std::string dir = fresh_dir();
    const std::string doc = (family.empty() ? "" : "\\fontfamily{" + family + "}\n") + paragraphs +
                            "{\\it Łódź Ёжик Ωμέγα} {\\bf Łódź Ёжик Ωμέγα} {\\tt Łódź Ёжик}\n";
    Result r = typeset(dir, doc + "\\footline={}\\bye\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(has(read_file(dir + "/doc.log"), "Missing character")) << read_file(dir + "/doc.log");
    ASSERT_EQ(run(bin("xryl-render"), {"doc.dvi", "-o", "doc.pdf"}, dir, plaindoc::env_for(dir)).status, 0);
    Result t = run("/usr/bin/pdftotext", {"doc.pdf", "-"}, dir, isolated_env(dir));
    const std::string want = std::string(paragraphs) + "Łódź Ёжик Ωμέγα Łódź Ёжик Ωμέγα Łódź Ёжик";
    EXPECT_EQ(solid(t.out), solid(want));
    // The engine's own PDF too, whose text maps come from the companions' glyph maps.
    if (plaindoc::build_writes_pdf()) {
      ASSERT_EQ(run(bin("xvirryl"), {"-interaction=nonstopmode", "-output-format=pdf", "doc"}, dir,
                    plaindoc::env_for(dir)).status, 0);
      Result e = run("/usr/bin/pdftotext", {"doc.pdf", "-"}, dir, isolated_env(dir));
      EXPECT_EQ(solid(e.out), solid(want));
    }
    // Each layout's faces were loaded: the page file names the companions.
    const Setting s = read_pages<Setting>(dir + "/doc.dvi");
    for (const std::string layout : {"-centraleuropean", "-greek", "-cyrillic"}) {
      bool used = false;
      for (const auto& f : s.faces)
        used = used || (f.size() > layout.size() && f.compare(f.size() - layout.size(), std::string::npos, layout) == 0);
      EXPECT_TRUE(used) << layout;
    }
  }
}

// A Greek letter inside a Latin word sets the whole word in the Greek companion, with no
// space; a Russian quotation in an English paragraph sets its words in the Cyrillic
// companion and the English in the face itself.
TEST(ScriptsRun, MixedTextSetsInTheRightFaces) {
  NEED_FACES();
  const Setting s = set_pages("He said “Привет, мир” and left.");
  const std::vector<int> russian = {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0xEC, 0xE8, 0xF0};
  std::vector<int> cyrillic;
  for (size_t i = 0; i < s.codes.size(); ++i)
    if (s.faces[i] == "plain-serif-cyrillic" && s.codes[i] >= 128) cyrillic.push_back(s.codes[i]);
  EXPECT_EQ(cyrillic, russian);  // П р и в е т, м и р: U+041F less 0x350, and so on
  ASSERT_GE(s.codes.size(), 14u);
  for (size_t i : {size_t(0), size_t(1), s.codes.size() - 2, s.codes.size() - 3})
    EXPECT_EQ(s.faces[i], "plain-serif") << i;
  // The word in the box: every letter in one face, gamma among them, and no glue.
  const std::string dir = fresh_dir();
  typeset(dir, "\\boxdisplaydepth=10 \\boxdisplaybreadth=100 \\setbox0\\hbox{wordγinside}\\showbox0 \\bye\n");
  const std::string log = read_file(dir + "/doc.log");
  const size_t from = log.find("> \\box0=");
  ASSERT_NE(from, std::string::npos) << log;
  const std::string box = log.substr(from, log.find("OK", from) - from);
  EXPECT_FALSE(has(box, "\\glue")) << box;
  EXPECT_TRUE(has(box, ".\\tenrm/greek d\n.\\tenrm/greek γ\n.\\tenrm/greek i\n")) << box;
  const Setting w = set_pages("wordγinside");
  EXPECT_EQ(w.codes, (std::vector<int>{'w', 'o', 'r', 'd', 0xE3, 'i', 'n', 's', 'i', 'd', 'e'}));
  for (const std::string& f : w.faces) EXPECT_EQ(f, "plain-serif-greek");
}

// \uppercase and \lowercase of each script give the page the capitals (or small letters)
// typed would give; final sigma's capital is sigma's.
TEST(ScriptsRun, CaseChangesGiveEachScriptsCapitals) {
  NEED_FACES();
  const Setting changed = set_pages(
      "\\uppercase{zażółć gęślą příliš űrő съешь їжак ђак ξεσκεπάζω ς}\n"
      "\\lowercase{ZAŻÓŁĆ GĘŚLĄ PŘÍLIŠ ŰRŐ СЪЕШЬ ЇЖАК ЂАК ΞΕΣΚΕΠΆΖΩ}");
  const Setting typed = set_pages(
      "ZAŻÓŁĆ GĘŚLĄ PŘÍLIŠ ŰRŐ СЪЕШЬ ЇЖАК ЂАК ΞΕΣΚΕΠΆΖΩ Σ\n"
      "zażółć gęślą příliš űrő съешь їжак ђак ξεσκεπάζω");
  EXPECT_EQ(changed.codes, typed.codes);
  EXPECT_EQ(changed.faces, typed.faces);
}

// A word of another layout hyphenates: an exception written in its letters breaks the
// word, in small letters and in capitals (the layout's own case pairs), with the
// face's hyphen.
TEST(ScriptsRun, WordsOfOtherLayoutsHyphenate) {
  NEED_FACES();
  // A line too narrow for any syllable: every break the exceptions allow is taken.
  const Setting s = set_pages("\\hyphenation{za-żół-ce-nie мо-лоч-ный}\\linewidth=1pt \\paragraphindent=0pt\n"
                              "\\hskip0pt zażółcenie ZAŻÓŁCENIE молочный");
  int hyphens = 0;
  for (size_t i = 0; i < s.codes.size(); ++i)
    if (s.codes[i] == '-') {
      ++hyphens;
      EXPECT_TRUE(s.faces[i] == "plain-serif-centraleuropean" || s.faces[i] == "plain-serif-cyrillic")
          << s.faces[i];
    }
  EXPECT_EQ(hyphens, 3 + 3 + 2);
}

// The accent commands give the Central European layout's own letters, the very page
// typing them gives.
TEST(ScriptsRun, AccentCommandsGiveCentralEuropeanLetters) {
  NEED_FACES();
  const Setting built = set_pages("\\v c \\k a \\H o \\.z \\'z \\v r \\r u \\u a \\c s \\=e \\v{Z}");
  const Setting typed = set_pages("č ą ő ż ź ř ů ă ş ē Ž");
  EXPECT_EQ(built.codes, typed.codes);
  EXPECT_EQ(built.faces, typed.faces);
}

// A letter of another layout in a formula is an error that says where such letters go;
// messages, the error context and the files a document writes show the letters as typed,
// and they may be part of a name made with \makecs.
TEST(ScriptsRun, FormulasRefuseThemAndWritingKeepsThem) {
  NEED_FACES();
  const std::string dir = fresh_dir();
  Result r = typeset(dir, "$x ж$ \\message{Привет αβγ żółw}\n"
                          "\\immediate\\openwrite1=words.txt \\immediate\\write1{Привет αβγ żółw}"
                          "\\immediate\\closewrite1\n"
                          "\\expandafter\\def\\makecs глава\\endmakecs{named}\\message{\\makecs глава\\endmakecs}\n"
                          "\\undefinedcommand Ωμέγα\n\\bye\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "! A character of the text's other layouts cannot go in a formula.")) << r.out;
  EXPECT_TRUE(has(r.out, " named")) << r.out;
  EXPECT_TRUE(has(r.out, "line 4 \\undefinedcommand\n                         Ωμέγα\n")) << r.out;
  EXPECT_TRUE(has(r.out, "Привет αβγ żółw")) << r.out;
  EXPECT_EQ(read_file(dir + "/words.txt"), "Привет αβγ żółw\n");
}

}  // namespace
