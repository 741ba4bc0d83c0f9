// TEMPORARY: what the scanners and the token-list builders use from pieces that have not
// landed yet. Each block names its owner; when that piece is merged, delete the block here
// and its stand-ins in seam_scanning.cpp, and include the real header instead. Names and
// shapes follow the owners' headers, so the switch changes no caller.
#pragma once
#include <cstdio>
#include "frame/sizes.h"
#include "memory/arith.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/word.h"
#include "strings/error_seams.h"  // curinput, curtok, curcmd, curchr, alignstate, gettoken

namespace xryl {

// ---- input stack (input/inputstack.h) ----
constexpr int tl_backed_up = 3;
constexpr int tl_inserted = 4;
constexpr int ss_normal = 0;
constexpr int ss_defining = 2;
constexpr int ss_absorbing = 5;
extern int scannerstatus;
extern pointer warningindex;
extern pointer defref;
void begintokenlist(pointer p, int t);
inline void backlist(pointer p) { begintokenlist(p, tl_backed_up); }
inline void inslist(pointer p) { begintokenlist(p, tl_inserted); }
void backinput();
void backerror();
void inserror();

// ---- tokenizer (input/tokenizer.h) ----
extern pointer curcs;
void getnext();

// ---- expansion (input/expand.h) ----
void getxtoken();  // the next token after expansion, packed in curtok
void xtoken();     // expands curcmd/curchr as getxtoken would and packs curtok
void expand();
extern pointer condptr;  // conditionals: innermost open record, null when none
extern int iflimit;      // conditionals: acceptable terminators
extern int curif;        // conditionals: kind of the innermost (+32 after unless)

// ---- save stack and sparse arrays (memory/savestack.h, memory/sparse.h) ----
extern int curlevel, curgroup;
void geqworddefine(int p, int32_t w);
extern int maxregnum;
extern str_number maxreghelpline;
extern pointer curptr;
constexpr int kind_dimen = 1, kind_glue = 2, kind_mu_glue = 3, kind_box = 4, kind_toks = 5;
void findsaelement(int t, int n, bool create);
inline quarterword& sparse_key(pointer p) { return type(p); }
inline int32_t& int_value(pointer p) { return intval(p + 2); }
inline halfword& value_ptr(pointer p) { return link(p + 1); }

// ---- fonts (files/fonts.h) ----
scaled& font_sc(int k);  // word k of fontinfo as a scaled value
extern int fmemptr;
extern int* parambase;
extern int* hyphenchar;
extern int* skewchar;
extern int* fontbc;
extern int* fontec;
extern scaled* fontsize;
extern scaled* fontdsize;
extern str_number* fontname;
void findfontdimen(bool writing);
// The width, height, depth or italic correction (which 0 .. 3) of code c in font f after
// the substitution lookup with reporting.
scaled charmetric(int f, int c, int which);

// ---- semantic nest (control/nest.h) ----
constexpr int vertical_mode = 1;
constexpr int horizontal_mode = 102;
int& mode();          // of the current list
pointer& head();
pointer& tail();
scaled& prev_depth();
int& space_factor();
int enclosingprevgraf();  // prev_graf of the innermost vertical-mode list of the nest

// ---- page builder, packaging, bidirectional ----
extern int pagecontents;
extern bool outputactive;
extern scaled pagesofar[8];
extern int32_t lastpenalty;
extern scaled lastkern;
extern pointer lastglue;
extern int lastnodetype;
extern int deadcycles;
extern int insertpenalties;
extern int lastbadness;

// ---- displays (strings/display.h) ----
void printmeaning();
void showtokenlist(pointer p, pointer q, int l);
void printspec(pointer p, str_number s);


}  // namespace xryl

namespace xryl {
// ---- test feed of the stand-in tokenizer (goes with the seam) ----
void seam_scanning_feed(const halfword* toks, int n);  // these tokens are read next, in order
int seam_scanning_left();                              // tokens not read yet
void seam_scanning_reset();                            // empties the feed and the stand-ins
extern int seam_mode;                                  // the stand-in nest's mode
extern pointer seam_head, seam_tail;                   // the stand-in nest's list
}  // namespace xryl
