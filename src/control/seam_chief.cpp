// TEMPORARY stand-ins for the pieces declared in seam_chief.h. Each does the least that
// keeps the nest, the save stack and mem sound (mostly nothing); none is the real
// behaviour of its owner. Delete each block when its owner lands.
#include "control/seam_chief.h"
#include "control/nest.h"
#include "input/expand.h"
#include "input/seam_expand.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "memory/savestack.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/seam_packaging.h"
#include "output/dvi.h"

namespace xryl {

// ---- scanners (TEMPORARY): the widths of the math codes, over the decimal stand-in ----
void scanfifteenbitint() {
  scanint();
  if (curval < 0 || curval > 077777) curval = 0;
}

void scantwentysevenbitint() {
  scanint();
  if (curval < 0 || curval > 0777777777) curval = 0;
}

pointer scanrulespec() { return newrule(); }

// ---- fonts (TEMPORARY): storage filled by the tests; font 0 is the null font ----
font_word* fontinfo = nullptr;
int fmemptr = 0;
int *charbase, *widthbase, *ligkernbase, *kernbase, *parambase, *bcharlabel, *hyphenchar,
    *fontbchar, *fontfalsebchar;
uint8_t *fontbc, *fontec;
pointer* fontglue;

void allocfontarrays_seam(int fonts, int words) {
  static int afonts = -1, awords = -1;
  if (afonts != fonts || awords != words) {
    fontinfo = new font_word[words + 1]();
    for (int** a : {&charbase, &widthbase, &ligkernbase, &kernbase, &parambase, &bcharlabel,
                    &hyphenchar, &fontbchar, &fontfalsebchar})
      *a = new int[fonts + 1]();
    fontbc = new uint8_t[fonts + 1]();
    fontec = new uint8_t[fonts + 1]();
    fontglue = new pointer[fonts + 1]();
    afonts = fonts;
    awords = words;
  }
  for (int k = 0; k <= words; ++k) fontinfo[k].sc = 0;
  fontptr = 0;
  fmemptr = 7;
  charbase[0] = widthbase[0] = ligkernbase[0] = kernbase[0] = 0;
  parambase[0] = -1;
  bcharlabel[0] = non_address;
  hyphenchar[0] = '-';
  fontbchar[0] = fontfalsebchar[0] = 256;
  fontbc[0] = 1;
  fontec[0] = 0;
  fontglue[0] = null;
}

int effectivechar(bool, int, int c) { return c; }

fourquarters effectivecharinfo(int f, int c) {
  if (c < fontbc[f] || c > fontec[f]) return fourquarters{0, 0, 0, 0};
  return fontinfo[charbase[f] + c].qqqq;
}

// The font's diagnostic owns the wording; this stand-in shows the code and font number.
void charwarning(int f, int c) {
  if (int_par(trace_missing_chars) <= 0) return;
  begindiagnostic();
  printnl(s_empty);
  printchar('?');
  print(c);
  printchar('/');
  printint(f);
  enddiagnostic(false);
}

// ---- displays (TEMPORARY): the command-tracing line without the conditional part ----
void printmode(int m) {
  if (m > 0) {
    switch (m / (max_command + 1)) {
      case 0: print(s_mode_vertical); break;
      case 1: print(s_mode_horizontal); break;
      case 2: print(s_mode_display_math); break;
    }
  } else if (m == 0) {
    print(s_mode_none);
  } else {
    switch (-m / (max_command + 1)) {
      case 0: print(s_mode_internal_vertical); break;
      case 1: print(s_mode_restricted_horizontal); break;
      case 2: print(s_mode_math); break;
    }
  }
  print(s_mode_word);
}

void showcurcmdchr() {
  begindiagnostic();
  printnl('{');
  if (mode() != shownmode) {
    printmode(mode());
    printchar(':');
    printchar(' ');
    shownmode = mode();
  }
  printcmdchr(curcmd, curchr);
  printchar('}');
  enddiagnostic(false);
}

// ---- page builder (TEMPORARY): the contributions are dropped ----
pointer pagetail = null;


void init_pagebuilder_seam() {
  pagetail = page_list_head();
  deadcycles = 0;
}

void buildpage() {
  const pointer p = link(contribution_head());
  if (p == null) return;
  link(contribution_head()) = null;
  if (nestptr == 0)
    tail() = contribution_head();
  else
    nest[0].tail = contribution_head();
  flushnodelist(p);
}

// ---- boxes, paragraphs and lists (TEMPORARY) ----
void newgraf(bool indented) {
  pushnest();
  mode() = horizontal_mode;
  space_factor() = 1000;
  par_language() = 0;
  if (indented) {
    tail() = newnullbox();
    link(head()) = tail();
    width(tail()) = dimen_par(paragraph_indent);
  }
}

// The last finished paragraph or box list, kept whole until the next one replaces it
// (there is no line breaker or box packager behind these stand-ins yet).
pointer seam_finishedlist = null;

static void keepfinishedlist() {
  flushnodelist(seam_finishedlist);
  seam_finishedlist = link(head());
  link(head()) = null;
  popnest();
}

void endgraf() {
  if (mode() == horizontal_mode) keepfinishedlist();
}

void headforvmode() {
  if (mode() < 0) return;  // the real one complains; the stand-in ignores the command
  backinput();
  curtok = partoken;
  backinput();
  curinput.index = tl_inserted;
}

void normalparagraph() {}

void handlerightbrace() {
  if (curgroup == bottom_level) return;
  const int g = curgroup;
  unsave();
  if (g == vcenter_group || g == hbox_group || g == adjusted_hbox_group) keepfinishedlist();
}

void offsave() {}
// Only the horizontal box: its list is kept as the finished list at its right brace.
void beginbox(int) {
  if (curchr != hbox_code) return;
  scanspec(mode() == vertical_mode || mode() == -vertical_mode ? adjusted_hbox_group
                                                                 : hbox_group, false);
  pushnest();
  mode() = -horizontal_mode;
  space_factor() = 1000;
}
void scanbox(int) {}
void unpackage() {}
void deletelast() {}
void appendglue() {}
void appendkern() {}
void appendpenalty() {}
void begininsertoradjust() {}
void indentinhmode() {}
void appenditaliccorrection() {}
void makeaccent() {}
void appenddiscretionary() {}
void makemark() {}
void alignerror() {}
void noalignerror() {}
void omiterror() {}
void cserror() {}
void doendv() {}

void scanspec(int c, bool) {
  do getxtoken(); while (curcmd == cmd_spacer || curcmd == cmd_relax);
  if (curcmd != cmd_left_brace) backinput();
  newsavelevel(c);
}

// ---- math (TEMPORARY): a formula is a group on its own nest level, dropped at its end ----
void initmath() {
  pushnest();
  mode() = -math_mode;
  pending_fraction() = null;
  newsavelevel(math_shift_group);
}

void aftermath() {
  unsave();
  flushnodelist(link(head()));
  popnest();
}

void subsup() {}
void setmathchar(int) {}

pointer newnoad() {
  const pointer p = getnode(noad_size);
  type(p) = ord_noad;
  subtype(p) = normal;
  mem[nucleus(p)].bits = mem[supscr(p)].bits = mem[subscr(p)].bits = 0;
  return p;
}

// Takes the next token; a left brace opens a math group that the right brace closes.
void scanmath(pointer) {
  do getxtoken(); while (curcmd == cmd_spacer || curcmd == cmd_relax);
  if (curcmd == cmd_left_brace) newsavelevel(math_group);
}

void mathac() {}
void starteqno() {}
void mathleftright() {}
void mathlimitswitch() {}
void mathfraction() {}

pointer newstyle(int s) {
  const pointer p = getnode(style_node_size);
  type(p) = style_node;
  subtype(p) = static_cast<quarterword>(s);
  mem[p + 1].bits = mem[p + 2].bits = 0;
  return p;
}

void appendchoices() {}
void mathradical() {}

// ---- assignments, extensions, alignment (TEMPORARY) ----
halfword aftertoken = 0;
void prefixedcommand() {}
void showwhatever() {}
void shiftcase() {}
void issuemessage() {}
void openorclosein() {}
void doextension() {}
void fixlanguage() {}
void initalign() {}

}  // namespace xryl
