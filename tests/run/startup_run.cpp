// End-to-end cases of what a short run loads: the PDF writer's libraries are loaded by the
// program when it first writes PDF, never by a run that writes DVI (the dynamic loader's
// own report of the libraries it loads tells).
#include <gtest/gtest.h>
#include <string>
#include "runcase.h"

using namespace runcase;

#ifdef XRYL_LAZY_PDF_LIBS
TEST(StartupRun, OnlyARunThatWritesPdfLoadsThePdfLibraries) {
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", "A page.\n\\bye\n");
  struct Case {
    const char* format;
    bool loads;
  } cases[] = {{"-output-format=dvi", false}, {"-output-format=pdf", true}};
  for (const Case& c : cases) {
    Result r = run(bin("xryl"), {c.format, "doc"}, dir, isolated_env(dir, {{"LD_DEBUG", "libs"}}));
    EXPECT_EQ(r.status, 0) << c.format << r.out;
    // A function of theirs that src/frame/lazylibs.cpp does not define makes the program
    // load them at its start again.
    EXPECT_EQ(has(r.err, "libharfbuzz-subset"), c.loads) << c.format;
    EXPECT_EQ(has(r.err, "libharfbuzz"), c.loads) << c.format;
  }
}
#endif
