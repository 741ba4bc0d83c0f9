// TEMPORARY: what the chief loop calls in pieces that have not landed yet: expansion,
// scanners, fonts, displays, the page builder, and the command routines of boxes and
// paragraphs, math, assignments, extensions and alignment. Every name is the one its owner
// gives; when the owner's header is merged, delete the block here and its stand-ins in
// seam_chief.cpp and include the real header instead.
#pragma once
#include <cstdint>
#include "memory/word.h"

namespace xryl {

// ---- page builder ----
// pagetail is declared with the displays' stand-ins (strings/seam_displays.h).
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
void scanbox(int32_t boxcontext);  // stand-in with the assignments' seam for now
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
constexpr int32_t box_flag = 010000000000;  // box codes: 2^30 + register for assignments
constexpr int32_t global_box_flag = box_flag + 32768;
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

// ---- assignments: control/prefixed.h and control/showcmds.h ----

// ---- extensions ----
void doextension();
void fixlanguage();

// ---- alignment ----
void initalign();

}  // namespace xryl
