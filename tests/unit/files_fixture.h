// Shared set-up of the file-name, transcript and font tests: the engine state of the error
// tests plus a hash, a small mem, the font arrays with the null font, and a fresh temporary
// directory as the working directory.
#pragma once
#include <unistd.h>
#include "testdirs.h"
#include <cstdlib>
#include <string>
#include <vector>
#include "engine_state.h"
#include "files/filenames.h"
#include "files/fonts.h"
#include "frame/host.h"
#include "search/ryl-file.h"
#include "memory/word.h"
#include "input/expand.h"
#include "input/scanning.h"
#include "frame/sizes.h"
#include "strings/display.h"
#include "memory/cmdchr.h"
#include "memory/hash.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "strings/pooltable.h"
#include "input/toklists.h"
#include "control/prefixed.h"
#include "frame/run.h"
#include "memory/arith.h"
#include "memory/nodes.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "files/transcript.h"
#include "memory/commands.h"
#include "memory/mem.h"
#include "memory/primitives.h"

namespace filestest {

using namespace xryl;

struct FilesState : enginestate::EngineState {
  std::string dir;    // the working directory of the test, ending in "/"
  std::string olddir;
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
    for (int k = 0; k < 256; ++k) cat_code(k) = cmd_other_char;
    for (int k = 'a'; k <= 'z'; ++k) cat_code(k) = cat_code(k - 'a' + 'A') = cmd_letter;
    cat_code('\\') = cmd_relax;  // the escape character
    cat_code(' ') = cmd_spacer;
    cat_code('\r') = cmd_car_ret;
    cat_code('{') = cmd_left_brace;
    cat_code('}') = cmd_right_brace;
    eq_type(single_base + 'z') = cmd_relax;  // \z means what the relax primitive means
    equiv(single_base + 'z') = 256;
    for (int p = token_base; p < box_base; ++p) equiv(p) = null;  // no token lists
    nonewcontrolsequence = true;
    int_par(default_hyphen_character) = '-';
    int_par(default_skew_character) = -1;
    int_par(trace_missing_chars) = 0;
    dir = testdirs::make("xrylfiles") + "/";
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
  // Opens a fresh source level holding the one line text; the tokenizer reads it next.
  void feed(const std::string& text) {
    initinputstack();
    first = 1;
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    beginfilereading();
    curinput.name = makestr("fed.ryl");
    inputfile[curinput.index] = f;
    curinput.limit = curinput.start - 1;
    curinput.loc = curinput.start;
    line = 0;
  }

};

}  // namespace filestest
