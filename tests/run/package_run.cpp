// End-to-end case of the Debian package: cpack -G DEB makes one from the build, which holds
// the programs, the runtime tree with both formats and the manual pages under /usr,
// declares the Debian packages the programs need, and works unpacked into a scratch root.
#include <gtest/gtest.h>
#include <string>
#include "runcase.h"

using namespace runcase;

TEST(PackageRun, TheDebianPackageHoldsTheProgramsTreeAndManualAndRuns) {
  for (const char* p : {"/usr/bin/cpack", "/usr/bin/dpkg-deb", "/usr/bin/dpkg-shlibdeps"})
    if (!file_exists(p)) GTEST_SKIP() << p << " is not installed";
  const std::string out = fresh_dir();
  Result made = run("/usr/bin/cpack", {"-G", "DEB", "-B", out}, std::string(XRYL_BIN_DIR) + "/..");
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  Result found = run("/bin/sh", {"-c", "ls *.deb"}, out);
  ASSERT_EQ(found.status, 0) << found.out;
  const std::string deb = out + "/" + found.out.substr(0, found.out.find('\n'));

  Result list = run("/usr/bin/dpkg-deb", {"-c", deb}, out);
  ASSERT_EQ(list.status, 0) << list.err;
  for (const char* f : {"./usr/bin/xryl", "./usr/bin/xiniryl -> xryl", "./usr/bin/xvirryl -> xryl",
                        "./usr/bin/xryl-watch", "./usr/bin/seekwell", "./usr/share/rylzo/quelm/rylzo.cnf",
                        "./usr/share/rylzo/quelm/xryl.xfmt", "./usr/share/rylzo/quelm/plain.xfmt",
                        "./usr/share/rylzo/quelm/xryl.pool", "./usr/share/man/man1/xryl.1"})
    EXPECT_TRUE(has(list.out, std::string(f) + "\n") || has(list.out, std::string(f) + " ")) << f;
  Result fields = run("/usr/bin/dpkg-deb", {"-f", deb, "Package", "Depends"}, out);
  EXPECT_TRUE(has(fields.out, "Package: xryl\n")) << fields.out;
  EXPECT_TRUE(has(fields.out, "libc6")) << fields.out;
  EXPECT_TRUE(has(fields.out, "libstdc++6")) << fields.out;
#ifdef XRYL_PDF
  // The PDF writer's libraries, which the program loads only when it writes PDF.
  EXPECT_TRUE(has(fields.out, "libharfbuzz-subset")) << fields.out;
#endif

  // Unpacked into a scratch root, the programs find their tree from where they lie.
  Result unpacked = run("/usr/bin/dpkg-deb", {"-x", deb, out + "/root"}, out);
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", "Packaged.\n\\bye\n");
  Result r = run(out + "/root/usr/bin/xryl", {"doc"}, dir,
                 {{"PATH", "/usr/bin:/bin"}, {"HOME", dir}, {"XDG_CACHE_HOME", dir + "/cache"},
                  {"RYLZOCNF", ""}, {"GLYFONTS", ""}, {"GLYCACHE", ""}, {"RYLZOOUTPUT", ""}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "Output written on doc.pdf (1 page")) << r.out;  // xryl writes PDF
}
