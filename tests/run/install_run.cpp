// End-to-end cases of what cmake --install lays out: the engine under its own name finds
// its format and typesets from the installed tree, every program answers --help in plain
// words on standard output, and every manual page renders with man, naming each option
// its program's --help lists.
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "runcase.h"

using namespace runcase;

namespace {

// One installed tree for the whole file (installing takes a moment).
const std::string& prefix() {
  static const std::string p = [] {
    std::string dir = fresh_dir() + "/prefix";
    Result r = run("/usr/bin/env", {"cmake", "--install", std::string(XRYL_BIN_DIR) + "/..", "--prefix", dir},
                   "/", {});
    if (r.status != 0) return std::string();
    return dir;
  }();
  return p;
}

const std::vector<std::string> tools = {"xryl-render", "mkrylgly", "mkrylhyph", "seekwell", "xryl-metrics",
                                        "xryl-pagedump", "xryl-watch"};

// The manual page of program as man shows it on an 80-column terminal, without the
// overstriking of bold and underlined text.
Result man_page(const std::string& program) {
  Result r = run("/usr/bin/man", {"--warnings=all", "-l", "man1/" + program + ".1"}, prefix() + "/share/man",
                 {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}, {"MAN_KEEP_FORMATTING", ""}});
  std::string plain;
  for (size_t i = 0; i < r.out.size(); ++i) {
    if (i + 1 < r.out.size() && r.out[i + 1] == '\b') {
      ++i;
      continue;
    }
    plain += r.out[i];
  }
  r.out = plain;
  return r;
}

// The options a --help text lists: the words that begin its indented lines with "-".
std::set<std::string> listed_options(const std::string& help) {
  std::set<std::string> found;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || at == 0 || line[at] != '-') continue;
    size_t end = line.find_first_of(" =", at);
    found.insert(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return found;
}

}  // namespace

TEST(InstallRun, TheInstalledXrylTypesetsWithItsOwnFormat) {
  ASSERT_FALSE(prefix().empty()) << "cmake --install failed";
  for (const char* f : {"/share/rylzo/quelm/xryl.xfmt", "/share/rylzo/quelm/plain.xfmt", "/bin/xiniryl",
                        "/bin/xvirryl", "/share/man/man1/xryl.1", "/share/man/man1/xvirryl.1"})
    EXPECT_TRUE(file_exists(prefix() + f)) << f;
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", "\\section{Installed}\nA page.\n\\bye\n");
  // Nothing of the build on PATH or in the environment: the tree is found from the program.
  Result r = run(prefix() + "/bin/xryl", {"doc"}, dir,
                 {{"PATH", "/usr/bin:/bin"}, {"HOME", dir}, {"XDG_CACHE_HOME", dir + "/cache"},
                  {"RYLZOCNF", ""}, {"GLYFONTS", ""}, {"GLYCACHE", ""}, {"RYLZOOUTPUT", ""}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "Output written on doc.pdf (1 page")) << r.out;  // xryl writes PDF
}

#define NEED_MAN() \
  if (!file_exists("/usr/bin/man")) GTEST_SKIP() << "man is not installed (man-db)"

TEST(InstallRun, EveryToolExplainsItselfAndItsManualPageNamesEachOption) {
  NEED_MAN();
  ASSERT_FALSE(prefix().empty()) << "cmake --install failed";
  for (const std::string& tool : tools) {
    SCOPED_TRACE(tool);
    if (!file_exists(prefix() + "/bin/" + tool)) continue;  // built only with its libraries
    Result help = run(prefix() + "/bin/" + tool, {"--help"}, fresh_dir());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: " + tool, 0), 0u) << help.out;
    Result page = man_page(tool);
    EXPECT_EQ(page.status, 0) << page.err;
    EXPECT_EQ(page.err, "");
    EXPECT_TRUE(has(page.out, "NAME\n       " + tool + " - ")) << page.out;
    for (const std::string& option : listed_options(help.out)) EXPECT_TRUE(has(page.out, option)) << option;
  }
}

TEST(InstallRun, TheEnginesManualPageNamesEveryOptionOfItsUsageText) {
  NEED_MAN();
  ASSERT_FALSE(prefix().empty()) << "cmake --install failed";
  Result help = run(prefix() + "/bin/xryl", {"-help"}, fresh_dir());
  ASSERT_EQ(help.status, 0);
  for (const char* program : {"xryl", "xiniryl", "xvirryl"}) {
    SCOPED_TRACE(program);
    Result page = man_page(program);
    EXPECT_EQ(page.status, 0) << page.err;
    EXPECT_EQ(page.err, "");
    EXPECT_TRUE(has(page.out, "xryl, xiniryl, xvirryl - typeset a document into pages")) << page.out;
    for (std::string option : listed_options(help.out)) {
      // "[-no]-mkryl" and "-[no-]file-line-error" stand for two options each.
      for (const std::string& cut : {std::string("[-no]"), std::string("[no-]")})
        if (option.find(cut) != std::string::npos) option.erase(option.find(cut), cut.size());
      EXPECT_TRUE(has(page.out, option)) << option;
    }
  }
}
