// TEMPORARY: what packaging needs from pieces that have not landed yet: the page
// builder's output flag. The declaration goes away when its owner's header lands.
#pragma once
#include "memory/word.h"
#include "control/nest.h"
#include "strings/display.h"

namespace xryl {

// The page builder's flag (typeset/pagebuilder.h): the output routine is running.
extern bool outputactive;

}  // namespace xryl
