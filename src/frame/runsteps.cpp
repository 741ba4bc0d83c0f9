// The run sequence's glue steps (frame/runsteps.h): each calls the subsystems that own the
// arrays and starting values in the order a run needs them.
#include "files/fonts.h"
#include <cstdlib>
#include <cstring>
#include "format/dump.h"
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/runsteps.h"
#include "frame/sizes.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "frame/terminal.h"
#include "memory/sparse.h"
#include "output/dvi.h"
#include "memory/savestack.h"
#include "control/nest.h"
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

// Starting values of the page writer, nest, page builder, save stack, sparse arrays and
// hyphenation tables (and, initialising, of the sparse registers and the trie).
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

// The arrays the save stack, the nest and the exception dictionary own.
void allocate_other_arrays(bool) {
  savestack = zeroedarray<memory_word>(savesize + 1);
  allocnest();
  allochyphexceptions();
}

// The current input level's reading position and line end, and the emptied input stack
// with the command line's words waiting as the first line.
int& curloc() { return curinput.loc; }
int& curlimit() { return curinput.limit; }
void resetinputmachinery() {
  initinputstack();  // also the first line's state: a new line at buffer position 1
  termwords = argv + firstnonoption;
  termwordcount = argc > firstnonoption ? argc - firstnonoption : 0;
}

// The trie and the per-font arrays; the null font unless a format brought the fonts.
void setupfontsandtrie() {
  if (trienotready) {
    alloctrie();
    emptytrie();
  }
  if (fontinfo == nullptr) allocfontarrays();
  if (iniversion && !formatloaded) initnullfont();
}

}  // namespace xryl
