// Every example of README.md and the manual in docs/ runs as it stands. Each markdown file
// is one session in a fresh folder, its fenced blocks taken in order by their info words:
//   ryl NAME      the block is the file NAME, written for the blocks after it (so is
//   file NAME     any other file, such as a font description)
//   ryl           a piece of a document: run by xryl with \bye after it
//   ryl ini       a piece for the initialising variant in extended mode, with the braces
//                 and # given their roles first and \stop after it
//   ryl fonts     as ryl, but only where mkrylgly was built (it makes the fonts named)
//   sh            commands run by bash -e with our programs first on PATH; skipped when they
//                 name a program that was not built
//   sh setup, sh tests   README's two commands, never run here: the test command must be
//                 the one .ci/run calls, and the main job must build and run what it says
// Every run must end with exit status 0. Other blocks (text) are listings, not examples.
#include <gtest/gtest.h>
#include <dirent.h>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>
#include "runcase.h"

using namespace runcase;

namespace {

struct Block {
  std::vector<std::string> info;  // the words after the opening fence
  std::string text;
  int line = 0;                   // where the block opens in its file
};

std::vector<Block> fenced_blocks(const std::string& markdown) {
  std::vector<Block> blocks;
  std::istringstream in(markdown);
  std::string l;
  Block* open = nullptr;
  int n = 0;
  while (std::getline(in, l)) {
    ++n;
    if (l.rfind("```", 0) == 0) {
      if (open) {
        open = nullptr;
        continue;
      }
      blocks.push_back({});
      open = &blocks.back();
      open->line = n;
      std::istringstream words(l.substr(3));
      for (std::string w; words >> w;) open->info.push_back(w);
      continue;
    }
    if (open) open->text += l + "\n";
  }
  return blocks;
}

bool built(const std::string& program) { return file_exists(bin(program)); }

// The manual's files: README.md and every docs/*.md, sorted.
std::vector<std::string> manual_files() {
  std::vector<std::string> files = {"README.md"};
  const std::string docs = std::string(XRYL_SOURCE_DIR) + "/docs";
  if (DIR* d = opendir(docs.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".md") == 0) files.push_back("docs/" + name);
    }
    closedir(d);
  }
  std::sort(files.begin() + 1, files.end());
  return files;
}

const char* const ini_preamble = "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6\n";

// Runs the blocks of one file in one folder; reports each failure with the block's line.
void run_session(const std::string& file) {
  const std::string dir = fresh_dir();
  const auto env = isolated_env(dir);
  int examples = 0;
  for (const Block& b : fenced_blocks(read_file(std::string(XRYL_SOURCE_DIR) + "/" + file))) {
    if (b.info.empty()) continue;
    const std::string& kind = b.info[0];
    const std::string arg = b.info.size() > 1 ? b.info[1] : "";
    SCOPED_TRACE(file + ":" + std::to_string(b.line));
    Result r;
    if ((kind == "ryl" && !arg.empty() && arg != "ini" && arg != "fonts") || (kind == "file" && !arg.empty())) {
      write_file(dir + "/" + arg, b.text);
      continue;
    } else if (kind == "ryl") {
      if (arg == "fonts" && !built("mkrylgly")) continue;
      if (arg == "ini") {
        write_file(dir + "/example.ryl", ini_preamble + b.text + "\\stop\n");
        r = run(bin("xiniryl"), {"-interaction=nonstopmode", "*example"}, dir, env);
      } else {
        write_file(dir + "/example.ryl", b.text + "\\bye\n");
        r = run(bin("xryl"), {"-interaction=nonstopmode", "example"}, dir, env);
      }
    } else if (kind == "sh" && (arg == "setup" || arg == "tests")) {
      continue;  // checked by MainCommandsAgreeWithTheBuildAndCi
    } else if (kind == "sh") {
      bool runnable = true;
      for (const char* p : {"xryl-render", "mkrylgly"})
        if (has(b.text, p) && !built(p)) runnable = false;
      if (!runnable) continue;
      r = run("/bin/bash", {"-e", "-c", b.text}, dir, env);
    } else {
      continue;
    }
    ++examples;
    EXPECT_EQ(r.status, 0) << b.text << "\nout:\n" << r.out << "\nerr:\n" << r.err;
  }
  ::testing::Test::RecordProperty(file, examples);
}

// The text of the README block whose info is exactly words.
std::string readme_block(const std::vector<std::string>& words) {
  for (const Block& b : fenced_blocks(read_file(std::string(XRYL_SOURCE_DIR) + "/README.md")))
    if (b.info == words) return b.text;
  return "";
}

}  // namespace

TEST(DocsRun, EveryExampleOfTheReadmeAndTheManualRuns) {
  for (const std::string& file : manual_files()) run_session(file);
}

TEST(DocsRun, MainCommandsAgreeWithTheBuildAndCi) {
  // CI runs exactly the README's test command.
  const std::string tests = readme_block({"sh", "tests"});
  ASSERT_FALSE(tests.empty());
  EXPECT_TRUE(has(read_file(std::string(XRYL_SOURCE_DIR) + "/.ci/run"), tests)) << tests;
  // The main job builds the programs only and typesets the README's first document.
  const std::string setup = readme_block({"sh", "setup"});
  EXPECT_TRUE(has(setup, "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build"));
  EXPECT_FALSE(has(setup, "XRYL_TESTS")) << setup;
  EXPECT_TRUE(has(setup, "build/bin/xryl examples/first")) << setup;
  EXPECT_EQ(readme_block({"ryl", "doc.ryl"}),
            read_file(std::string(XRYL_SOURCE_DIR) + "/examples/first.ryl"));
}
