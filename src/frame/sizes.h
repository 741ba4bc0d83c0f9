// The configured sizes of the engine's arrays, read once at start-up and clamped.
#pragma once

namespace xryl {

extern int mainmemory, extramemtop, extramembot, poolsize, stringvacancies, poolfree,
    maxstrings, stringsfree, fontmemsize, fontmax, triesize, hyphsize, bufsize, nestsize,
    maxinopen, paramsize, savesize, stacksize, dvibufsize, errorline, halferrorline,
    hashextra;  // maxprintline lives with the printer (strings/print.h)

extern int memtop;  // top of the fixed area of mem
extern int memmin;  // lowest index of mem
extern int memmax;  // highest index of mem

}  // namespace xryl
