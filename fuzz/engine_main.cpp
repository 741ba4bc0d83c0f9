// The engine as a fuzz target's program: the process entry of xryl, which never returns.
#include "frame/run.h"

int xryl_fuzz_program_main(int argc, char** argv) {
  xryl::maininit(argc, argv);
  xryl::mainbody();
}
