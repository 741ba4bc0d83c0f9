// Font metric files: loading and checking a metric file into fontinfo, the font-definition
// command with its size rules and reuse, font parameters, character nodes, the missing-
// character warning and the character-substitution layer. Relies on file names, the pool,
// printing and errors, the equivalents, the scanners and the nodes.
#include "files/fonts.h"
#include "files/companions.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "files/filenames.h"
#include "files/ligkern.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "input/scanning.h"
#include "control/prefixed.h"
#include "frame/run.h"
#include "memory/savestack.h"
#include "memory/arith.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "search/ryl-file.h"
#include "search/ryl-make.h"
#include "files/transcript.h"
#include "frame/host.h"
#include "frame/sizes.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/primitives.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

font_word* fontinfo = nullptr;
int fmemptr = 0;
int fontptr = 0;
font_word* fontcheck = nullptr;
scaled* fontsize = nullptr;
scaled* fontdsize = nullptr;
int* fontparams = nullptr;
str_number* fontname = nullptr;
str_number* fontarea = nullptr;
int* fontbc = nullptr;
int* fontec = nullptr;
pointer* fontglue = nullptr;
bool* fontused = nullptr;
int* hyphenchar = nullptr;
int* skewchar = nullptr;
int* bcharlabel = nullptr;
int* fontbchar = nullptr;
int* fontfalsebchar = nullptr;
int* charbase = nullptr;
int* widthbase = nullptr;
int* heightbase = nullptr;
int* depthbase = nullptr;
int* italicbase = nullptr;
int* ligkernbase = nullptr;
int* kernbase = nullptr;
int* extenbase = nullptr;
int* parambase = nullptr;

constexpr scaled size_limit = 134217728;  // 2048pt: sizes must stay below
constexpr int kern_base_offset = 32768;   // 256 * kern_flag

template <class T>
static T* zeroed(int n) {
  return zeroedarray<T>(static_cast<std::size_t>(n));
}

// Sized afresh on each call; the arrays of an earlier call are released.
template <class T>
static void remake(T*& p, int n) {
  std::free(p);
  p = zeroed<T>(n);
}

void allocfontarrays() {
  forgetligkern(-1);
  remake(fontinfo, fontmemsize + 1);
  const int n = (fontmax > fontptr ? fontmax : fontptr) + 1;
  remake(fontcheck, n);
  remake(fontsize, n);
  remake(fontdsize, n);
  remake(fontparams, n);
  remake(fontname, n);
  remake(fontarea, n);
  remake(fontbc, n);
  remake(fontec, n);
  remake(fontglue, n);
  remake(fontused, n);
  remake(hyphenchar, n);
  remake(skewchar, n);
  remake(bcharlabel, n);
  remake(fontbchar, n);
  remake(fontfalsebchar, n);
  remake(charbase, n);
  remake(widthbase, n);
  remake(heightbase, n);
  remake(depthbase, n);
  remake(italicbase, n);
  remake(ligkernbase, n);
  remake(kernbase, n);
  remake(extenbase, n);
  remake(parambase, n);
  alloccompanions(n);
}

void allocfontused() {
  if (fontused == nullptr) fontused = zeroed<bool>((fontmax > fontptr ? fontmax : fontptr) + 1);
  for (int k = 0; k <= fontptr; ++k) fontused[k] = false;
}

void initnullfont() {
  forgetligkern(-1);
  fontptr = null_font;
  fmemptr = 7;
  fontname[null_font] = s_prim_nullfont;
  fontarea[null_font] = s_empty;
  hyphenchar[null_font] = '-';
  skewchar[null_font] = -1;
  bcharlabel[null_font] = non_address;
  fontbchar[null_font] = non_char;
  fontfalsebchar[null_font] = non_char;
  fontbc[null_font] = 1;
  fontec[null_font] = 0;
  fontsize[null_font] = 0;
  fontdsize[null_font] = 0;
  fontcheck[null_font].sc = 0;
  charbase[null_font] = widthbase[null_font] = heightbase[null_font] = 0;
  depthbase[null_font] = italicbase[null_font] = ligkernbase[null_font] = 0;
  kernbase[null_font] = extenbase[null_font] = 0;
  parambase[null_font] = -1;
  fontglue[null_font] = null;
  fontparams[null_font] = 7;
  fontused[null_font] = false;
  for (int k = 0; k <= 6; ++k) fontinfo[k].sc = 0;
}

// ---- Loading ----

// The metric file being read, one byte of look-ahead at a time. A read past the end gives
// 0 and marks the file as ended; the loader then rejects it.
namespace {
struct glyreader {
  std::FILE* f = nullptr;
  bool ended = false;
  int cur = 0;  // the byte most recently taken
  void first(int b) {
    cur = b < 0 ? 0 : b;
    ended = b < 0;
  }
  int next() {
    const int b = std::getc(f);
    if (b == EOF) ended = true;
    cur = b == EOF ? 0 : b;
    return cur;
  }
  int sixteen() {
    const int hi = next();
    return hi * 256 + next();
  }
  font_word quarters() {
    font_word w;
    w.qqqq.b0 = uint8_t(next());
    w.qqqq.b1 = uint8_t(next());
    w.qqqq.b2 = uint8_t(next());
    w.qqqq.b3 = uint8_t(next());
    return w;
  }
};
}  // namespace

// Fix-words in units of the design size z, turned into scaled points: z is halved until
// it is below 2^23 so that every partial product fits, with alpha and beta compensating.
namespace {
struct fixscaler {
  int64_t z = 0, alpha = 0, beta = 0;
  explicit fixscaler(scaled size) {
    z = size;
    alpha = 16;
    while (z >= 8388608) {
      z /= 2;
      alpha += alpha;
    }
    beta = 256 / alpha;
    alpha *= z;
  }
  // False for a dimension outside -16 .. +16 design units.
  bool scale(font_word w, scaled& out) const {
    const int64_t a = w.qqqq.b0, b = w.qqqq.b1, c = w.qqqq.b2, d = w.qqqq.b3;
    const int64_t sw = (((d * z) / 256 + c * z) / 256 + b * z) / beta;
    if (a == 0)
      out = scaled(sw);
    else if (a == 255)
      out = scaled(sw - alpha);
    else
      return false;
    return true;
  }
};
}  // namespace

// The ligature/kern step that the chief loop takes for the pair (l, r) without reading
// further input: the ligature kinds that keep the scan in place (=:|, |=:, |=:| and |=:|>)
// lead to a new pair; every other outcome (a kern, no instruction, an operation that moves on)
// ends the program. l = non_char stands for the left boundary.
//
// The pairs that lead to another, each with the pair it leads to and its mark on the walk
// (0 unvisited, 1 on the current walk, 2 done), in order of pair. Ligatures that keep the
// scan in place are rare, so these pairs are few and the walk costs what the program does
// rather than all 257 * 256 pairs (which took a tenth of an empty run).
namespace {
struct ligstep {
  int32_t from, to;
  uint8_t colour;
};
std::vector<ligstep> ligsteps;

// The step of pair s, or -1 when the program ends there.
int ligstepof(int32_t s) {
  auto it = std::lower_bound(ligsteps.begin(), ligsteps.end(), s,
                             [](const ligstep& a, int32_t b) { return a.from < b; });
  return it != ligsteps.end() && it->from == s ? static_cast<int>(it - ligsteps.begin()) : -1;
}
}  // namespace

// Adds the steps of the pairs with left side l, whose program starts at k (or none when
// k < 0): one pass over the program, the first instruction for r winning.
static void addsuccessors(int l, int k, int last) {
  if (k < 0) return;
  // The load checks keep jumps inside the table; last bounds them defensively.
  metricfile::lk_each_first(lkword_at, k, last + 1, [&](int, metricfile::lkword w) {
    if (w.op == metricfile::lig_keep_right || w.op == metricfile::lig_keep_both_pass)
      ligsteps.push_back({l * 256 + w.next, w.rem * 256 + w.next, 0});
    else if (w.op == metricfile::lig_keep_left || w.op == metricfile::lig_keep_both)
      ligsteps.push_back({l * 256 + w.next, l * 256 + w.rem, 0});
  });
}

// True when some pair of characters the font can meet starts a chain of ligature steps
// that never ends (the chief loop would never get past that pair).
static bool ligaturecyclewalk(int f, int bc, int ec, int nl, int bchar, int bchlabel) {
  const int first = ligkernbase[f], last = ligkernbase[f] + nl - 1;
  bool canbe[256] = {};  // codes that can stand on the right
  for (int c = bc; c <= ec; ++c) canbe[c] = char_exists(fontinfo[charbase[f] + c]);
  if (bchar < 256) canbe[bchar] = true;
  ligsteps.clear();
  for (int l = 0; l <= 256; ++l) {
    int k = -1;
    if (l == non_char) {
      if (bchlabel < nl) k = first + bchlabel;
    } else if (l >= bc && l <= ec) {
      const font_word ci = fontinfo[charbase[f] + l];
      if (char_exists(ci) && char_tag(ci) == lig_tag) {
        k = first + rem_byte(ci);
        if (metricfile::lk_redirects(lkword_at(k))) k = ligkernrestart(f, fontinfo[k]);
      }
    }
    addsuccessors(l, k, last);
  }
  std::sort(ligsteps.begin(), ligsteps.end(),
            [](const ligstep& a, const ligstep& b) { return a.from < b.from; });
  for (std::size_t i = 0; i < ligsteps.size(); ++i) {
    if (ligsteps[i].colour != 0 || !canbe[ligsteps[i].from % 256]) continue;
    int t = static_cast<int>(i);
    while (t >= 0 && ligsteps[t].colour == 0) {
      ligsteps[t].colour = 1;
      t = ligstepof(ligsteps[t].to);
    }
    if (t >= 0 && ligsteps[t].colour == 1) return true;
    for (int u = static_cast<int>(i); u >= 0 && ligsteps[u].colour == 1;
         u = ligstepof(ligsteps[u].to))
      ligsteps[u].colour = 2;
  }
  return false;
}

// The answer depends only on the character range, the boundary character and its program,
// the character entries and the program words, so a metric file loaded at several sizes
// (or again from a format) is walked once: each distinct program is kept with its answer
// and compared word for word.
namespace {
struct ligcheck {
  std::vector<uint32_t> key;
  bool cycle;
};
std::vector<ligcheck> ligchecks;

uint32_t wordbits(font_word w) {
  return uint32_t(w.qqqq.b0) << 24 | uint32_t(w.qqqq.b1) << 16 | uint32_t(w.qqqq.b2) << 8 |
         uint32_t(w.qqqq.b3);
}
}  // namespace

bool ligaturecycle(int f, int bc, int ec, int nl, int bchar, int bchlabel) {
  if (nl == 0) return false;
  std::vector<uint32_t> key;
  key.reserve(static_cast<std::size_t>(4 + nl + (ec >= bc ? ec - bc + 1 : 0)));
  key.push_back(uint32_t(bc));
  key.push_back(uint32_t(ec));
  key.push_back(uint32_t(bchar));
  key.push_back(uint32_t(bchlabel));
  for (int c = bc; c <= ec; ++c) key.push_back(wordbits(fontinfo[charbase[f] + c]));
  for (int k = 0; k < nl; ++k) key.push_back(wordbits(fontinfo[ligkernbase[f] + k]));
  for (const ligcheck& e : ligchecks)
    if (e.key == key) return e.cycle;
  const bool cycle = ligaturecyclewalk(f, bc, ec, nl, bchar, bchlabel);
  if (ligchecks.size() >= 64) ligchecks.clear();  // a run meets a few dozen files at most
  ligchecks.push_back({std::move(key), cycle});
  return cycle;
}

// Where the font command being carried out stands (noted only when errors are located),
// since reading its "at" or "scaled" may already have moved on to the next line.
static int fontcommandline = 0, fontcommandfile = 0;

// Reports a font that could not be loaded: what was asked for, then the situation.
static void fontloaderror(int u, str_number nom, str_number aire, scaled s, str_number what) {
  if (fontcommandline != 0) printerrat(fontcommandfile, fontcommandline, s_font_word);
  else printerr(s_font_word);
  sprintcs(u);
  printchar('=');
  printfilename(nom, aire, s_empty);
  if (s >= 0) {
    print(s_font_at);
    printscaled(s);
    print(s_font_pt);
  } else if (s != -1000) {
    print(s_font_scaled);
    printint(-s);
  }
  print(what);
}

int readfontinfo(int u, str_number nom, str_number aire, scaled s) {
  enum outcome { loaded, bad, noroom, notfound };
  outcome result = bad;
  int f = fontptr + 1;
  int lf = 0, lh = 0, bc = 0, ec = 0, nw = 0, nh = 0, nd = 0, ni = 0, nl = 0, nk = 0, ne = 0, np = 0;
  int space = 0, bchar = non_char, bchlabel = 32767;
  glyreader in;
  packfilename(nom, aire, s_empty);
  skw_make_ryl_reason_clear();
  if (!open_input(in.f, skw_gly_format, "rb")) {
    result = notfound;
    goto done;
  }
  in.first(glytemp);
  {
    // The twelve counts, each below 2^15.
    int* counts[12] = {&lf, &lh, &bc, &ec, &nw, &nh, &nd, &ni, &nl, &nk, &ne, &np};
    for (int k = 0; k < 12; ++k) {
      const int hi = k == 0 ? in.cur : in.next();
      if (hi > 127) goto done;
      *counts[k] = hi * 256 + in.next();
    }
    if (in.ended) goto done;
    if (bc > ec + 1 || ec > 255) goto done;
    if (bc > 255) {  // no characters at all
      bc = 1;
      ec = 0;
    }
    if (lf != 6 + lh + (ec - bc + 1) + nw + nh + nd + ni + nl + nk + ne + np) goto done;
    if (lh < 2) goto done;

    space = lf - 6 - lh + (np < 7 ? 7 - np : 0);
    if (fontptr == fontmax || fmemptr + space > fontmemsize) {
      result = noroom;
      goto done;
    }
    // Words beyond fmemptr may hold a rejected load's leftovers; clear the new region so
    // that the checks which look one word past an empty table see zeros.
    for (int k = fmemptr; k < fmemptr + space; ++k) fontinfo[k].sc = 0;
    charbase[f] = fmemptr - bc;
    widthbase[f] = charbase[f] + ec + 1;
    heightbase[f] = widthbase[f] + nw;
    depthbase[f] = heightbase[f] + nh;
    italicbase[f] = depthbase[f] + nd;
    ligkernbase[f] = italicbase[f] + ni;
    kernbase[f] = ligkernbase[f] + nl - kern_base_offset;
    extenbase[f] = kernbase[f] + kern_base_offset + nk;
    parambase[f] = extenbase[f] + ne;

    // Header: check sum, design size, the rest skipped.
    fontcheck[f] = in.quarters();
    const font_word dw = in.quarters();
    if (dw.qqqq.b0 > 127) goto done;
    scaled z = ((dw.qqqq.b0 * 256 + dw.qqqq.b1) * 256 + dw.qqqq.b2) * 16 + dw.qqqq.b3 / 16;
    if (z < unity) goto done;
    for (int k = 2; k < lh; ++k) in.quarters();
    fontdsize[f] = z;
    if (s != -1000) {
      aritherror = false;
      z = s >= 0 ? s : xnoverd(z, -s, 1000);
      // A size of 2048pt or more would leave the fix-word divisor at zero.
      if (aritherror || z >= size_limit) goto done;
    }
    fontsize[f] = z;

    // Glyph information words.
    auto exists = [&](int c) {
      return c >= bc && c <= ec && char_exists(fontinfo[charbase[f] + c]);
    };
    for (int k = fmemptr; k < widthbase[f]; ++k) {
      const font_word w = in.quarters();
      fontinfo[k] = w;
      const int a = w.qqqq.b0, b = w.qqqq.b1, c = w.qqqq.b2, d = w.qqqq.b3;
      if (a >= nw || b / 16 >= nh || b % 16 >= nd || c / 4 >= ni) goto done;
      switch (c % 4) {
        case lig_tag:
          if (d >= nl) goto done;
          break;
        case ext_tag:
          if (d >= ne) goto done;
          break;
        case list_tag: {
          if (d < bc || d > ec) goto done;
          const int current = k + bc - fmemptr;
          int e = d;
          while (e < current) {  // follow the chain through codes already read
            const font_word q = fontinfo[charbase[f] + e];
            if (char_tag(q) != list_tag) break;
            e = rem_byte(q);
          }
          if (e == current) goto done;
          break;
        }
        default:
          break;
      }
    }

    // Widths, heights, depths, italic corrections; each table starts with a zero.
    const fixscaler scaler(z);
    for (int k = widthbase[f]; k < ligkernbase[f]; ++k)
      if (!scaler.scale(in.quarters(), fontinfo[k].sc)) goto done;
    if (fontinfo[widthbase[f]].sc != 0 || fontinfo[heightbase[f]].sc != 0 ||
        fontinfo[depthbase[f]].sc != 0 || fontinfo[italicbase[f]].sc != 0)
      goto done;

    // Ligature/kern instructions, with the boundary character and program.
    if (nl > 0) {
      font_word w{};
      for (int k = ligkernbase[f]; k < kernbase[f] + kern_base_offset; ++k) {
        w = in.quarters();
        fontinfo[k] = w;
        const metricfile::lkword i = lkword_of(w);
        if (metricfile::lk_redirects(i)) {
          if (metricfile::lk_target(i) >= nl) goto done;
          if (i.skip == metricfile::boundary_flag && k == ligkernbase[f]) bchar = i.next;
        } else {
          if (i.next != bchar && !exists(i.next)) goto done;
          if (!metricfile::lk_is_kern(i)) {
            if (!exists(i.rem)) goto done;
          } else if (metricfile::lk_kern_index(i) >= nk) {
            goto done;
          }
          if (!metricfile::lk_is_last(i) && metricfile::lk_after(k - ligkernbase[f], i) >= nl)
            goto done;
        }
      }
      if (lkword_of(w).skip == metricfile::boundary_flag) bchlabel = metricfile::lk_target(lkword_of(w));
    }

    // Kerns, then extensible recipes.
    for (int k = kernbase[f] + kern_base_offset; k < extenbase[f]; ++k)
      if (!scaler.scale(in.quarters(), fontinfo[k].sc)) goto done;
    for (int k = extenbase[f]; k < parambase[f]; ++k) {
      const font_word w = in.quarters();
      fontinfo[k] = w;
      if (ext_top(w) != 0 && !exists(ext_top(w))) goto done;
      if (ext_mid(w) != 0 && !exists(ext_mid(w))) goto done;
      if (ext_bot(w) != 0 && !exists(ext_bot(w))) goto done;
      if (!exists(ext_rep(w))) goto done;
    }

    // Parameters: the slant is a pure number, the rest are dimensions.
    for (int k = 1; k <= np; ++k) {
      if (k == 1) {
        int sw = in.next();
        if (sw > 127) sw -= 256;
        sw = sw * 256 + in.next();
        sw = sw * 256 + in.next();
        fontinfo[parambase[f]].sc = sw * 16 + in.next() / 16;
      } else if (!scaler.scale(in.quarters(), fontinfo[parambase[f] + k - 1].sc)) {
        goto done;
      }
    }
    if (in.ended) goto done;
    for (int k = np + 1; k <= 7; ++k) fontinfo[parambase[f] + k - 1].sc = 0;

    // A ligature program that could run forever would hang the run on that pair.
    if (ligaturecycle(f, bc, ec, nl, bchar, bchlabel)) goto done;

    // The font is good: finish its entries and claim its words.
    fontparams[f] = np >= 7 ? np : 7;
    hyphenchar[f] = int_par(default_hyphen_character);
    skewchar[f] = int_par(default_skew_character);
    bcharlabel[f] = bchlabel < nl ? bchlabel + ligkernbase[f] : non_address;
    fontbchar[f] = bchar;
    fontfalsebchar[f] = bchar;
    if (bchar <= ec && bchar >= bc && char_exists(fontinfo[charbase[f] + bchar]))
      fontfalsebchar[f] = non_char;
    fontname[f] = nom;
    fontarea[f] = aire;
    fontbc[f] = bc;
    fontec[f] = ec;
    fontglue[f] = null;
    fontused[f] = false;
    --parambase[f];
    fmemptr += space;
    fontptr = f;
    buildligkern(f);
    result = loaded;
  }
done:
  if (result == notfound && *skw_make_ryl_reason() != 0) {
    // The generator said why it could not make the file: that is the error.
    fontloaderror(u, nom, aire, s, s_font_not_made);
    for (const char* p = skw_make_ryl_reason(); *p; ++p) printchar(static_cast<unsigned char>(*p));
    print(s_font_not_made_end);
    help(s_font_not_made_help1, s_font_not_found_help2, s_font_not_found_help3, s_font_not_made_help2);
    error();
  } else if (result == bad || result == noroom || result == notfound) {
    static const str_number text[] = {0, s_font_bad_file, s_font_no_room, s_font_not_found};
    fontloaderror(u, nom, aire, s, text[result]);
    if (result == noroom)
      help(s_font_no_room_help1, s_font_no_room_help2, s_font_no_room_help3);
    else if (result == bad)
      help(s_font_bad_help1, s_font_bad_help2, s_font_bad_help3, s_font_bad_help4);
    else
      help(s_font_not_found_help1, s_font_not_found_help2, s_font_not_found_help3,
           s_font_not_found_help4, s_font_not_found_help5);
    error();
  }
  if (in.f != nullptr) aclose(in.f);
  return result == loaded ? f : null_font;
}

// ---- The font-definition command ----

void newfont(int a) {
  if (jobname == 0) openlogfile();  // the job's name must not come from the font's
  fontcommandline = filelineerrors ? line : 0;
  fontcommandfile = filelineerrors ? innermosttextname() : 0;
  getrtoken();
  const int u = curcs;
  str_number t;
  if (u >= hash_base) {
    t = text(u);
  } else if (u >= single_base) {
    t = u == null_cs ? str_number(s_font_generic_ident) : u - single_base;
  } else {
    const int old = selector;
    selector = sel_new_string;
    print(s_font_generic_ident);
    print(u - active_base);
    selector = old;
    str_room(1);
    t = makestring();
  }
  if (a >= 4)
    geqdefine(u, cmd_set_font, null_font);
  else
    eqdefine(u, cmd_set_font, null_font);
  scanoptionalequals();
  scanfilename();

  nameinprogress = true;  // the keywords must not start another file
  scaled s = -1000;
  if (scankeyword(s_kw_at)) {
    scandimen(false, false, false);
    s = curval;
    if (s <= 0 || s >= size_limit) {
      printerr(s_font_size_bad);
      printscaled(s);
      print(s_font_pt);
      help(s_font_size_help1, s_font_size_help2);
      error();
      s = 10 * unity;
    }
  } else if (scankeyword(s_kw_scaled)) {
    scanint();
    if (curval <= 0 || curval > 32768) {
      printerr(s_font_scale_bad);
      help(s_font_scale_help1);
      interror(curval);
    } else {
      s = -curval;
    }
  }
  nameinprogress = false;

  int f = null_font;
  for (int g = font_base + 1; g <= fontptr; ++g) {
    if (!streqstr(fontname[g], curname) || !streqstr(fontarea[g], curarea)) continue;
    if (s > 0 ? s == fontsize[g] : fontsize[g] == xnoverd(fontdsize[g], -s, 1000)) {
      f = g;
      break;
    }
  }
  if (f == null_font) f = readfontinfo(u, curname, curarea, s);
  equiv(u) = f;
  eqtb[font_id_base + f] = eqtb[u];
  text(font_id_base + f) = t;
}

// ---- Parameters ----

void findfontdimen(bool writing) {
  scanint();
  const int n = curval;
  scanfontident();
  const int f = curval;
  if (n <= 0) {
    curval = fmemptr;
  } else {
    if (writing && n >= space_code && n <= space_shrink_code && fontglue[f] != null) {
      deleteglueref(fontglue[f]);
      fontglue[f] = null;
    }
    if (n <= fontparams[f]) {
      curval = parambase[f] + n;
    } else if (f < fontptr) {
      curval = fmemptr;
    } else {  // the last font's parameters are the last words in use: they can grow
      do {
        if (fmemptr == fontmemsize) overflow(s_overflow_font_memory, fontmemsize);
        fontinfo[fmemptr].sc = 0;
        ++fmemptr;
        ++fontparams[f];
      } while (n != fontparams[f]);
      curval = fmemptr - 1;
    }
  }
  if (curval == fmemptr) {
    printerr(s_font_word);
    printesc(text(font_id_base + f));
    print(s_font_has_only);
    printint(fontparams[f]);
    print(s_font_params_word);
    help(s_font_params_help1, s_font_params_help2);
    error();
  }
}

// ---- Characters ----

int reportmissingchars = 0;
int missingcharcount = 0;

// One bit per font and code: told missing already. Allocated at the first missing character.
static unsigned char* missingseen = nullptr;
static int missingseenfonts = 0;

void resetmissingchars() {
  missingcharcount = 0;
  if (missingseen) std::memset(missingseen, 0, size_t(missingseenfonts) * 32);
}

// Whether character c of font f is missing for the first time in this run.
static bool firstmissing(int f, int c) {
  unsigned char*& seen = missingseen;
  int& seenfonts = missingseenfonts;
  if (seen == nullptr) {
    seenfonts = (fontmax > fontptr ? fontmax : fontptr) + 1;
    seen = zeroed<unsigned char>(seenfonts * 32);
  }
  if (f >= seenfonts || c < 0 || c > 255) return false;  // defensive: out of the table
  unsigned char& byte = seen[f * 32 + c / 8];
  const unsigned char bit = static_cast<unsigned char>(1u << (c % 8));
  if (byte & bit) return false;
  byte |= bit;
  return true;
}

void charwarning(int f, int c, int layout) {
  const bool first = reportmissingchars > 0 && firstmissing(f, c);
  if (first) ++missingcharcount;
  if (int_par(trace_missing_chars) <= 0 && !first) return;
  const int old = int_par(trace_to_terminal);
  if (first || (Xrylmode == 1 && int_par(trace_missing_chars) > 1)) int_par(trace_to_terminal) = 1;
  begindiagnostic();
  printnl(s_missing_char);
  printlayoutchar(layout < 0 ? fontlayout(f) : layout, c);
  print(s_in_font);
  print(fontname[f]);
  printchar('!');
  enddiagnostic(false);
  int_par(trace_to_terminal) = old;
}

pointer newcharacter(int f, int c) {
  const int e = effectivechar(false, f, c);
  if (fontbc[f] <= e && fontec[f] >= e && char_exists(raw_glyph_info(f, e))) {
    const pointer p = getavail();
    font(p) = quarterword(f);
    character(p) = quarterword(c);
    return p;
  }
  charwarning(f, c);
  return null;
}

// Whether c is a real character of f (raw word, no substitution).
static bool realchar(int f, int c) {
  return c >= fontbc[f] && c <= fontec[f] && char_exists(raw_glyph_info(f, c));
}

// The base character of a substitution for c, or -1 when c has none.
static int substitutionbase(int c) {
  if (c < 0 || c > 255) return -1;
  if (c < int_par(substitution_min_code) || c > int_par(substitution_max_code)) return -1;
  const int32_t v = eqtb[char_sub_code_base + c].hh.rh;
  return v > 0 ? v % 256 : -1;
}

int effectivecharsubstituting(bool err_p, int f, int c) {
  if (realchar(f, c)) return c;
  const int base = substitutionbase(c);
  if (base >= 0) {
    if (!err_p) return base;
    if (realchar(f, base)) return base;
  }
  if (!err_p) return c;
  begindiagnostic();
  printnl(s_missing_char);
  print(s_no_substitute);
  print(c);
  print(s_in_font);
  print(fontname[f]);
  printchar('!');
  enddiagnostic(false);
  return fontbc[f];
}

// Outside the font's codes the raw word would be another font's data (or lie past the end
// of fontinfo for the last font), so such codes read as nonexistent.
font_word effectivecharinfosubstituting(int f, int c) {
  if (realchar(f, c)) return raw_glyph_info(f, c);
  const int base = substitutionbase(c);
  if (base >= 0 && realchar(f, base)) return raw_glyph_info(f, base);
  return font_word{0};
}

void printfontselection(int f) {
  print(fontname[f]);
  if (fontsize[f] != fontdsize[f]) {
    print(s_font_at);
    printscaled(fontsize[f]);
    print(s_font_pt);
  }
}

}  // namespace xryl
