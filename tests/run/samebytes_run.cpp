// The page file of a fixed document, byte for byte: several pages of justified, hyphenated
// text in the test fonts at two sizes, with every ligature operation, kerns, boundary
// kerns, raised boxes, rules and skips. Faster ways of reaching the same output (the
// ligature/kern lookup, the movement search, node allocation) must not change a byte; the
// expected check value was taken from the engine as it stood before those changes.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include "runcase.h"

using namespace runcase;

namespace {

uint64_t fnv1a(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325u;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3u;
  }
  return h;
}

// Words from a fixed linear congruential sequence, so the text is the same everywhere.
std::string words(int count, uint32_t seed) {
  static const char* const pieces[] = {"ta", "mo", "fi", "ff", "ffl", "AV", "To", "Wa",
                                       "ke", "ri", "su", "lo", "fl", "ne", "x", "pa"};
  std::string out;
  for (int k = 0; k < count; ++k) {
    seed = seed * 1103515245u + 12345u;
    const int n = 1 + int(seed >> 28) % 4;
    for (int j = 0; j < n; ++j) {
      seed = seed * 1103515245u + 12345u;
      out += pieces[(seed >> 24) & 15];
    }
    seed = seed * 1103515245u + 12345u;
    if ((seed >> 27) == 0) out += ",";
    out += (k % 12 == 11) ? "\n" : " ";
  }
  return out;
}

}  // namespace

TEST(SameBytesRun, AFixedDocumentGivesTheSamePageFile) {
  std::string doc =
      "\\categorycode`\\{=1 \\categorycode`\\}=2\n"
      "\\defaulthyphencharacter=`\\- \\minlefthyphenfragment=2 \\minrighthyphenfragment=2\n"
      "\\patterns{1ta 1mo 1ke 1ri 1su 1lo 1ne 1pa}\n"
      "\\font\\a=xrtext \\font\\b=xrtext at 7pt \\font\\c=xrligs\n"
      "\\linewidth=160pt \\pageheight=200pt \\pagemaxdepth=2pt \\pagetopglue=10pt\n"
      "\\baselinedistanceglue=12pt \\paragraphindent=10pt \\paragraphglue=2pt plus 1pt\n"
      "\\lastlinefillglue=0pt plus 1fil \\firstpasstolerance=200 \\secondpasstolerance=2000\n"
      "\\finalpassstretch=10pt \\hboxbadnesslimit=10000 \\vboxbadnesslimit=10000\n"
      "\\outputroutinetokens={\\shipout\\vbox{\\box255 \\vskip 6pt\\hrule height 0.4pt}}\n";
  for (int p = 0; p < 14; ++p) {
    doc += p % 3 == 1 ? "\\b " : "\\a ";
    doc += words(40 + 7 * p, 17u + uint32_t(p));
    doc += " \\c ab cd cdd ef gh ij ijj kl mn mnn op opp \\a";
    doc += " \\moveup2pt\\hbox{To} \\movedown1pt\\hbox{\\b AV} --- ff-fl \\vrule width 1pt\\endpar\n";
    if (p % 4 == 3) doc += "\\vskip 5pt plus 2pt \\hrule\\vskip 3pt\n";
  }
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", doc + "\\stop\n");
  const Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "-output-comment=fixed", "doc"},
                       dir, isolated_env(dir));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string log = transcript(dir);
  ASSERT_FALSE(has(log, "\n! ")) << log;
  ASSERT_TRUE(has(log, "Output written on doc.dvi")) << log;
  const std::string dvi = read_file(dir + "/doc.dvi");
  EXPECT_EQ(dvi.size(), 12292u);
  EXPECT_EQ(fnv1a(dvi), 17279276550953145548u);
}
