// The tokenizer: turns the top reading level into one token at a time, through the
// category codes, and fetches lines as they run out. Relies on the input stack
// (input/inputstack.h), the equivalents table and the hash.
#pragma once
#include "memory/word.h"

namespace xryl {

extern int curcmd;      // command code of the current token
extern halfword curchr; // its modifier (the character of a character token)
extern pointer curcs;   // its control sequence's location, 0 for a character token
extern halfword curtok; // the packed token, set by gettoken
extern bool stopatendofinput;  // input that ends where no one can type more stops the run

// Delivers the next token in curcmd, curchr, curcs without expanding it. At the end of a
// line read for the read command it returns curcmd = 0, curchr = 0.
void getnext();
// getnext with new names entered into the hash, then packs curtok.
void gettoken();
// Completes a file line just read into buffer[start .. last - 1]: sets limit, and when
// pause_each_line is positive shows the line and lets the terminal replace it.
void firmuptheline();
// Reports, as errors, the faults found while the current level's line was decoded from
// UTF-8 (frame/utf8input.h), with the context split where each dropped character stood.
void reportlinefaults();
// The guard at an outer control sequence or the end of a file met while a scan is active:
// reports it and inserts tokens that let the scan finish.
void checkoutervalidity();

}  // namespace xryl
