// Expansion: the dispatcher for expandable commands, the expanding token getters, macro
// calls with their argument matching, and the name-building command. Relies on the input
// stack and the tokenizer, the scanners and token-list builders, and the conditionals.
#pragma once
#include "memory/word.h"

namespace xryl {

// Token values the argument matcher compares against (a token is 256 * command + character).
constexpr int left_brace_limit = 512;   // below: a begin-group character token
constexpr int right_brace_limit = 768;  // below (and not below 512): an end-group token
constexpr int match_token = 13 * 256;   // + c: a parameter in a parameter text
constexpr int other_token = 12 * 256;   // + c: an other-character token

// The default bound on nested expansions (see expanddepth).
constexpr int expand_depth_default = 4000;

extern pointer curmark[5];  // class-0 marks: top, first, bottom, split first, split bottom
                            // (kept by the page builder; null when unset)
extern int longstate;       // cmd_call: paragraph ends refused in arguments; cmd_long_call:
                            // allowed; cmd_outer_call: the tokenizer already reported one
extern pointer pstack[9];   // the arguments of the macro call being matched
extern int expanddepth;     // the largest number of expansions and internal quantities
                            // being scanned that may be active at once
extern int expandlevel;     // expansions and internal-quantity scans active now (0 outside)

// Resets the expansion state (marks null, no expansion active) for a new run.
void initexpand();

// Expands the current token (curcmd > 100, with curchr and curcs set): its replacement is
// left in the input. Keeps curval, curvallevel, radix, curorder and the backed-up keyword
// tokens as they were. Stops with the expansion-depth overflow rather than recursing
// without bound.
void expand();

// Delivers the next unexpandable token in curcmd, curchr, curcs and curtok; the end of an
// alignment template arrives as the end-of-entry command of frozen_endv_cs.
void getxtoken();

// Expands the current token until an unexpandable one is current, then sets curtok.
void xtoken();

// Like getxtoken, but stops before a protected macro without expanding it (curtok is not
// set). For the alignment code's look-ahead.
void getxorprotected();

// Calls the macro in curcs with list curchr: matches the arguments and pushes the body.
// A mismatch or a runaway argument abandons the call after its error.
void macrocall();

// Puts the current control sequence back with a frozen relax in front of it.
void insertrelax();

// Collects character tokens (expanding) up to the end-name command and returns the
// location of the name they spell: entered into the hash when enter is true, else looked
// up only (an unknown name gives undefined_control_sequence). Leaves first unchanged.
int scancsname(bool enter);

}  // namespace xryl
