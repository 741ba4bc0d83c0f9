// Shared set-up of the Seekwell unit tests: a fresh library state, a temporary tree,
// a clean environment and a capture of standard error.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "search/seekwell.h"

namespace skwtest {

// Every variable the library reads that a test might have set.
inline const char* const search_vars[] = {
    "RYLZOCNF", "RYLZODBS", "RYLINPUTS", "RYLINPUTS_xryl", "RYLINPUTS_other", "GLYFONTS",
    "GLYFONTS_xryl", "RYLFONTS", "RYLFORMATS", "RYLZOINI", "RYLPOOL", "SKW_DOT", "RYL_HUSH",
    "RYLZOLOG", "SEEKWELL_DEBUG", "MKRYLRYL", "MKRYLGLY", "A", "B", "V", "DISTRYLDIR"};

struct SearchTest : ::testing::Test {
  std::string root;     // the temporary tree; short components keep long-name tests simple
  std::string old_home;
  std::string err_file;
  int saved_err = -1;

  void SetUp() override {
    xryl::skw_forget_all();
    for (const char* v : search_vars) unsetenv(v);
    if (const char* h = std::getenv("HOME")) old_home = h;
    char tmpl[] = "/tmp/skwXXXXXX";
    root = mkdtemp(tmpl);
    mkdirs("cnf");
    setenv("RYLZOCNF", (root + "/cnf").c_str(), 1);  // only the test's own configuration
    setenv("RYLZODBS", (root + "/nodb").c_str(), 1);  // and no listing unless it asks
    xryl::skw_set_program_name("/opt/ryl/bin/xryl", "xryl");
  }

  void TearDown() override {
    if (saved_err >= 0) stop_capture();
    xryl::skw_forget_all();
    std::string cmd = "chmod -R u+rwx " + root + " 2>/dev/null; rm -rf " + root;
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << root;
    if (!old_home.empty()) setenv("HOME", old_home.c_str(), 1);
    for (const char* v : search_vars) unsetenv(v);
  }

  std::string at(const std::string& rel) const { return root + "/" + rel; }

  // Makes root/rel and every missing directory on the way.
  void mkdirs(const std::string& rel) {
    std::string full = at(rel);
    for (std::size_t k = root.size() + 1; k <= full.size(); k++)
      if (k == full.size() || full[k] == '/') mkdir(full.substr(0, k).c_str(), 0755);
  }

  // Writes text to root/rel, making the directories on the way.
  void write(const std::string& rel, const std::string& text = "x") {
    std::size_t k = rel.rfind('/');
    if (k != std::string::npos) mkdirs(rel.substr(0, k));
    std::ofstream(at(rel)) << text;
  }

  // Redirects standard error into a file until stop_capture, which returns it.
  void capture() {
    std::fflush(stderr);
    err_file = at("stderr.txt");
    saved_err = dup(2);
    std::FILE* f = std::fopen(err_file.c_str(), "w");
    dup2(fileno(f), 2);
    std::fclose(f);
  }

  std::string stop_capture() {
    std::fflush(stderr);
    dup2(saved_err, 2);
    close(saved_err);
    saved_err = -1;
    std::ifstream in(err_file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// A malloc'd string from the library as a std::string ("<null>" for none), freed.
inline std::string take(char* s) {
  std::string r = s ? s : "<null>";
  std::free(s);
  return r;
}

// A malloc'd null-terminated list of malloc'd names, freed.
inline std::vector<std::string> take_list(char** list) {
  std::vector<std::string> r;
  for (char** p = list; p && *p; p++) {
    r.push_back(*p);
    std::free(*p);
  }
  std::free(list);
  return r;
}

}  // namespace skwtest
