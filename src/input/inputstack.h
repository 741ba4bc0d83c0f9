// The stack of reading levels: text lines in the shared buffer and token lists in mem,
// the macro parameter stack, the alignment brace count, the context display of errors,
// runaway reports and the pseudo files. Relies on the buffer (frame/lineinput.h), mem,
// the printers and the error routines.
#pragma once
#include <cstdio>
#include "memory/word.h"

namespace xryl {

// Reading states of a text level; the tokenizer adds the category code (0 .. 15) to the
// state to pick its action, so these three values are fixed. 0 marks a token-list level.
constexpr int st_token_list = 0;
constexpr int st_mid_line = 1;
constexpr int st_skip_blanks = 17;
constexpr int st_new_line = 33;

// Kinds of token-list level (the index of such a level). From tl_macro on the list starts
// with a reference count; tl_output .. tl_every_eof are the token-list parameters at
// locations kind + 13055.
constexpr int tl_parameter = 0;
constexpr int tl_u_template = 1;
constexpr int tl_v_template = 2;
constexpr int tl_backed_up = 3;
constexpr int tl_inserted = 4;
constexpr int tl_macro = 5;
constexpr int tl_output = 6;
constexpr int tl_every_paragraph = 7;
constexpr int tl_every_math = 8;
constexpr int tl_every_display = 9;
constexpr int tl_every_hbox = 10;
constexpr int tl_every_vbox = 11;
constexpr int tl_every_job = 12;
constexpr int tl_every_cr = 13;
constexpr int tl_every_eof = 14;
constexpr int tl_mark = 15;
constexpr int tl_write = 16;

// What a scan in progress is reading, for runaway reports.
constexpr int ss_normal = 0;
constexpr int ss_skipping = 1;
constexpr int ss_defining = 2;
constexpr int ss_matching = 3;
constexpr int ss_aligning = 4;
constexpr int ss_absorbing = 5;

// Names of text levels: 0 terminal, 1 .. 16 a line of read stream name - 1, 17 a line read
// from the terminal, 18 a pseudo file, 19 a traced pseudo file, above that a source file.
constexpr int name_terminal_read = 17;
constexpr int name_pseudo = 18;
constexpr int name_pseudo_traced = 19;

// One reading level: five 32-bit cells, state and index sharing the first.
struct instaterecord {
  quarterword state;  // st_token_list, or the reading state of a text level
  quarterword index;  // text level: its slot 1 .. maxinopen; token list: its kind
  halfword start;     // text: first buffer position of the line; list: first node
  halfword loc;       // text: next buffer position; list: next node, null when done
  halfword limit;     // text: last buffer position; macro: its first parameter slot
  halfword name;      // text: see the name constants; macro: its control sequence
};

extern instaterecord curinput;     // the level being read (not stored in inputstack)
extern instaterecord* inputstack;  // stacksize + 1 entries; 0 .. inputptr - 1 below curinput
extern int inputptr;               // levels below the current one
extern int maxinstack;             // largest inputptr so far (statistics)
extern int baseptr;                // left by showcontext at the innermost file level, or 0

extern int inopen;                 // open text levels, 0 .. maxinopen
extern int openparens;             // files shown with "(" and not yet closed with ")"
extern std::FILE** inputfile;      // per text slot: the open source file
extern int line;                   // line number of the innermost file level
extern int* linestack;             // per text slot: line of the enclosing file at opening
extern bool* eofseen;              // per text slot: every_eof tokens already inserted
extern int* grpstack;              // per text slot: curboundary when opened (slot 0: 0)
extern pointer* ifstack;           // per text slot: condptr when opened (slot 0: null)
extern bool forceeof;              // close the next text level that runs dry, unread

// The name of the innermost text level (the one whose line is line), 0 when only token
// lists are being read below the terminal.
int innermosttextname();

// Where the scan that a runaway report would name began, for error locations: noted by
// notescanstart when a scan of arguments, a definition or a preamble starts (only when
// locations are printed), saved and restored around nested scans by their owners.
extern int scanstartline, scanstartfile;
void notescanstart();

extern pointer* paramstack;        // paramsize + 1 macro arguments
extern int paramptr;               // first free entry of paramstack
extern int maxparamstack;          // high-water mark of paramptr

extern int alignstate;             // explicit brace balance; 0 at an entry's brace level
extern int scannerstatus;          // ss_normal .. ss_absorbing
extern pointer warningindex;       // control sequence named in runaway reports
extern pointer defref;             // reference-count head of the list being built
extern pointer pseudofiles;        // stack of pseudo-file headers, null when none

// Allocates the per-level arrays from stacksize, maxinopen and paramsize (start-up; a
// second call with the same sizes keeps them) and sets the initial state of an empty run:
// the terminal level at buffer position 1 in the new-line state, nothing open.
void initinputstack();

// Pushes curinput onto the stack; capacity overflow when the stack is full.
void pushinput();
// Pops the top stored level into curinput.
inline void popinput() { curinput = inputstack[--inputptr]; }

// Pushes a token-list level of kind t reading list p (for kinds from tl_macro on, p is the
// reference count head, which gains a reference). For a macro the caller sets name and loc.
void begintokenlist(pointer p, int t);
inline void backlist(pointer p) { begintokenlist(p, tl_backed_up); }
inline void inslist(pointer p) { begintokenlist(p, tl_inserted); }
// Pops the current token-list level, releasing what its kind owns.
void endtokenlist();
// Puts curtok back so that it is read next (exhausted token lists are popped first).
void backinput();
// backinput, then error; inserror marks the token as inserted text.
void backerror();
void inserror();

// Pushes a text level at buffer position first (counted as terminal until name is set);
// capacity overflow when too many text levels are open or the buffer is full.
void beginfilereading();
// Pops the current text level, giving its buffer space back and closing what it reads.
void endfilereading();

// Prints the input context of an error: two lines per shown level, from the top down to
// the innermost file (or the bottom). Leaves baseptr at that level.
void showcontext();
// Marks the split between the part already read and the rest in a context display; the
// token-list display calls it when it reaches the reading position.
void settrickcount();
// Prints what a scan that ran away had gathered (nothing when no such scan is active).
void runaway();

// Pseudo files: rereads a balanced text as lines of a file; reads the next line of the
// current pseudo file into buffer[first .. last - 1] (false at its end); discards it.
void pseudostart();
bool pseudoinput();
void pseudoclose();

// Warns about groups and conditionals still open at the end of the current file.
void filewarning();

}  // namespace xryl
