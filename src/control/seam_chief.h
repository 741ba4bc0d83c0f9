// TEMPORARY: what the chief loop calls in pieces that have not landed yet: expansion,
// scanners, fonts, displays, the page builder, and the command routines of boxes and
// paragraphs, math, assignments, extensions and alignment. Every name is the one its owner
// gives; when the owner's header is merged, delete the block here and its stand-ins in
// seam_chief.cpp and include the real header instead.
#pragma once
#include <cstdint>
#include "memory/word.h"

namespace xryl {

// ---- scanners (input/scanning.h; scanint, scancharnum, scandimen and curval are in
// input/seam_expand.h) ----
void scanfifteenbitint();
void scantwentysevenbitint();
pointer scanrulespec();

// ---- fonts (files/fonts.h) ----
struct fourquarters {
  uint8_t b0, b1, b2, b3;
};
union font_word {
  int32_t sc;          // a scaled value
  fourquarters qqqq;   // a character information word or a ligature/kern instruction
};
extern font_word* fontinfo;
extern int fmemptr;
extern int* charbase;
extern int* widthbase;
extern int* ligkernbase;
extern int* kernbase;
extern int* parambase;
extern int* bcharlabel;
extern int* hyphenchar;
extern int* fontbchar;
extern int* fontfalsebchar;
extern uint8_t* fontbc;
extern uint8_t* fontec;
extern pointer* fontglue;
inline bool char_exists(fourquarters q) { return q.b0 > 0; }
inline int char_tag(fourquarters q) { return q.b2 % 4; }
constexpr int lig_tag = 1;
inline int skip_byte(fourquarters q) { return q.b0; }
inline int next_char(fourquarters q) { return q.b1; }
inline int op_byte(fourquarters q) { return q.b2; }
inline int rem_byte(fourquarters q) { return q.b3; }
constexpr int stop_flag = 128;  // skip byte of the last instruction of a program
constexpr int kern_flag = 128;  // operation byte of a kern
constexpr int space_code = 2, space_stretch_code = 3, space_shrink_code = 4,
              extra_space_code = 7;
constexpr int non_address = 0;  // bcharlabel of a font without a left boundary program
int effectivechar(bool errp, int f, int c);
fourquarters effectivecharinfo(int f, int c);
void charwarning(int f, int c);
void allocfontarrays_seam(int fonts, int words);  // TEMPORARY: the tests' font storage

// ---- displays (strings/display.h) ----
void printmode(int m);

// ---- page builder ----
extern pointer pagetail;
// deadcycles lives with the page writer (output/dvi.h).
void buildpage();
void init_pagebuilder_seam();  // TEMPORARY: the empty page

// ---- boxes, paragraphs and lists ----
void newgraf(bool indented);
void endgraf();
void headforvmode();
void normalparagraph();
void handlerightbrace();
void offsave();
void beginbox(int boxcontext);
extern pointer seam_finishedlist;  // TEMPORARY: the last paragraph or hbox list, kept whole
void scanbox(int boxcontext);
void unpackage();
void deletelast();
void appendglue();
void appendkern();
void appendpenalty();
void begininsertoradjust();
void indentinhmode();
void appenditaliccorrection();
void makeaccent();
void appenddiscretionary();
void makemark();
void alignerror();
void noalignerror();
void omiterror();
void cserror();
void doendv();
void scanspec(int c, bool threecodes);
constexpr int32_t box_flag = 010000000000;  // box codes: 2^30 + register for assignments
constexpr int32_t ship_out_flag = box_flag + 65536;
constexpr int32_t leader_flag = ship_out_flag + 1;

// ---- math ----
void initmath();
void aftermath();
void subsup();
void setmathchar(int c);
pointer newnoad();
void scanmath(pointer p);
void mathac();
void starteqno();
void mathleftright();
void mathlimitswitch();
void mathfraction();
pointer newstyle(int s);
void appendchoices();
void mathradical();

// ---- assignments ----
extern halfword aftertoken;
void prefixedcommand();
void showwhatever();
void shiftcase();
void issuemessage();
void openorclosein();

// ---- extensions ----
void doextension();
void fixlanguage();

// ---- alignment ----
void initalign();

}  // namespace xryl
