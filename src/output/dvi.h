// The page description writer: the output buffer written in halves, movements with register
// reuse, font definitions, the walk of a page box, and the preamble and postamble.
// Relies on the nodes, the packaging globals, the fonts, file names, printing and errors.
#pragma once
#include <cstdint>
#include <cstdio>
#include "memory/word.h"

namespace xryl {

extern uint8_t* dvibuf;   // dvibufsize bytes, allocated by the first initdvi
extern int halfbuf;       // dvibufsize / 2
extern int dvilimit;      // end of the half being filled: dvibufsize or halfbuf
extern int dviptr;        // next free byte of dvibuf
extern int64_t dvioffset; // dvioffset + dviptr is the file offset of the next byte
extern int64_t dvigone;   // bytes already written to the file
extern std::FILE* dvifile;  // the page file, open from the first page on
extern scaled curh, curv;   // current position from the reference point
extern scaled dvih, dviv;   // the position the file's reader is at
extern int dvif;            // font selected in the file, 0 at each page's start
extern int curs;            // push depth: -1 between pages, 0 at a page's outer level
extern int maxpush;         // deepest curs reached
// The file's page pointers are four signed bytes, so no page may begin past this offset:
// 2 GiB less 128 MiB of room for the last page and the postamble.
constexpr int64_t page_file_limit = (int64_t(1) << 31) - (int64_t(1) << 27);
extern int64_t lastbop;     // offset of the last begin-page opcode, -1 before the first
extern int totalpages;      // pages written
extern scaled maxv, maxh;   // largest page height plus depth, and width, with the offsets
extern int deadcycles;      // output-routine cycles since the last ship-out
extern bool doingleaders;   // a leader box is being output
extern scaled ruleht, ruledp, rulewd;  // the rule being drawn
extern int32_t lq, lr;      // leader count and remainder
extern str_number outputfilename;  // the page file's name; 0 until the first page opens it

// Nesting of boxes in a page beyond this is a capacity overflow: the walk of a page is
// recursive and must never exhaust the machine stack.
constexpr int ship_nesting_limit = 5000;

// Allocates the buffer (once) and gives the writer its starting state; part of the run's
// initialisation, after the sizes are read.
void initdvi();

// Writes the filled half of the buffer; a failed write ends the run.
void dviswap();

// Appends one byte.
inline void dviout(int b) {
  dvibuf[dviptr++] = static_cast<uint8_t>(b);
  if (dviptr == dvilimit) dviswap();
}

void dvifour(int32_t x);        // appends x in four bytes, most significant first
void dvipop(int64_t l);         // ends a push level begun at offset l, removing an idle push
void dvifontdef(int f);         // appends the definition of font f
void movement(scaled w, int o);  // appends a move by w: o is 157 (down) or 143 (right)
void prunemovements(int64_t l);  // forgets movements written at or after offset l
void synch_h();  // moves the reader to curh when it is elsewhere
void synch_v();  // moves the reader to curv when it is elsewhere

// The rounded amount by which glue node p is stretched or shrunk in the box.
scaled doglue(pointer box, pointer p);
// a + b for positions: wraps instead of overflowing (a page that gets this far is already
// unprintable), and the list reversal measures with it too.
inline scaled plus(scaled a, scaled b) { return scaled(uint32_t(a) + uint32_t(b)); }

void hlistout();  // outputs the hbox tempptr at (curh, curv)
void vlistout();  // outputs the vbox tempptr with its top at curv minus its height
void shipout(pointer p);  // outputs box p as one page and frees it

// Ends the page file at the end of the run: closes open levels and writes the postamble,
// or says that there was no output. The file is renamed into place only when complete;
// a failed write leaves the job's previous page file and says so in the transcript.
void finishpagefile();

// Whether name is the job's page file: the one open, or the one the first page will make.
bool ispagefile(const char* name);

}  // namespace xryl
