// Conditionals: the condition stack, evaluation of every kind, skipping of untaken text and
// the else/or/fi terminators. Relies on expansion, the tokenizer, the input stack and the
// scanners.
#pragma once
#include "memory/word.h"

namespace xryl {

// Values of iflimit (the first one above is for no open conditional); the terminators'
// own modifiers are fi_code, else_code and or_code.
constexpr int if_limit_normal = 0;  // no conditional open: every terminator is extra
constexpr int if_code = 1;          // the condition is still being evaluated

// A condition record: two words, one per open conditional except the innermost, whose
// values are the globals below. Word 0: link to the next outer record, the saved iflimit
// in type, the saved curif in subtype; word 1: the saved ifline and iffile.
constexpr int if_node_size = 2;
inline halfword& if_line_field(pointer p) { return intval(p + 1); }
inline halfword& if_file_field(pointer p) { return info(p + 1); }

extern pointer condptr;  // the innermost open conditional's record, null when none is open
extern int iflimit;      // which terminators are acceptable now (if_limit_normal .. or_code)
extern int curif;        // kind of the innermost open conditional (+32 after unless)
extern int ifline;       // line where it began, 0 outside a file
extern int iffile;       // name of the text level it began in, kept for error locations only
extern int skipline;     // line where the current skipping began

// Empties the condition stack for a new run.
void initconditional();

// Evaluates the conditional whose kind (plus 32 for unless) is in curchr and lets the
// chosen branch through; called by expand.
void conditional();

// Handles a terminator (else, or, fi in curchr) met by expand: ends or skips the rest of
// the current conditional, reports an extra one, or puts a relax in front of one met while
// a condition is still being evaluated.
void fiorelse();

// Skips tokens without expanding them up to the next terminator at the current nesting
// depth; its modifier is left in curchr.
void passtext();

// Sets the acceptable terminators of the conditional whose record is p.
void changeiflimit(int l, pointer p);

// Pops the innermost conditional (after its fi), with the different-file warning.
void popcondition();

// Warns when the conditional being closed began in another file (extended mode).
void ifwarning();

}  // namespace xryl
