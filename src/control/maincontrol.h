// The chief loop: dispatch of every (mode, command) pair, the character loop with its
// ligatures and kerns, interword space, and the end-of-job test. Relies on the nest
// (control/nest.h), the tokenizer and expansion, the fonts and the command routines.
#pragma once
#include "memory/word.h"
#include "control/boxcmds.h"
#include "control/paragraph.h"
#include "files/fonts.h"

namespace xryl {

constexpr int not_a_char = non_char;  // a boundary in the ligature/kern program

// The ligature flags that the character loop and the hyphenation rebuild both keep: they
// outlast a run of characters (one cut short by a missing character can leave them set,
// and the next run or rebuild then starts from them). Every other part of the loop's
// state lives in the loop, and the rebuild has its own.
struct ligatureflags {
  bool present = false;  // a ligature must be made for the left character
  bool lefthit = false;  // a ligature was formed with the left boundary
  bool righthit = false;  // a ligature was formed with the right boundary
};
extern ligatureflags ligflags;
extern bool cancelboundary;  // the next word gets no left boundary program

// Runs the document until the stop command ends the job; returns the stop command's
// modifier (1 asks for a format dump).
int maincontrol();

// Appends interword glue for a space when space_factor is not 1000.
void appspace();
// Inserts a math shift before the current token, which is then read again in a formula.
void insertdollarsign();
// Starts the error message that the current command cannot be used in the current mode.
void youcant();
// Reports the current command as illegal in this mode; the command is then ignored.
void reportillegalcase();
// True in outer modes; otherwise reports the illegal case and returns false.
bool privileged();
// The stop command's test: true when the page, the contributions and the dead cycles are
// all empty; otherwise forces the page out and leaves the stop command to be read again.
bool itsallover();
// h clamped to 1 .. 63.
int normmin(int h);
// Returns b; when b is false it first reports that command (j, k) needs an extended feature
// that is switched off.
bool Xrylenabled(bool b, int j, int k);

// The font's interword glue specification, made from its parameters on first use and kept
// in fontglue[f] until a space parameter of the font changes.
pointer interwordspec(int f);

}  // namespace xryl
