// TEMPORARY: what expansion and the conditionals use from pieces that have not landed in
// main yet. Each block names its owner; when that piece is merged, delete the block here
// (and its stand-in in seam_expand.cpp) and include the owner's header instead.
#pragma once
#include "frame/sizes.h"
#include "memory/word.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/hash.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "strings/error_seams.h"  // curinput, inputstack, inputptr, baseptr, line, curtok, ...
#include "strings/pooltable.h"

namespace xryl {

// ---- save stack and sparse arrays (memory/savestack.h, memory/sparse.h) ----
void eqdefine(int p, int t, halfword e);
constexpr int kind_box = 4;
constexpr int kind_mark_class = 6;
extern pointer curptr;
void findsaelement(int t, int n, bool create);

// ---- input stack and tokenizer (input/inputstack.h, input/tokenizer.h) ----
constexpr int ss_normal = 0, ss_skipping = 1, ss_matching = 3;
constexpr int tl_inserted = 4, tl_macro = 5, tl_mark = 15;
extern int curcs;
extern pointer* paramstack;
extern int paramptr, maxparamstack, inopen;
extern pointer* ifstack;
extern int scannerstatus;
extern pointer warningindex;
extern bool forceeof;
void getnext();
void begintokenlist(pointer p, int t);
void endtokenlist();
void backinput();
void backerror();
void inserror();
void runaway();
void pseudostart();

// ---- pool strings of other groups (input stack and tokenizer; primitive names) ----
constexpr int s_invalid_char_help2 = s_empty;

// ---- scanners and token lists (Parts 4.5, 4.6) ----
extern int curval, curvallevel, radix, curorder;
void scanint();
void scandimen(bool mu, bool inf, bool shortcut);
void scanregisternum();
void scanfourbitint();
void scanfontident();
void scancharnum();
void convtoks();
void insthetoks();
extern int* readopen;  // per read stream; 2 means closed

// ---- file names (Part 5.1), fonts (Part 5.2), the semantic nest (Part 7.1) ----
extern bool nameinprogress;
void startinput();
bool seam_fontcharexists(int f, int c);  // in range and present after substitution
int seam_mode();                         // the current list's mode

// ---- displays (Part 2.4) ----
void showcurcmdchr();
void showtokenlist(pointer p, pointer q, int l);

}  // namespace xryl
