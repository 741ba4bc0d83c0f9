// Writing a format: the run's tables item by item in the order the loader reads them
// (format/undump.cpp), with a line of statistics for each part. Relies on the owners of
// the pool, memory, equivalents, hash, fonts and hyphenation tables for their layout.
#include "format/dump.h"
#include <vector>
#include "frame/utf8input.h"
#include "files/filenames.h"
#include "files/fonts.h"
#include "files/transcript.h"
#include "format/fmtio.h"
#include "format/triecheck.h"
#include "frame/run.h"
#include "frame/sizes.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "memory/eqtb.h"
#include "memory/hash.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/hyphenate.h"
#include "typeset/pagebuilder.h"
#include "typeset/trie.h"

namespace xryl {

namespace {

// The fatal end of a dump inside a group: the message, its help, and the end of the run
// without a format (the help is shown only when there is a transcript to hold it).
[[noreturn]] void dumpinsidegroup() {
  printerr(s_fmt_in_group);
  help(s_fmt_in_group_help);
  if (interaction == errorstopmode) interaction = scrollmode;
  if (logopened) error();
  history = run_fatal;
  jumpout();
}

// The format identity " (format JOB YYYY.M.D)" as a new string.
str_number makeformatident() {
  selector = sel_new_string;
  print(s_fmt_ident_intro);
  print(jobname);
  printchar(' ');
  printint(int_par(calendar_year));
  printchar('.');
  printint(int_par(month_of_year));
  printchar('.');
  printint(int_par(day_of_month));
  printchar(')');
  selector = interaction == batchmode ? sel_log : sel_terminal_and_log;
  str_room(1);
  return makestring();
}

void dumpstrings() {
  dumpint(poolptr);
  dumpint(strptr);
  do_dump(strstart, 4, strptr + 1, fmtfile);
  do_dump(strpool, 1, poolptr, fmtfile);
  println();
  printint(strptr);
  print(s_fmt_strings);
  printint(poolptr);
}

// The lower area without the bodies of free blocks (the ring is sorted by address), then
// the one-word area; varused and dynused are recounted on the way.
void dumpmemory() {
  sortavail();
  varused = 0;
  dumpint(lomemmax);
  dumpint(rover);
  if (Xrylmode == 1)
    for (int k = kind_int; k <= kind_toks; ++k) dumpint(saroot[k]);
  pointer p = 0;
  pointer q = rover;
  int x = 0;
  do {
    dumpwords(&mem[p], q + 2 - p);
    x += q + 2 - p;
    varused += q - p;
    p = q + node_size(q);
    q = rlink(q);
  } while (q != rover);
  varused += lomemmax - p;
  dumpwords(&mem[p], lomemmax + 1 - p);
  x += lomemmax + 1 - p;
  dynused = memtop + 1 - himemmin;
  dumpint(himemmin);
  dumpint(avail);
  dumpwords(&mem[himemmin], memtop + 1 - himemmin);
  x += memtop + 1 - himemmin;
  for (pointer a = avail; a != null; a = link(a)) --dynused;
  dumpint(varused);
  dumpint(dynused);
  println();
  printint(x);
  print(s_fmt_mem_words);
  printint(varused);
  printchar('&');
  printint(dynused);
}

// One run-length coded region lo .. hi of eqtb: literal words up to the first of a run of
// equal ones, then how often that word repeats. same(j) compares words j and j + 1.
template <class Same>
void dumpeqtbregion(int lo, int hi, Same same) {
  int k = lo;
  while (k <= hi) {
    int j = k;
    while (j < hi && !same(j)) ++j;
    int l = j + 1;  // the literal part is k .. j
    if (j < hi) {
      ++j;
      while (j < hi && same(j)) ++j;
    }
    dumpint(l - k);
    dumpwords(&eqtb[k], l - k);
    k = j + 1;
    dumpint(k - l);
  }
}

void dumpeqtbandhash() {
  dumpeqtbregion(active_base, int_base - 1,
                 [](int j) { return eqtb[j].bits == eqtb[j + 1].bits; });
  dumpeqtbregion(int_base, eqtb_size_fixed,
                 [](int j) { return eqtb[j].hh.rh == eqtb[j + 1].hh.rh; });
  if (hashhigh > 0) dumpwords(&eqtb[eqtb_size_fixed + 1], hashhigh);
  dumpint(parloc);
  dumpint(writeloc);
  dumpint(hashused);
  cscount = frozen_control_sequence - 1 - hashused + hashhigh;
  // The last pair is hashused itself, whatever its text: the loader reads pairs up to it.
  for (int p = hash_base; p <= hashused; ++p)
    if (text(p) != 0 || p == hashused) {
      dumpint(p);
      dumphashwords(&hash[p], 1);
      ++cscount;
    }
  dumphashwords(&hash[hashused + 1], undefined_control_sequence - 1 - hashused);
  if (hashhigh > 0) dumphashwords(&hash[eqtb_size_fixed + 1], hashhigh);
  dumpint(cscount);
  println();
  printint(cscount);
  print(s_fmt_cs);
}

template <class T>
void dumpfontarray(const T* a, int size) {
  for (int f = null_font; f <= fontptr; ++f) {
    if (size == 4) {
      const int32_t v = static_cast<int32_t>(a[f]);
      do_dump(&v, 4, 1, fmtfile);
    } else if (size == 2) {
      const uint16_t v = static_cast<uint16_t>(a[f]);
      do_dump(&v, 2, 1, fmtfile);
    } else {
      const uint8_t v = static_cast<uint8_t>(a[f]);
      do_dump(&v, 1, 1, fmtfile);
    }
  }
}

void dumpfonts() {
  dumpint(fmemptr);
  do_dump(fontinfo, 4, fmemptr, fmtfile);
  dumpint(fontptr);
  do_dump(fontcheck, 4, fontptr + 1, fmtfile);
  dumpfontarray(fontsize, 4);
  dumpfontarray(fontdsize, 4);
  dumpfontarray(fontparams, 4);
  dumpfontarray(hyphenchar, 4);
  dumpfontarray(skewchar, 4);
  dumpfontarray(fontname, 2);
  dumpfontarray(fontarea, 2);
  dumpfontarray(fontbc, 1);
  dumpfontarray(fontec, 1);
  for (int* base : {charbase, widthbase, heightbase, depthbase, italicbase, ligkernbase,
                    kernbase, extenbase, parambase})
    dumpfontarray(base, 4);
  dumpfontarray(fontglue, 4);
  dumpfontarray(bcharlabel, 4);
  dumpfontarray(fontbchar, 2);
  dumpfontarray(fontfalsebchar, 2);
  for (int k = null_font; k <= fontptr; ++k) {
    printnl(s_empty);
    printesc(s_prim_font);
    printesc(text(font_id_base + k));
    printchar('=');
    printfilename(fontname[k], fontarea[k], s_empty);
    if (fontsize[k] != fontdsize[k]) {
      print(s_font_at);
      printscaled(fontsize[k]);
      print(s_font_pt);
    }
  }
  println();
  printint(fmemptr - 7);
  print(s_fmt_font_words);
  printint(fontptr - font_base);
  print(s_fmt_fonts);
  if (fontptr != font_base + 1) printchar('s');
}

// The exception dictionary: only the slots in use, each with its chain link.
void dumpexceptions() {
  if (hyphnext <= hyph_prime) hyphnext = hyphsize;
  dumpint(hyphcount);
  dumpint(hyphnext);
  for (int k = 0; k <= hyphsize; ++k)
    if (hyphword[k] != 0) {
      // Slot and link share one word; unsigned, as links reach 65535.
      const uint32_t slotlink = static_cast<uint32_t>(k) + 65536u * hyphlink[k];
      do_dump(&slotlink, 4, 1, fmtfile);
      dumpint(hyphword[k]);
      dumpint(hyphlist[k]);
    }
  println();
  printint(hyphcount);
  print(s_fmt_hyph_exc);
  if (hyphcount != 1) printchar('s');
}

// The packed trie (packed now if no line was broken yet), the operations in language
// order, how many operations each language has, from the highest language down, and the
// table of the trie's families (when it can be made).
void dumptrie() {
  if (trienotready) inittrie();
  dumpint(triemax);
  dumpint(hyphstart);
  do_dump(trietrl, 4, triemax + 1, fmtfile);
  do_dump(trietro, 4, triemax + 1, fmtfile);
  do_dump(trietrc, 1, triemax + 1, fmtfile);
  dumpint(trieopptr);
  do_dump(&hyfdistance[1], 1, trieopptr, fmtfile);
  do_dump(&hyfnum[1], 1, trieopptr, fmtfile);
  do_dump(&hyfnext[1], 4, trieopptr, fmtfile);
  printnl(s_fmt_trie_intro);
  printint(triemax);
  print(s_fmt_trie_has);
  printint(trieopptr);
  print(s_fmt_trie_op);
  if (trieopptr != 1) printchar('s');
  print(s_fmt_trie_outof);
  printint(trieopsize);
  for (int k = 255; k >= 0; --k)
    if (trieused[k] > 0) {
      printnl(s_empty);
      printchar(' ');
      printchar(' ');
      printint(trieused[k]);
      print(s_fmt_trie_for);
      printint(k);
      if (triepatterns[k] > 0) {
        printchar(' ');
        printchar('(');
        printint(triepatterns[k]);
        print(s_fmt_trie_patterns);
      }
      dumpint(k);
      dumpint(trieused[k]);
    }
  // The table of the trie's families, with which loading checks the lookups in one pass.
  std::vector<uint8_t> depth, language;
  std::vector<uint64_t> shared;
  const bool table = triefamilytable(depth, language, shared);
  dumpint(table ? 1 : 0);
  if (table) {
    dumpint(static_cast<int32_t>(shared.size()));
    do_dump(shared.data(), 8, static_cast<int>(shared.size()), fmtfile);
    do_dump(depth.data(), 1, triemax + 1, fmtfile);
    do_dump(language.data(), 1, triemax + 1, fmtfile);
  }
}

}  // namespace

void storefmtfile() {
  if (saveptr != 0) dumpinsidegroup();

  formatident = makeformatident();
  packjobname(s_fmt_ext);
  while (!openfmttemp()) promptfilename(s_fmt_subject, s_fmt_ext);
  printnl(s_fmt_writing);
  const str_number w = wmakenamestring();
  print(w);
  if (w == strptr - 1) flush_string();
  printnl(s_empty);
  print(formatident);

  dumpint(pool_checksum());
  dumpint(max_halfword);
  dumpint(hashhigh);
  dumpint(Xrylmode);
  // Neither the direction state nor a pseudo file may outlive the run that made them.
  int_par(bidi_state) = 0;
  while (pseudofiles != null) pseudoclose();

  dumpint(0);  // the bottom of memory
  dumpint(memtop);
  dumpint(eqtb_size_fixed);
  dumpint(hash_prime);
  dumpint(hyph_prime);
  dumpint(fmt_magic);
  dumpint(subrylenabledp ? 1 : 0);
  dumpstrings();
  dumpmemory();
  dumpeqtbandhash();
  dumpfonts();
  dumpexceptions();
  dumptrie();

  dumpint(unicodeinput);
  dumpint(reportmissingchars);
  dumpint(interaction);
  dumpint(formatident);
  dumpint(fmt_trailer);
  dumpchecksum();
  int_par(trace_statistics) = 0;
  closefmttemp();
}

void dumpformat() {
  for (pointer& m : curmark)
    if (m != null) {
      deletetokenref(m);
      m = null;
    }
  if (saroot[kind_mark_class] != null && domarks(3, 0, saroot[kind_mark_class]))
    saroot[kind_mark_class] = null;
  for (int c = 2; c <= 3; ++c) {
    flushnodelist(discptr[c]);
    discptr[c] = null;
  }
  storefmtfile();
}

}  // namespace xryl
