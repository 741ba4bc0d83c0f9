// Host services.
#include "frame/host.h"
#include <cstdio>
#include <cstdlib>

namespace xryl {

void uexit(int status) {
  std::fflush(stdout);
  std::exit(status);
}

}  // namespace xryl
