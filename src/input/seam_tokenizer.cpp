// TEMPORARY stand-ins for the pieces declared in seam_tokenizer.h. Each does the least the
// input stack, the tokenizer and their tests need; delete each block when its owner lands.
#include "input/seam_tokenizer.h"
#include <cstdio>
#include <cstdlib>
#include "frame/lineinput.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

}  // namespace xryl
