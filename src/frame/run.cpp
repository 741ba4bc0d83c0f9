// The run from start to end. (Skeleton: prints the banner and ends.)
#include "frame/run.h"
#include <cstdio>
#include "frame/host.h"

namespace xryl {

void maininit(int, char**) {}

void mainbody() {
  std::printf("This is Xryl, Version %s\n", XRYL_VERSION);
  uexit(0);
}

}  // namespace xryl
