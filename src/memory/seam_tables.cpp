// TEMPORARY seam of the tables engineer: stand-ins for what option parsing and the font
// metric files will provide. Remove each piece when its owner lands.
#include "memory/cmdchr.h"
#include "memory/eqtb.h"
#include "memory/primitives.h"
#include "strings/pool.h"
#include "strings/print.h"

namespace xryl {


// Owned by the font metric files: the real one prints the file name and the size.
void printfontselection(int f) {
  const int loc = font_id_base + f;
  if (f >= 0 && loc <= undefined_control_sequence - 1 && text(loc) > 0 && text(loc) < strptr)
    print(text(loc));
  else
    printint(f);
}

}  // namespace xryl
