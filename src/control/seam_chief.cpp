// TEMPORARY stand-ins for the pieces declared in seam_chief.h. Each does the least that
// keeps the nest, the save stack and mem sound (mostly nothing); none is the real
// behaviour of its owner. Delete each block when its owner lands.
#include "control/seam_chief.h"
#include "control/prefixed.h"
#include "control/showcmds.h"
#include "files/fonts.h"
#include "control/nest.h"
#include "input/expand.h"
#include "frame/sizes.h"
#include "memory/word.h"
#include "strings/display.h"
#include "memory/hash.h"
#include "memory/sparse.h"
#include "input/toklists.h"
#include "files/filenames.h"
#include "files/transcript.h"
#include "input/scanning.h"
#include "typeset/pack.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "memory/savestack.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "output/dvi.h"

namespace xryl {


}  // namespace xryl
