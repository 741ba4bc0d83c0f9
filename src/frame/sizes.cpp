// The configured sizes (set by the start-up sequence from the configuration).
#include "frame/sizes.h"

namespace xryl {

int mainmemory = 250000, extramemtop = 0, extramembot = 0, poolsize = 100000,
    stringvacancies = 75000, poolfree = 5000, maxstrings = 15000, stringsfree = 100,
    fontmemsize = 100000, fontmax = 500, triesize = 20000, hyphsize = 659, bufsize = 3000,
    nestsize = 50, maxinopen = 15, paramsize = 60, savesize = 4000, stacksize = 300,
    dvibufsize = 16384, errorline = 79, halferrorline = 50, hashextra = 0;

int memtop = 0, memmin = 0, memmax = 0;

}  // namespace xryl
