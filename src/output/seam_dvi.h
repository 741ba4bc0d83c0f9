// TEMPORARY: what the page writer needs from a piece that has not landed yet: the
// extensions' output action. The declaration goes away when its owner's header lands.
#pragma once
#include "memory/word.h"

namespace xryl {

// Extensions: carries out the whatsit p while its list is shipped out.
void outwhat(pointer p);

}  // namespace xryl
