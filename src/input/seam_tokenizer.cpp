// TEMPORARY stand-ins for the pieces declared in seam_tokenizer.h. Each does the least the
// input stack, the tokenizer and their tests need; delete each block when its owner lands.
#include "input/seam_tokenizer.h"
#include <cstdio>
#include <cstdlib>
#include "frame/lineinput.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

// TEMPORARY (memory): one-word nodes from the top of mem down, variable-size nodes from
// the bottom up, never reused.
static pointer seam_avail = null;
static pointer seam_himin = 0;
static pointer seam_lomax = 0;

void seam_tokenizer_reset() {
  seam_avail = null;
  seam_himin = memtop - 13;
  seam_lomax = 20;
}

static void seam_full() {
  std::fputs("seam_tokenizer: mem is full\n", stderr);
  std::abort();
}

pointer getavail() {
  pointer p = seam_avail;
  if (p != null) {
    seam_avail = link(p);
  } else {
    if (seam_himin - 1 <= seam_lomax) seam_full();
    p = --seam_himin;
  }
  link(p) = null;
  return p;
}

void flushlist(pointer p) {
  while (p != null) {
    pointer q = link(p);
    link(p) = seam_avail;
    seam_avail = p;
    p = q;
  }
}

pointer getnode(int s) {
  if (seam_lomax + s >= seam_himin) seam_full();
  pointer p = seam_lomax;
  seam_lomax += s;
  return p;
}

void freenode(pointer, int) {}

void add_token_ref(pointer p) { ++token_ref_count(p); }

void deletetokenref(pointer p) {
  if (token_ref_count(p) == null)
    flushlist(p);
  else
    --token_ref_count(p);
}

// TEMPORARY (tables): a linear name table in place of the hash.
bool nonewcontrolsequence = true;
int parloc = 0;
halfword partoken = 0;
static int seam_names = 0;

int idlookup(int j, int l) {
  for (int p = hash_base; p < hash_base + seam_names; ++p)
    if (length(text(p)) == l && streqbuf(text(p), j)) return p;
  if (nonewcontrolsequence) return undefined_control_sequence;
  if (hash_base + seam_names >= frozen_control_sequence) seam_full();
  int p = hash_base + seam_names++;
  for (int k = j; k < j + l; ++k) append_char(buffer[k]);
  text(p) = makestring();
  return p;
}

void printcmdchr(int cmd, halfword chr) {
  printchar('[');
  printint(cmd);
  printchar(':');
  printint(chr);
  printchar(']');
}

// TEMPORARY (save stack).
int saveptr = 0, curlevel = 1, curgroup = 0, curboundary = 0;
memory_word* savestack = nullptr;
void printgroup(bool) { print('g'); }

// TEMPORARY (conditionals, expansion).
pointer condptr = null;
int iflimit = 0, curif = 0, ifline = 0, skipline = 0;
int longstate = 0;

// TEMPORARY (scanners): the balanced text after the next left brace, unexpanded.
void scangeneraltext() {
  pointer tail = scratch_list_head();
  link(tail) = null;
  do gettoken(); while (curcmd != cmd_left_brace);
  for (int balance = 1;;) {
    gettoken();
    if (curtok < 768) balance += curcmd == cmd_left_brace ? 1 : -1;
    if (balance == 0) break;
    pointer p = getavail();
    info(p) = curtok;
    link(tail) = p;
    tail = p;
  }
}

// TEMPORARY (displays): control sequences, characters and parameter references only.
void showtokenlist(pointer p, pointer q, int l) {
  tally = 0;
  while (p != null && tally < l) {
    if (p == q) settrickcount();
    halfword t = info(p);
    if (t >= cs_token_flag) {
      printcs(t - cs_token_flag);
    } else if (t / 256 == cmd_car_ret) {
      printchar('#');
      printchar('0' + t % 256);
    } else {
      print(t % 256);
    }
    p = link(p);
  }
}

void tokenshow(pointer p) {
  if (p != null) showtokenlist(link(p), null, 10000000);
}

// TEMPORARY (transcript, host files, terminal, line input).
std::FILE* termin = stdin;
void openlogfile() {}
void aclose(std::FILE* f) {
  if (f != nullptr) std::fclose(f);
}

bool input_line(std::FILE* f) {
  last = first;
  int c = std::getc(f);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (last >= bufsize) overflow(s_overflow_buffer_size, bufsize);
    buffer[last++] = xord[c];
    c = std::getc(f);
  }
  while (last > first && buffer[last - 1] == ' ') --last;
  return true;
}

void terminput() {
  std::fflush(termout);
  if (!input_line(termin)) fatalerror(s_no_legal_end);
}

// TEMPORARY (alignment).
pointer curalign = null;

}  // namespace xryl
