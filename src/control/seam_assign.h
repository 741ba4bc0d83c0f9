// TEMPORARY: what the assignments and show commands use from pieces that have not landed
// in main yet. Each block names its owner; when that piece is merged, delete the block
// here (and its stand-in in seam_assign.cpp) and include the owner's header instead.
#pragma once
#include <cstdint>
#include <cstdio>
#include "input/seam_expand.h"
#include "memory/seam_savestack.h"
#include "strings/seam_displays.h"
#include "memory/word.h"

namespace xryl {

// ---- scanners (input/scanning.h); scanint and its fixed-range forms live in the
// expansion seam for now ----
constexpr int int_val = 0, dimen_val = 1, glue_val = 2, mu_val = 3, tok_val = 5;
void scanoptionalequals();
bool scankeyword(str_number s);
void scanfifteenbitint();
void scanglue(int level);
inline void scannormaldimen() { scandimen(false, false, false); }

// ---- token lists (input/toklists.h) ----
constexpr int read_just_open = 1, read_closed = 2;
extern std::FILE* readfile[16];
pointer scantoks(bool macrodef, bool xpand);
void readtoks(int32_t n, pointer r, int j);
pointer thetoks();

// ---- the semantic nest (control/nest.h): field access over the stand-in record ----
inline int16_t& list_mode(liststaterecord& r) { return r.modefield; }
inline int32_t& list_prev_graf(liststaterecord& r) { return r.pgfield; }
inline memory_word& list_aux(liststaterecord& r) { return r.auxfield; }

// ---- the chief loop (control/maincontrol.h) ----
void reportillegalcase();

// ---- page builder ----
extern int deadcycles;
extern int insertpenalties;

// ---- boxes (Part of the box commands) ----
constexpr int32_t box_flag = 010000000000;
constexpr int32_t global_box_flag = box_flag + 32768;
void scanbox(int32_t boxcontext);

// ---- fonts (files/fonts.h) ----
union font_word {
  int32_t sc;
  struct {
    uint8_t b3, b2, b1, b0;
  } qqqq;
};
extern font_word* fontinfo;
extern int* hyphenchar;
extern int* skewchar;
void newfont(int a);
void findfontdimen(bool writing);

// ---- file names (files/filenames.h) ----
extern str_number curname, curarea, curext;
extern bool stopatspace;
void beginname();
bool morename(int c);
void endname();
void scanfilename();
void packfilename(str_number n, str_number a, str_number e);

// ---- hyphenation ----
void newhyphexceptions();
void newpatterns();

}  // namespace xryl
