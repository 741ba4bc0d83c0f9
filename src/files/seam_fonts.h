// TEMPORARY: the pieces of other subsystems that file names, the transcript and the fonts
// call before those subsystems exist. Each declaration keeps the owner's name and shape;
// delete it and its stand-in in seam_fonts.cpp, and include the real header, as the
// owning piece lands.
#pragma once
#include <cstdint>
#include <cstdio>
#include "memory/word.h"
#include "frame/host.h"
#include "memory/arith.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "search/ryl-file.h"
#include "frame/run.h"
#include "strings/error_seams.h"  // input levels, curtok/curcmd/curchr (also temporary)

namespace xryl {

// Save stack (memory/savestack.h).
void eqdefine(int p, int t, halfword e);
void geqdefine(int p, int t, halfword e);

// Input stack, tokenizer and expansion (input/inputstack.h, tokenizer.h, expand.h).
extern pointer curcs;
extern int openparens;
extern std::FILE** inputfile;
void backinput();
void getxtoken();
void firmuptheline();

// Scanners (input/scanning.h) and the definitions' target (control/assignments).
extern int32_t curval;
bool scankeyword(str_number s);
void scanint();
void scandimen(bool mu, bool inf, bool shortcut);
void scanoptionalequals();
void scanfontident();
void getrtoken();

// Run settings: frame/run.h; the mode of operation is not there yet.
extern int Xrylmode;  // 1 in extended mode

// Host services not yet in frame/host.h (aclose is there).
extern int rylinputtype;       // 1 while a document input file is opened
extern int glytemp;            // the first byte of a metric file, read when opened
bool open_input(std::FILE*& f, int kind, const char* mode);
bool open_output(std::FILE*& f, const char* mode);
bool openinnameok(const char* name);


// Test hook of this seam: tokens that getxtoken hands out, and values for the scanners.
// A token with cmd seam_value_cmd carries a number for scanint/scandimen in chr, one with
// seam_keyword_cmd a keyword's string number in chr, one with seam_cs_cmd a control
// sequence location in chr for getrtoken.
constexpr int seam_value_cmd = 1000;
constexpr int seam_keyword_cmd = 1001;
constexpr int seam_cs_cmd = 1002;
struct seam_token {
  int cmd, chr;
};
void seam_feed(const seam_token* t, int n);  // replaces the pending tokens

}  // namespace xryl
