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

// TEMPORARY (scanners): the balanced text after the next left brace, unexpanded.
void scangeneraltext() {
  pointer tail = scratch_list_head();
  link(tail) = null;
  do gettoken(); while (curcmd != cmd_left_brace);
  for (int balance = 1;;) {
    gettoken();
    if (curtok < 768) balance += curcmd == cmd_left_brace ? 1 : -1;
    if (balance == 0) break;
    pointer p = getavail();
    info(p) = curtok;
    link(tail) = p;
    tail = p;
  }
}

// TEMPORARY (alignment).
pointer curalign = null;

}  // namespace xryl
