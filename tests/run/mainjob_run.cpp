// End-to-end case of the README's main job: the step of its command after the build, run
// as written (the engine on the first document, writing PDF under its own name), gives a
// PDF of one A4 page with its fonts embedded and its text searchable (checked with
// pdfinfo, pdffonts and pdftotext). Skipped when a program it needs is missing.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "runcase.h"

using namespace runcase;

namespace {

std::vector<std::string> split(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
    parts.push_back(s.substr(from, at - from));
  parts.push_back(s.substr(from));
  return parts;
}

// The README's main-job command: the line of its "sh setup" block.
std::string main_job_command() {
  std::istringstream in(read_file(std::string(XRYL_SOURCE_DIR) + "/README.md"));
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside) return line;
    inside = line == "```sh setup";
  }
  return "";
}

}  // namespace

TEST(MainJob, TheExampleRendersIntoAPdf) {
  for (const char* p : {"xryl", "mkrylgly"})
    if (!file_exists(bin(p))) GTEST_SKIP() << p << " was not built";
  for (const char* p : {"/usr/bin/pdfinfo", "/usr/bin/pdffonts", "/usr/bin/pdftotext"})
    if (!file_exists(p)) GTEST_SKIP() << p << " is not installed (poppler-utils)";
  Result installed = run("/usr/bin/fc-list", {":postscriptname=DejaVuSerif", "file"}, fresh_dir());
  if (installed.status != 0 || installed.out.empty()) GTEST_SKIP() << "DejaVuSerif is not installed (fonts-dejavu-core)";

  std::string command = main_job_command();
  ASSERT_NE(command, "") << "no main-job command in the README";
  std::vector<std::string> steps = split(command, " && ");
  size_t build = 0;
  while (build < steps.size() && !has(steps[build], "cmake --build build ")) build++;
  ASSERT_EQ(steps.size(), build + 2) << "the engine after the build: " << command;
  EXPECT_EQ(steps[build + 1], "build/bin/xryl examples/first");

  std::string dir = fresh_dir();
  Result mk = run("/bin/mkdir", {"examples"}, dir);
  ASSERT_EQ(mk.status, 0);
  write_file(dir + "/examples/first.ryl", read_file(std::string(XRYL_SOURCE_DIR) + "/examples/first.ryl"));

  // As from a fresh clone: the build's programs are not on PATH (the engine runs the
  // mkrylgly beside it), the cache is the case's own.
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin"}, {"HOME", dir},
      {"XDG_CACHE_HOME", dir + "/cache"}, {"GLYCACHE", ""}, {"GLYFONTS", ""},
      {"RYLZOCNF", ""}, {"RYLZOOUTPUT", ""}, {"RYLFONTMAPS", ""}, {"SOURCE_DATE_EPOCH", ""}};
  for (size_t k = build + 1; k < steps.size(); k++) {
    std::vector<std::string> words = split(steps[k], " ");
    ASSERT_EQ(words[0].rfind("build/bin/", 0), 0u) << steps[k];
    std::string program = bin(words[0].substr(10));
    words.erase(words.begin());
    Result r = run(program, words, dir, env);
    ASSERT_EQ(r.status, 0) << steps[k] << "\n" << r.out << r.err;
  }

  if (!file_exists(dir + "/first.pdf") && file_exists(dir + "/first.dvi")) GTEST_SKIP() << "this build writes no PDF";
  // One page on A4 (plain's paper).
  Result info = run("/usr/bin/pdfinfo", {"first.pdf"}, dir);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(has(info.out, "Pages:           1\n")) << info.out;
  const double w = 595.276, h = 841.89;
  double pw = 0, ph = 0;
  size_t at = info.out.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info.out;
  ASSERT_EQ(std::sscanf(info.out.c_str() + at, "Page size: %lf x %lf", &pw, &ph), 2) << info.out;
  EXPECT_NEAR(pw, w, 0.01);
  EXPECT_NEAR(ph, h, 0.01);

  // Every font embedded, subset and with its text; DejaVuSerif among them.
  Result fonts = run("/usr/bin/pdffonts", {"first.pdf"}, dir);
  std::istringstream lines(fonts.out);
  int listed = 0;
  bool serif = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("name ", 0) == 0 || line.rfind("----", 0) == 0 || line.empty()) continue;
    listed++;
    serif = serif || has(line, "+DejaVuSerif");
    EXPECT_TRUE(has(line, " yes yes yes ")) << line;
  }
  EXPECT_GT(listed, 0) << fonts.out;
  EXPECT_TRUE(serif) << fonts.out;

  Result text = run("/usr/bin/pdftotext", {"first.pdf", "-"}, dir);
  EXPECT_TRUE(has(text.out, "justified")) << text.out;
  EXPECT_TRUE(has(text.out, "A first document")) << text.out;  // the heading, in its own face
}
