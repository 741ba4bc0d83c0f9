// End-to-end cases of the scanners: quantities nested inside quantities, run by the real
// program at its default sizes (so on its real machine stack, sanitized in the test build).
#include <gtest/gtest.h>
#include <string>
#include "runcase.h"

using namespace runcase;

namespace {

const std::string prelude = "\\categorycode`\\{=1 \\categorycode`\\}=2\n";

// n copies of word, fifty a line.
std::string repeated(const std::string& word, int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += word + (k % 50 == 0 ? "\n" : "");
  return s;
}

Result run_extended(const std::string& body) {
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", prelude + body + "\n\\stop\n");
  return run(bin("xiniryl"), {"-interaction=nonstopmode", "*doc"}, dir);
}

// A register whose number is a register whose number is ... never ends by itself; it must
// end in the capacity overflow (exit 1, the transcript written), not in a stack overflow.
TEST(ScanningRun, EndlessNestedQuantitiesEndInTheCapacityOverflow) {
  const char* const cases[] = {
      "\\def\\a{\\integer\\a}\\a",
      "\\def\\a{\\dimension\\a}\\a",
      "\\def\\a{\\glue\\a}\\a",
      "\\def\\a{\\categorycode\\a}\\a",
      "\\def\\a{\\integer\\integerexpr\\a}\\a",
      "\\def\\a{\\dimension\\dimensionexpr 2pt*\\a}\\a",
      "\\def\\a{\\integer\\fontdimension\\a}\\a",
      "\\def\\a{\\ifnumber\\integer\\a}\\a",  // alternating with expansions
  };
  for (const char* body : cases) {
    Result r = run_extended(body);
    EXPECT_EQ(r.status, 1) << body << "\n" << r.out << r.err;
    EXPECT_TRUE(has(r.out, "! Out of room: capacity exceeded [expansion depth=4000].")) << body << "\n"
                                                                                      << r.out << r.err;
    EXPECT_TRUE(has(r.out, "Transcript written on doc.log.")) << body << "\n" << r.out;
  }
  // Written out rather than by a macro: twenty thousand at once.
  Result r = run_extended("\\integer" + repeated("\\integer", 20000) + "0=1");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(has(r.out, "capacity exceeded [expansion depth=4000]")) << r.out << r.err;
}

// Just inside the bound every chain still has its value. Counts 0 and 7 both hold 7, so a
// register named by a register is 7 again; an expression of one factor is that factor.
TEST(ScanningRun, DeepChainsWithinTheBoundKeepTheirValue) {
  struct Case {
    std::string chain, shown;
  } cases[] = {
      {repeated("\\integer", 3990) + "0", "> 7."},
      {repeated("\\integerexpr", 3990) + "\\integer0", "> 7."},
      {repeated("\\dimensionexpr", 3990) + "1.5pt", "> 1.5pt."},
      {repeated("\\glueexpr", 3990) + "2pt plus 1fil", "> 2.0pt plus 1.0fil."},
      {repeated("\\integer\\number", 1990) + "0", "> 7."},
  };
  for (const Case& c : cases) {
    Result r = run_extended("\\integer0=7 \\integer7=7 \\showvalue" + c.chain + "\\relax");
    EXPECT_TRUE(has(r.out, "\n" + c.shown + "\n")) << c.shown << "\n" << r.out << r.err;
    EXPECT_FALSE(has(r.out, "capacity exceeded")) << c.shown << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "Transcript written on doc.log.")) << c.shown << "\n" << r.out << r.err;
  }
}

}  // namespace
