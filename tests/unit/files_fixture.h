// Shared set-up of the file-name, transcript and font tests: the engine state of the error
// tests plus a hash, a small mem, the font arrays with the null font, and a fresh temporary
// directory as the working directory.
#pragma once
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "engine_state.h"
#include "files/filenames.h"
#include "files/fonts.h"
#include "files/seam_fonts.h"
#include "files/transcript.h"
#include "memory/commands.h"
#include "memory/mem.h"
#include "memory/primitives.h"

namespace filestest {

using namespace xryl;

struct FilesState : enginestate::EngineState {
  std::string dir;    // the working directory of the test, ending in "/"
  std::string olddir;
  std::vector<seam_token> queue;
  void SetUp() override {
    EngineState::SetUp();
    static two_halves slots[undefined_control_sequence + 2];
    static memory_word words[3001];
    hash = slots;
    mem = words;
    memtop = memmax = 3000;
    memmin = 0;
    init_memory_ini();
    static bool allocated = false;
    fontmemsize = 20000;
    fontmax = 50;
    if (!allocated) allocfontarrays();
    allocated = true;
    initnullfont();
    subrylenabledp = false;
    Xrylmode = 0;
    interaction = scrollmode;
    int_par(end_of_line_character) = '\r';
    int_par(default_hyphen_character) = '-';
    int_par(default_skew_character) = -1;
    int_par(trace_missing_chars) = 0;
    char tmpl[] = "/tmp/xrylfiles-XXXXXX";
    dir = std::string(mkdtemp(tmpl)) + "/";
    char here[4096];
    olddir = getcwd(here, sizeof here) ? here : "/tmp";
    if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
    nameinprogress = false;
    stopatspace = true;
    curname = curarea = curext = s_empty;
  }
  void TearDown() override {
    if (chdir(olddir.c_str()) != 0) ADD_FAILURE();
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE();
    EngineState::TearDown();
  }
  std::string str(str_number s) {
    return std::string(reinterpret_cast<const char*>(strpool + strstart[s]), length(s));
  }
  // Queues the characters of text as tokens (spaces as space tokens), then more tokens.
  void feed(const std::string& text, std::vector<seam_token> more = {}) {
    queue.clear();
    for (unsigned char c : text)
      queue.push_back({c == ' ' ? cmd_spacer : c >= 'a' && c <= 'z' ? cmd_letter : cmd_other_char, c});
    queue.insert(queue.end(), more.begin(), more.end());
    seam_feed(queue.data(), int(queue.size()));
  }
};

}  // namespace filestest
