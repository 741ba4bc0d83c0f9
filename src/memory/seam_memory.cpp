// TEMPORARY seam (memory): the input stack's runaway report, until that subsystem lands.
#include "memory/mem.h"
namespace xryl { void runaway() {} }  // temporary: the real one shows the runaway text
