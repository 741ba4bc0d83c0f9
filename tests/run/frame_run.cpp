// End-to-end cases of the program frame: start, banner and exit status.
#include <gtest/gtest.h>
#include "runcase.h"

using namespace runcase;

TEST(FrameRun, BannerNamesTheProgram) {
  Result r = run(bin("xryl"), {}, fresh_dir());
  EXPECT_NE(r.out.find("This is Xryl, Version "), std::string::npos) << r.out;
}
