// The run from start to end: options, the choice of variant and format, the start-up
// sequence, and the final clean-up and termination.
#pragma once

namespace xryl {

void maininit(int argc, char** argv);
[[noreturn]] void mainbody();

}  // namespace xryl
