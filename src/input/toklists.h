// Building token lists: definitions and balanced texts, lines of the read streams, and the
// value-to-token commands whose printed form is read back as characters. Relies on the
// scanners, the tokenizer and expansion, the printers and the string pool.
#pragma once
#include <cstdio>
#include "memory/word.h"

namespace xryl {

// States of a read stream.
constexpr int read_normal = 0;     // open, lines are read in turn
constexpr int read_just_open = 1;  // opened, the first line not read yet
constexpr int read_closed = 2;     // not open: reading asks the terminal

extern std::FILE* readfile[16];  // the open file of each read stream
extern int readopen[17];         // each stream's state; entry 16 is the terminal, always closed

// Marks every read stream closed (start of a run).
void initreadstreams();

// Turns the pool's bytes from b to its end into other-character and space tokens after
// scratch_list_head, cuts the pool back to b and returns the last node.
pointer strtoks(pool_pointer b);
// The tokens of the value that the-command (curchr its modifier) names, after
// scratch_list_head; returns the last node.
pointer thetoks();
// thetoks, then reads the list next as inserted text.
void insthetoks();
// The conversion command in curchr: its printed result is read next as inserted text.
void convtoks();
// Reads a definition (parameter text and body) when macrodef, else a balanced text, with
// expansion when xpand; the list is headed by defref, and its last node is returned.
pointer scantoks(bool macrodef, bool xpand);
// Reads a line (more while braces are unbalanced) from read stream n for macro r; j = 1
// takes the characters as they are. The list, headed by defref, is left in curval.
void readtoks(int32_t n, pointer r, int j);

}  // namespace xryl
