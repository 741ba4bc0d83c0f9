// The tokenizer: turns the top reading level into one token at a time, through the
// category codes, and fetches lines as they run out. Relies on the input stack
// (input/inputstack.h), the equivalents table and the hash.
#pragma once
#include "frame/lineinput.h"
#include "input/inputstack.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/word.h"

namespace xryl {

extern int curcmd;      // command code of the current token
extern halfword curchr; // its modifier (the character of a character token)
extern pointer curcs;   // its control sequence's location, 0 for a character token
extern halfword curtok; // the packed token, set by gettoken
extern bool stopatendofinput;  // input that ends where no one can type more stops the run

// Sets curtok to the token the current meaning stands for (as gettoken packs it).
inline void packcurtok() { curtok = curcs == 0 ? 256 * curcmd + curchr : cs_token_flag + curcs; }

// Delivers the next token in curcmd, curchr, curcs without expanding it. At the end of a
// line read for the read command it returns curcmd = 0, curchr = 0.
void getnext();
// getnext for the common cases of running text: a letter or other character next on the
// line being read, or a space in the middle of a line, becomes the current token (curcs 0,
// curchr, curcmd and the new state) exactly as getnext would make it, and true is
// returned; otherwise nothing is read and the answer is false. Inline, so that the letters
// and spaces of a paragraph cost no call each.
inline bool getnextsimple() {
  if (curinput.state == st_token_list || curinput.loc > curinput.limit) return false;
  const int c = buffer[curinput.loc];
  const int cmd = cat_code(c);
  if (cmd == cmd_letter || cmd == cmd_other_char) {
    curinput.state = st_mid_line;
    curchr = c;
  } else if (cmd == cmd_spacer && curinput.state == st_mid_line) {
    curinput.state = st_skip_blanks;
    curchr = ' ';
  } else {
    return false;
  }
  ++curinput.loc;
  curcs = 0;
  curcmd = cmd;
  return true;
}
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
