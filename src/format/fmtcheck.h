// The checks of a loaded format's state as a whole: every list, node, glue specification,
// token list, sparse register and fixed word of memory that later code follows or trusts is
// one that the engine itself could have left behind at a dump. Relies on the owners of
// memory, the equivalents, fonts and the exception dictionary for their layout.
#pragma once

namespace xryl {

// Whether the tables just read from a format hold a state the engine can run on: the
// meanings of the equivalents and the values they point to, the sparse registers, the
// fonts' glue and the exceptions' lists; each node of the right kind and size, inside its
// area, owned once (shared glue and token lists counted against their reference counts),
// and the page, the contributions and the insertion ring empty. Resets the fixed scratch
// words at the top of memory. Assumes every table has been read and checked item by item.
bool loadedstateissound();

}  // namespace xryl
