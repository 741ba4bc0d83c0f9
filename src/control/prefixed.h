// Assignments: the prefixes, definitions, registers and their arithmetic, parameters, code
// tables, fonts, boxes, list and page quantities, shapes and the interaction mode.
// Relies on the scanners, token-list builders, the save stack and the sparse arrays.
#pragma once
#include "memory/word.h"

namespace xryl {

extern halfword aftertoken;  // token saved by the after-assignment command, or 0
extern bool setboxallowed;   // false only while doassignments runs

// Reads the prefixes before the current command and performs one assignment, then puts
// the after-assignment token (if any) back into the input.
void prefixedcommand();
// Reads the control sequence to be defined into curcs, insisting on a definable one: a
// character or frozen name is reported and the frozen protection name is defined instead.
void getrtoken();
// Replaces the glue in curval by the shared zero glue when all its parts are zero.
void trapzeroglue();
// The register, advance, multiply and divide commands (curcmd), a being the prefix set;
// an overflow is reported and leaves the target unchanged.
void doregistercommand(int a);
// Assignments to the list, page and box quantities; none is saved or restored by groups.
void alteraux();
void alterprevgraf();
void alterpagesofar();
void alterinteger();
void alterboxdimen();
// Switches to interaction mode curchr (0 .. 3) and routes the printing to match.
void newinteraction();
// Performs assignments until a non-assignment command is current; box assignments are
// refused meanwhile.
void doassignments();

}  // namespace xryl
