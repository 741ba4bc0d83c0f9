// Printing: every character the engine shows goes through these routines and the selector.
#pragma once
#include <cstdio>
#include "memory/word.h"

namespace xryl {

// Selector values 0 .. 15 are the write streams.
constexpr int sel_none = 16;
constexpr int sel_terminal = 17;
constexpr int sel_log = 18;
constexpr int sel_terminal_and_log = 19;
constexpr int sel_pseudo = 20;
constexpr int sel_new_string = 21;

extern int selector;         // where printed characters go
extern int tally;            // characters printed since the caller last reset it
extern int termoffset;       // characters on the current terminal line
extern int fileoffset;       // characters on the current transcript line
extern int maxprintline;     // line width before a line end is inserted
extern unsigned char trickbuf[256];  // circular buffer of sel_pseudo, modulus errorline
extern int trickcount;       // tally beyond which sel_pseudo stores nothing
extern int firstcount;       // tally where the second half of a context line begins
extern unsigned char dig[23];  // digits of the number printers
extern std::FILE* termout;   // the terminal (standard output)
extern std::FILE* logfile;   // the transcript, once open
extern std::FILE* writefile[16];  // the write streams
extern int printlayout;      // layout (1 .. 3) of the next character printed; 0: the text layout

void println();
void printvisiblechar(int c);
void printchar(int c);
// Prints code c of layout l (0 for the text layout), as UTF-8 when input is UTF-8.
void printlayoutchar(int l, int c);
void print(int s);
void printnl(int s);
void printesc(int s);
void printthedigs(int k);
void printint(int n);
void printtwo(int n);
void printhex(int n);
void printromanint(int n);
void printscaled(scaled s);
void printcs(int p);
void sprintcs(pointer p);
void printfilename(int n, int a, int e);
void printsize(int s);
void printwritewhatsit(str_number s, pointer p);
void printsanum(pointer q);

}  // namespace xryl
