// TEMPORARY stand-ins for the pieces declared in seam_displays.h: the storage of the nest
// and of the page builder's state, and its totals printer. Delete each block when its
// owner lands.
#include "strings/seam_displays.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

// TEMPORARY (page builder).
int pagecontents = page_empty;
scaled pagesofar[8] = {};
pointer pagetail = null;

// TEMPORARY (page builder): the total, then each non-zero stretch with its order, then
// the shrink.
void printtotals() {
  printscaled(pagesofar[1]);
  for (int k = 2; k <= 5; ++k) {
    if (pagesofar[k] == 0) continue;
    print(s_disp_plus);
    printscaled(pagesofar[k]);
    if (k > 2) print(s_disp_fil);
    for (int l = 3; l < k; ++l) printchar('l');
  }
  if (pagesofar[6] != 0) {
    print(s_disp_minus);
    printscaled(pagesofar[6]);
  }
}

}  // namespace xryl
