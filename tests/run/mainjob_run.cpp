// End-to-end case of the README's main job: the steps of its command after the build,
// run as written (the engine on the first document, then xryl-render), give a PDF with
// the page file's pages and paper, its fonts embedded and its text searchable (checked
// with pdfinfo, pdffonts and pdftotext). Skipped when a program it needs is missing.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "../../tools/dviformat.h"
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

// What the page file says of its pages: how many, the paper the first page asks for
// ("" when none), and the longest run of lower-case letters set on the first page.
struct Pages : dviformat::Visitor {
  int count = 0;
  std::string paper, word, run;
  void command(const dviformat::Command& c) override {
    using dviformat::Kind;
    if (c.kind == Kind::begin_page) count++;
    if (count != 1) return;
    if (c.kind == Kind::special && c.text.rfind("papersize=", 0) == 0 && paper.empty())
      paper = c.text.substr(10);
    bool letter = c.kind == Kind::set_char && c.a >= 'a' && c.a <= 'z';
    if (letter) run += char(c.a);
    if (!letter || c.kind == Kind::end_page) {
      if (run.size() > word.size()) word = run;
      run.clear();
    }
  }
};

// A dimension of the papersize special in big points (the PDF's unit), or -1.
double big_points(const std::string& d) {
  char* end = nullptr;
  double x = std::strtod(d.c_str(), &end);
  std::string unit(end);
  if (unit.rfind("true", 0) == 0) unit.erase(0, 4);
  if (unit == "bp") return x;
  if (unit == "pt") return x * 72 / 72.27;
  if (unit == "in") return x * 72;
  if (unit == "mm") return x * 72 / 25.4;
  if (unit == "cm") return x * 72 / 2.54;
  return -1;
}

}  // namespace

TEST(MainJob, TheExampleRendersIntoAPdf) {
  for (const char* p : {"xryl", "xryl-render", "mkrylgly"})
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
  ASSERT_EQ(steps.size(), build + 3) << "the engine and the renderer after the build: " << command;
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
    if (k + 1 == steps.size()) {
      EXPECT_EQ(r.err, "") << "the renderer drew everything as it should";
    }
  }

  std::string dvi = read_file(dir + "/first.dvi");
  Pages pages;
  dviformat::Fault fault;
  ASSERT_TRUE(dviformat::read_dvi(std::vector<uint8_t>(dvi.begin(), dvi.end()), pages, fault)) << fault.reason;
  EXPECT_EQ(pages.count, 1);

  Result info = run("/usr/bin/pdfinfo", {"first.pdf"}, dir);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(has(info.out, "Pages:           " + std::to_string(pages.count) + "\n")) << info.out;
  double w = 595.276, h = 841.89;  // A4 unless the first page asks for other paper
  if (!pages.paper.empty()) {
    std::vector<std::string> wh = split(pages.paper, ",");
    ASSERT_EQ(wh.size(), 2u) << pages.paper;
    w = big_points(wh[0]);
    h = big_points(wh[1]);
    ASSERT_GT(w, 0) << pages.paper;
    ASSERT_GT(h, 0) << pages.paper;
  }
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
  ASSERT_GE(pages.word.size(), 3u) << "no word on the first page";
  EXPECT_TRUE(has(text.out, pages.word)) << pages.word << " in\n" << text.out;
  EXPECT_TRUE(has(text.out, "A first document")) << text.out;  // the heading, in its own face
}
