// The table of equivalents and the hash.
#include "memory/eqtb.h"

namespace xryl {

memory_word* eqtb = nullptr;
two_halves* hash = nullptr;
int eqtbtop = eqtb_fixed_top;
int hashtop = undefined_control_sequence;
unsigned char* int_region_levels = nullptr;

}  // namespace xryl
