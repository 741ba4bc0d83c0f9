// TEMPORARY stubs for the pieces declared in frame/seams.h: each does the least that lets
// a run start and end. Remove a stub when the subsystem that owns it lands.
#include "files/fonts.h"
#include <cstdlib>
#include <cstring>
#include "format/dump.h"
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/seams.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "frame/terminal.h"
#include "memory/sparse.h"
#include "output/dvi.h"
#include "memory/savestack.h"
#include "control/nest.h"
#include "control/seam_chief.h"
#include "input/inputstack.h"
#include "memory/word.h"
#include "files/filenames.h"
#include "files/transcript.h"
#include "input/tokenizer.h"
#include "strings/display.h"
#include "strings/pool.h"
#include "typeset/hyphenate.h"
#include "typeset/pagebuilder.h"
#include "typeset/trie.h"

namespace xryl {

// Seam: starting values of the nest, page builder, marks, read streams, conditionals,
// page file, packaging, math, alignment, hyphenation, bidirectional state, pseudo files
// and sparse arrays.
void init_other_runtime_values() {
  initdvi();  // the page writer's starting values (it allocates its buffer the first time)
  initnest();
  initpagebuilder();
  init_savestack();
  init_sparse();
  if (iniversion) init_sparse_ini();
  inithyphexceptions();
  if (iniversion) init_trie_ini();
}

// Seam: nest, save stack, input stack, input files, parameter stack, page buffer,
// hyphenation exceptions and (initialising variant) font information.
void allocate_other_arrays(bool) {
  savestack = new memory_word[savesize + 1]();
  allocnest();
  allochyphexceptions();
}

// Seam: the input stack: the current level's loc and limit until the input stack lands.
int& curloc() { return curinput.loc; }
int& curlimit() { return curinput.limit; }
void resetinputmachinery() {
  initinputstack();
  first = 1;
  curinput.state = st_new_line;
  curinput.start = 1;
  curinput.index = 0;
  curinput.name = 0;
  line = 0;
  forceeof = false;
  alignstate = 1000000;
  termwords = argv + firstnonoption;
  termwordcount = argc > firstnonoption ? argc - firstnonoption : 0;
}

// Seam: fonts, trie, page file.
void setupfontsandtrie() {
  if (trienotready) {
    alloctrie();
    emptytrie();
  }
  if (fontinfo == nullptr) allocfontarrays();
  if (iniversion && !formatloaded) initnullfont();
}

}  // namespace xryl
