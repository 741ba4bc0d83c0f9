// The configured sizes of the engine's arrays, read once at start-up and clamped, and the
// checks that they agree with each other and with the fixed layout.
#pragma once

namespace xryl {

extern int mainmemory, extramemtop, extramembot, poolsize, stringvacancies, poolfree,
    maxstrings, stringsfree, fontmemsize, fontmax, triesize, hyphsize, bufsize, nestsize,
    maxinopen, paramsize, savesize, stacksize, dvibufsize, errorline, halferrorline,
    hashextra;  // maxprintline lives with the printer (strings/print.h)

extern int memtop;  // top of the fixed area of mem
extern int memmin;  // lowest index of mem
extern int memmax;  // highest index of mem
extern int bad;     // the last failed consistency check in table order, 0 if none

// Reads every size from the configuration in table order, clamps it, and sets memtop,
// memmin and memmax. ini forces the extra memory sizes to 0.
void readsizes(bool ini);

// Runs the consistency checks over the current sizes; sets and returns bad.
int consistencycheck();

}  // namespace xryl
