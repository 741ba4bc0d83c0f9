// The page description writer. A page box is walked once; positions are kept apart from the
// position the file's reader is at, so a move is written only when something is drawn.
// Relies on nodes, arithmetic, printing, errors, the fonts' metrics and definition fields,
// file names and the transcript, the frame's closing path, the extensions' whatsit action
// and the direction stack.
#include "output/dvi.h"
#include "output/pdf.h"
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "files/filenames.h"
#include "files/fonts.h"
#include "files/transcript.h"
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/runsteps.h"
#include "frame/sizes.h"
#include "input/scanning.h"
#include "memory/arith.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "control/extensions.h"
#include "strings/error.h"
#include "strings/display.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/bidi.h"

namespace xryl {

uint8_t* dvibuf = nullptr;
int halfbuf = 0;
int dvilimit = 0;
int dviptr = 0;
int64_t dvioffset = 0;
int64_t dvigone = 0;
std::FILE* dvifile = nullptr;
scaled curh = 0, curv = 0, dvih = 0, dviv = 0;
int dvif = 0;
int curs = -1;
int maxpush = 0;
int64_t lastbop = -1;
int totalpages = 0;
scaled maxv = 0, maxh = 0;
int deadcycles = 0;
bool doingleaders = false;
scaled ruleht = 0, ruledp = 0, rulewd = 0;
int32_t lq = 0, lr = 0;
str_number outputfilename = 0;

namespace {

// Opcodes.
constexpr int set1 = 128, set_rule = 132, put_rule = 137, bop = 139, eop = 140;
constexpr int push = 141, pop = 142, right1 = 143, down1 = 157;
constexpr int fnt_num_0 = 171, fnt1 = 235, fnt2 = 236, fnt_def1 = 243, fnt_def2 = 244;
constexpr int pre = 247, post = 248, post_post = 249, id_byte = 2;
constexpr int32_t unit_num = 25400000, unit_den = 473628672;

// The two movement stacks (0 down, 1 right), the latest movement last: its amount, the
// offset of its opcode, its state, and its count's slot (or -1). Kept in arrays of their
// own rather than in linked nodes, so that the search for a reusable register reads
// neighbouring entries and a movement costs no node; a stack grows only when a page nests
// more movements than any page before it.
struct moveentry {
  int64_t location;
  scaled amount;
  int16_t slot;
  int16_t state;
};
std::vector<moveentry> movestack[2];
constexpr int uses_y = 1, uses_z = 2, either_ok = 3, only_y_ok = 4, only_z_ok = 5, frozen = 6;
constexpr int seen_none = 0, seen_y = 6, seen_z = 12;

bool dvifailed = false;        // a write failed: nothing more goes to the file
int dvierror = 0;              // the host's error number of that failure (-1: none known)
bool dvifinishing = false;     // the postamble is being written by the closing path
staged_output dvistaged;       // the page file's temporary until the run completes it
uint8_t* fontrefused = nullptr;  // per font: its definition cannot be written
int fontrefusedsize = 0;

inline int64_t here() { return dvioffset + dviptr; }

// Writes dvibuf[a .. b-1]; a failure is reported and the run ends through the closing path.
void writedvi(int a, int b) {
  if (dvifailed || dvifile == nullptr || b <= a) return;
  if (std::fwrite(dvibuf + a, 1, size_t(b - a), dvifile) != size_t(b - a)) {
    dvierror = errno != 0 ? errno : -1;
    dvifailed = true;
    std::fprintf(stderr, "%s: ", hostprogramname ? hostprogramname : "xryl");
    std::fprintf(stderr, "fwrite: %s\n", dvierror > 0 ? std::strerror(dvierror) : "write error");
    history = run_fatal;
    // The closing path finishes the page file; once it is doing so, it goes on from here.
    if (!dvifinishing) jumpout();
  }
}

// Abandons the page file after a failed write: its temporary goes, any previous page file
// of the job stays, and the transcript says that none was written and why.
void closefailed() {
  discard_staged_output(dvifile, dvistaged);
  if (outputfilename == 0) return;
  printnl(s_dvi_not_written);
  print(outputfilename);
  print(s_dvi_not_written_because);
  const char* why = dvierror > 0 ? std::strerror(dvierror) : "write error";
  for (const char* c = why; *c; ++c) printchar(xord[static_cast<unsigned char>(*c)]);
  if (history < run_errors) history = run_errors;
}

}  // namespace

void synch_h() {
  if (outputformat == output_pdf) {
    dvih = curh;  // the PDF writer places every item at its own position
    return;
  }
  if (curh != dvih) {
    movement(plus(curh, -dvih), right1);
    dvih = curh;
  }
}
void synch_v() {
  if (outputformat == output_pdf) {
    dviv = curv;
    return;
  }
  if (curv != dviv) {
    movement(plus(curv, -dviv), down1);
    dviv = curv;
  }
}

namespace {

// Whether font f can be written to the file; says once why not when it cannot.
bool font_writable(int f) {
  if (f < fontrefusedsize && fontrefused[f]) return false;
  if (length(fontarea[f]) <= 255 && length(fontname[f]) <= 255) return true;
  printerr(s_dvi_font_name_long);
  print(fontarea[f]);
  print(fontname[f]);
  help(s_dvi_font_long_help1, s_dvi_font_long_help2);
  error();
  if (f < fontrefusedsize) fontrefused[f] = 1;
  return false;
}

// Selects font f in the file, defining it first at its first use; false when the font
// cannot be written.
bool select_font(int f) {
  if (outputformat == output_pdf) {
    dvif = f;
    return true;
  }
  if (!fontused[f]) {
    if (!font_writable(f)) return false;
    dvifontdef(f);
    fontused[f] = true;
  }
  if (f <= 64) {
    dviout(fnt_num_0 + f - 1);
  } else if (f <= 256) {
    dviout(fnt1);
    dviout(f - 1);
  } else {
    dviout(fnt2);
    dviout((f - 1) / 256);
    dviout((f - 1) % 256);
  }
  dvif = f;
  return true;
}

void setchar(int c) {
  if (outputformat == output_pdf) {
    pdfchar(dvif, c, dvih, dviv);
    return;
  }
  if (c >= 128) dviout(set1);
  dviout(c);
}

// Whether c is a character of f by its own glyph word (no substitution).
inline bool realchar(int f, int c) {
  return c >= fontbc[f] && c <= fontec[f] && char_exists(raw_glyph_info(f, c));
}

// The diagnostic lines of a substitution: head, then c, and with the pair when asked for.
void substitution_line(str_number head, int f, int c, int accent, int base, int end) {
  begindiagnostic();
  printnl(head);
  if (head == s_missing_char) print(s_no_substitute);
  print(c);
  if (accent >= 0) {
    print(s_as_substitution_eq);
    print(accent);
    printchar(' ');
    print(base);
  }
  print(s_in_font);
  print(fontname[f]);
  printchar(end);
  enddiagnostic(false);
}

// Draws c, missing from f, as the accent of its substitution over its base, starting at
// curh on the line at baseline, and moves curh past the base. Without a usable
// substitution nothing is drawn and curh stays.
void drawsubstitution(int f, int c, scaled baseline) {
  const int32_t v = c >= int_par(substitution_min_code) && c <= int_par(substitution_max_code)
                        ? equiv(char_sub_code_base + c)
                        : 0;
  if (v <= 0) {
    substitution_line(s_missing_char, f, c, -1, 0, '!');
    return;
  }
  const int base = v % 256, accent = v / 256;
  font_word bi{0}, ai{0};
  if (base >= fontbc[f] && base <= fontec[f]) bi = effectivecharinfo(f, base);
  if (accent >= fontbc[f] && accent <= fontec[f]) ai = effectivecharinfo(f, accent);
  if (!char_exists(bi) || !char_exists(ai)) {
    substitution_line(s_dvi_sub_incomplete, f, c, accent, base, '!');
    return;
  }
  if (int_par(trace_missing_chars) > 99)
    substitution_line(s_dvi_sub_using, f, c, accent, base, '.');
  const scaled xh = font_param(f, x_height_code);
  const double slant = font_param(f, slant_code) / 65536.0;
  const scaled bw = charwidth(f, bi), bh = charheight(f, height_depth(bi));
  const scaled aw = charwidth(f, ai), ah = charheight(f, height_depth(ai));
  const scaled delta = zround(0.5 * (double(bw) - double(aw)) + slant * bh - slant * xh);
  synch_h();
  curh = plus(curh, delta);
  synch_h();  // the accent's place
  if (bh != xh && ah > 0) {
    curv = plus(baseline, xh - bh);  // raised by the base's height above the x-height
    synch_v();
    setchar(accent);
    curv = baseline;
  } else {
    synch_v();
    setchar(accent);
  }
  curh = plus(curh, aw);
  dvih = curh;
  curh = plus(curh, -plus(aw, delta));
  synch_h();  // back to the base's place
  synch_v();
  setchar(base);
  curh = plus(curh, bw);
  dvih = curh;
}

// Outputs character c of font f at curh on the line at baseline (the file's reader on
// that line) and moves curh past it. The reader's position dvih follows every character
// drawn; the characters of a refused font take their room without being drawn.
void outcharanyhow(int f, int c, scaled baseline) {
  if (f != dvif && !select_font(f)) {
    if (realchar(f, c)) curh = plus(curh, charwidth(f, raw_glyph_info(f, c)));
    return;
  }
  if (realchar(f, c)) {
    synch_h();  // moves only after characters that were not drawn
    setchar(c);
    curh = plus(curh, charwidth(f, raw_glyph_info(f, c)));
    dvih = curh;
  } else if (subrylenabledp) {
    drawsubstitution(f, c, baseline);
  }
}

// The same; inline for the common case of every character in a line: a real character of
// the current font in a page file.
inline void outchar(int f, int c, scaled baseline) {
  if (f == dvif && outputformat == output_dvi && c >= fontbc[f] && c <= fontec[f]) {
    const font_word ci = raw_glyph_info(f, c);
    if (char_exists(ci)) {
      const scaled w = charwidth(f, ci);
      if (curh != dvih) movement(plus(curh, -dvih), right1);
      curh = plus(curh, w);
      dvih = curh;
      if (c >= 128) dviout(set1);
      dviout(c);
      return;
    }
  }
  outcharanyhow(f, c, baseline);
}

void begin_level(int64_t& level_start) {
  ++curs;
  if (curs >= ship_nesting_limit) overflow(s_dvi_nesting, ship_nesting_limit);
  if (curs > 0 && outputformat == output_dvi) dviout(push);
  if (curs > maxpush) maxpush = curs;
  level_start = here();
}

void end_level(int64_t level_start) {
  prunemovements(level_start);
  if (curs > 0 && outputformat == output_dvi) dvipop(level_start);
  --curs;
}

// Outputs the box b at the current position, by its kind.
void outbox(pointer b) {
  tempptr = b;
  if (type(b) == vlist_node)
    vlistout();
  else
    hlistout();
}

// The spacing of leaders: the first position and the gap between boxes, for a leader
// space of size s (slack included) at position pos filled with boxes of size l.
void leader_start(int kind, int64_t& pos, int64_t s, int64_t l, int64_t origin, int64_t& gap) {
  gap = 0;
  if (kind == a_leaders) {
    int64_t save = pos;
    int64_t k = pos - origin;
    int64_t q = k / l - ((k % l != 0 && k < 0) ? 1 : 0);  // floor, as the grid demands
    pos = origin + l * q;
    if (pos < save) pos += l;
    return;
  }
  int64_t n = s / l, rem = s % l;
  lq = int32_t(n);
  lr = int32_t(rem);
  if (kind == c_leaders) {
    pos += rem / 2;
  } else {
    gap = (2 * rem + n + 1) / (2 * n + 2);
    pos += (rem - (n - 1) * gap) / 2;
  }
}

}  // namespace

// How many movements of each amount the two stacks hold, so that a movement whose amount
// is not on its stack is written at once instead of after a walk that cannot find a
// register to reuse. When a side's table fills up, counting stops (every movement then
// walks its stack) until both stacks are empty again, at the end of the page.
namespace {
// Eight bytes a slot, and clearing only the slots a page took, keep the table's part of
// the processor's nearest cache small (half as many slots fill up on a page of kerns).
constexpr int move_slots = 1024;  // a power of two per side
constexpr int move_fill_limit = move_slots * 3 / 4;
struct movecount {
  scaled amount;
  int32_t count;  // movements of the amount on the stack; -1 marks a free slot
};
movecount movecounts[2][move_slots];
int16_t movesused[2][move_fill_limit];  // the slots taken, so that clearing is quick
int movesfilled[2] = {0, 0};
bool movesuncounted = false;

// Every slot free, the table as a run begins.
void resetmovecounts() {
  for (auto& side : movecounts)
    for (movecount& m : side) m = {0, -1};
  movesfilled[0] = movesfilled[1] = 0;
  movesuncounted = false;
}

// The taken slots freed, at the end of a page.
void clearmovecounts() {
  for (int d = 0; d < 2; ++d) {
    for (int k = 0; k < movesfilled[d]; ++k) movecounts[d][movesused[d][k]].count = -1;
    movesfilled[d] = 0;
  }
  movesuncounted = false;
}

// The slot of amount w on side d (0 down, 1 right); a new one when add is set, nullptr
// when it is absent or the side is too full to take it.
movecount* movecountof(int d, scaled w, bool add) {
  movecount* side = movecounts[d];
  for (uint32_t h = (uint32_t(w) * 2654435761u) >> 22;; h = (h + 1) & (move_slots - 1)) {
    movecount& m = side[h];
    if (m.count >= 0) {
      if (m.amount == w) return &m;
      continue;
    }
    if (!add || movesfilled[d] >= move_fill_limit) return nullptr;
    movesused[d][movesfilled[d]++] = static_cast<int16_t>(h);
    m = {w, 0};
    return &m;
  }
}
}  // namespace

void initdvi() {
  if (dvibuf == nullptr) {
    if (dvibufsize < 800) dvibufsize = 16384;
    dvibuf = new uint8_t[size_t(dvibufsize)];
  }
  int want = (fontmax > fontptr ? fontmax : fontptr) + 1;
  if (fontrefused == nullptr || fontrefusedsize < want) {
    delete[] fontrefused;
    fontrefused = new uint8_t[size_t(want)];
    fontrefusedsize = want;
  }
  std::memset(fontrefused, 0, size_t(fontrefusedsize));
  halfbuf = dvibufsize / 2;
  dvilimit = dvibufsize;
  dviptr = 0;
  dvioffset = dvigone = 0;
  dvifailed = dvifinishing = false;
  dvierror = 0;
  dvifile = nullptr;
  dvistaged = staged_output{};
  outputfilename = 0;
  curs = -1;
  maxpush = 0;
  lastbop = -1;
  totalpages = 0;
  maxv = maxh = 0;
  deadcycles = 0;
  doingleaders = false;
  for (auto& stack : movestack) {
    stack.clear();
    stack.reserve(256);
  }
  resetmovecounts();
  dvif = 0;
  outputfixed = false;
}

void dviswap() {
  if (dvilimit == dvibufsize) {
    writedvi(0, halfbuf);
    dvilimit = halfbuf;
    dvioffset += dvibufsize;
    dviptr = 0;
  } else {
    writedvi(halfbuf, dvibufsize);
    dvilimit = dvibufsize;
  }
  dvigone += halfbuf;
}

void dvifour(int32_t x) {
  uint32_t u = uint32_t(x);
  dviout(int(u >> 24));
  dviout(int((u >> 16) & 0xFF));
  dviout(int((u >> 8) & 0xFF));
  dviout(int(u & 0xFF));
}

void dvipop(int64_t l) {
  if (l == here() && dviptr > 0)
    --dviptr;
  else
    dviout(pop);
}

void dvifontdef(int f) {
  if (f <= 256) {
    dviout(fnt_def1);
    dviout(f - 1);
  } else {
    dviout(fnt_def2);
    dviout((f - 1) / 256);
    dviout((f - 1) % 256);
  }
  const font_word c = fontcheck[f];
  dviout(c.qqqq.b0);
  dviout(c.qqqq.b1);
  dviout(c.qqqq.b2);
  dviout(c.qqqq.b3);
  dvifour(fontsize[f]);
  dvifour(fontdsize[f]);
  str_number a = fontarea[f], n = fontname[f];
  dviout(length(a));
  dviout(length(n));
  for (pool_pointer k = strstart[a]; k < strstart[a + 1]; ++k) dviout(strpool[k]);
  for (pool_pointer k = strstart[n]; k < strstart[n + 1]; ++k) dviout(strpool[k]);
}

void movement(scaled w, int o) {
  const int side = o == down1 ? 0 : 1;
  bool earlier = true;  // whether the stack may hold a movement of this amount
  int slot = -1;        // its count's slot
  if (!movesuncounted) {
    if (movecount* m = movecountof(side, w, true)) {
      earlier = m->count > 0;
      ++m->count;
      slot = static_cast<int>(m - movecounts[side]);
    } else {
      movesuncounted = true;
    }
  }
  std::vector<moveentry>& stack = movestack[side];
  stack.push_back({here(), w, static_cast<int16_t>(slot), either_ok});
  moveentry* const e = stack.data();
  const int top = static_cast<int>(stack.size()) - 1;  // the new movement's entry
  // Look for an older move of the same amount whose register can still be used.
  int p = earlier ? top - 1 : -1;
  int seen = seen_none;
  bool found = false;
  for (; p >= 0; --p) {
    const int sum = seen + e[p].state;
    if (e[p].amount == w) {
      if (sum == either_ok || sum == only_y_ok || sum == seen_z + either_ok ||
          sum == seen_z + only_y_ok) {
        if (e[p].location < dvigone) break;
        int64_t k = e[p].location - dvioffset;
        if (k < 0) k += dvibufsize;
        dvibuf[k] = uint8_t(dvibuf[k] + 5);
        e[p].state = uses_y;
        found = true;
        break;
      }
      if (sum == only_z_ok || sum == seen_y + either_ok || sum == seen_y + only_z_ok) {
        if (e[p].location < dvigone) break;
        int64_t k = e[p].location - dvioffset;
        if (k < 0) k += dvibufsize;
        dvibuf[k] = uint8_t(dvibuf[k] + 10);
        e[p].state = uses_z;
        found = true;
        break;
      }
      if (sum == uses_y || sum == uses_z || sum == seen_y + uses_z || sum == seen_z + uses_y) {
        found = true;
        break;
      }
    } else {
      if (sum == seen_none + uses_y) {
        seen = seen_y;
      } else if (sum == seen_none + uses_z) {
        seen = seen_z;
      } else if (sum == seen_y + uses_z || sum == seen_z + uses_y) {
        break;
      }
    }
  }
  if (found) {
    e[top].state = e[p].state;
    if (e[top].state == uses_y) {
      dviout(o + 4);
      for (int r = top - 1; r > p; --r) {
        if (e[r].state == either_ok)
          e[r].state = only_z_ok;
        else if (e[r].state == only_y_ok)
          e[r].state = frozen;
      }
    } else {
      dviout(o + 9);
      for (int r = top - 1; r > p; --r) {
        if (e[r].state == either_ok)
          e[r].state = only_y_ok;
        else if (e[r].state == only_z_ok)
          e[r].state = frozen;
      }
    }
    return;
  }
  // The command and its amount, most significant byte first, in as few bytes as hold it.
  const uint32_t a = w < 0 ? uint32_t(0) - uint32_t(w) : uint32_t(w);
  const int size = a >= 8388608u ? 4 : a >= 32768u ? 3 : a >= 128u ? 2 : 1;
  const uint32_t u = uint32_t(w);
  const int p0 = dviptr;
  if (dvilimit - p0 > size + 1) {
    // Room for all of it: written through a local pointer, since a byte stored through
    // dvibuf could be any variable to the compiler.
    uint8_t* const d = dvibuf + p0;
    d[0] = uint8_t(o + size - 1);
    for (int k = 0; k < size; ++k) d[1 + k] = uint8_t(u >> (8 * (size - 1 - k)));
    dviptr = p0 + size + 1;
    return;
  }
  dviout(o + size - 1);
  for (int k = 0; k < size; ++k) dviout(int(u >> (8 * (size - 1 - k)) & 0xff));
}

void prunemovements(int64_t l) {
  for (int side = 0; side < 2; ++side) {
    std::vector<moveentry>& stack = movestack[side];
    while (!stack.empty() && stack.back().location >= l) {
      if (!movesuncounted && stack.back().slot >= 0) {
        movecount& m = movecounts[side][stack.back().slot];
        if (m.count > 0) --m.count;
      }
      stack.pop_back();
    }
  }
  if (movestack[0].empty() && movestack[1].empty() &&
      (movesfilled[0] + movesfilled[1] > 0 || movesuncounted))
    clearmovecounts();
}

scaled doglue(pointer box, pointer p) {
  pointer g = glue_ptr(p);
  const int sign = glue_sign(box), order = glue_order(box);
  // The part of the glue of node q that the box's setting uses.
  auto used = [sign, order](pointer s) -> int64_t {
    if (sign == stretching && stretch_order(s) == order) return stretch(s);
    if (sign == shrinking && shrink_order(s) == order) return -int64_t(shrink(s));
    return 0;
  };
  int64_t a = used(g);
  if (Xrylmode == 1 && subtype(p) < a_leaders) {
    // A run of glue separated only by passive nodes is rounded once, as a whole, and
    // becomes kerns of the natural widths; the first kern takes the rounded amount.
    auto to_kern = [](pointer q) {
      pointer s = glue_ptr(q);
      type(q) = kern_node;
      subtype(q) = normal;
      width(q) = width(s);
      deleteglueref(s);
    };
    to_kern(p);
    for (pointer q = link(p); q != null; q = link(q)) {
      if (is_char_node(q)) break;
      int t = type(q);
      if (t == ins_node || t == mark_node || t == adjust_node || t == kern_node ||
          t == penalty_node)
        continue;
      if (t != glue_node || subtype(q) >= a_leaders) break;
      a += used(glue_ptr(q));
      to_kern(q);
    }
  }
  if (a == 0) return 0;
  double x = glue_set(box) * double(a);
  if (x > 1000000000.0) x = 1000000000.0;
  if (x < -1000000000.0) x = -1000000000.0;
  scaled r = zround(x);
  if (type(p) == kern_node) width(p) = plus(width(p), r);
  return r;
}

namespace {

// Passes the edge node p: the material after it starts at a new left edge, in the
// edge's direction.
void enter_edge(pointer p, scaled& left_x) {
  curh = plus(curh, width(p));
  left_x = plus(curh, edge_offset(p));
  curdir = subtype(p);
}

// Reverses the segment that the begin marker p (after prev) opens, in the other direction
// than curdir: p gives way to an edge node of its width, followed by the segment reversed
// and a closing edge back to curdir. Returns the first edge, to be output next.
pointer reverse_segment(pointer box, pointer prev, pointer p, scaled left_x) {
  const scaled save_h = curh;
  tempptr = link(p);
  const scaled w = width(p);
  freenode(p, small_node_size);
  curdir = 1 - curdir;
  p = newedge(static_cast<quarterword>(curdir), w);
  link(prev) = p;
  curh = plus(plus(curh, -left_x), w);
  link(p) = reverse(box, newedge(static_cast<quarterword>(1 - curdir), 0));
  edge_offset(p) = curh;
  curdir = 1 - curdir;
  curh = save_h;
  return p;
}

}  // namespace

// The page being shipped is freed as the walk goes: each run of characters outside leaders
// (whose boxes are drawn again and again) is taken out of its list onto a chain of its own,
// while the nodes are still at hand, instead of in a second walk of the whole page. The
// chain joins the free list where the page is freed, so the free list and the memory
// counts are the same as without it everywhere they are seen.
namespace {
bool shipconsumes = false;      // the walk may take the character runs out of the page
pointer shipfreed = null;       // characters taken out: a chain through link, or null
pointer shipfreedtail = null;   // its last node
int shipfreedcount = 0;         // its length
static_assert(small_node_size <= small_block_max, "kerns are parked as small blocks");
pointer shipkerns = null;       // kerns taken out likewise (small blocks through link)
pointer shipkernstail = null;
int shipkernscount = 0;
}  // namespace

void hlistout() {
  pointer box = tempptr;
  int64_t level_start;
  begin_level(level_start);
  const scaled baseline = curv;
  pointer prev = box + list_offset;  // the node whose link is p
  if (Xrylmode == 1) {
    pushLR(0);
    if (subtype(box) == box_display) {
      // A display's line is placed by the display code in either direction.
      if (curdir == right_to_left) {
        curdir = left_to_right;
        curh = plus(curh, -width(box));
      } else {
        subtype(box) = normal;
      }
    }
    if (curdir == right_to_left && subtype(box) != box_reversed) {
      // The whole list once, behind a kern back to its left end.
      const scaled save_h = curh;
      tempptr = list_ptr(box);
      const pointer k = newkern(0);
      link(prev) = k;
      curh = 0;
      link(k) = reverse(box, null);
      width(k) = -curh;
      curh = save_h;
      subtype(box) = box_reversed;
    }
  }
  scaled left_x = curh;
  const enclosing_box outer_box = shipbox;
  shipbox = {left_x, baseline, width(box), height(box), depth(box)};
  for (pointer p = list_ptr(box); p != null; prev = p, p = link(p)) {
    if (is_char_node(p)) {
      synch_h();
      synch_v();
      if (shipconsumes && !doingleaders) {
        pointer head = shipfreed, tail = shipfreedtail;
        int count = 0;
        do {
          outchar(font(p), character(p), baseline);
          const pointer next = link(p);
          link(p) = head;
          if (head == null) tail = p;
          head = p;
          ++count;
          p = next;
        } while (p != null && is_char_node(p));
        shipfreed = head;
        shipfreedtail = tail;
        shipfreedcount += count;
        link(prev) = p;
        p = prev;  // the loop goes on from the node after the run, prev staying
        continue;
      }
      do {
        outchar(font(p), character(p), baseline);
        if (link(p) == null || !is_char_node(link(p))) break;
        p = link(p);
      } while (true);
      continue;
    }
    switch (type(p)) {
      case hlist_node:
      case vlist_node:
        if (list_ptr(p) == null) {
          curh = plus(curh, width(p));
        } else {
          scaled save_h = dvih, save_v = dviv;
          curv = plus(baseline, shift_amount(p));
          scaled end_pos = plus(curh, width(p));
          if (curdir == right_to_left) curh = end_pos;  // a box is output from its right edge
          outbox(p);
          dvih = save_h;
          dviv = save_v;
          curh = end_pos;
          curv = baseline;
        }
        break;
      case rule_node:
        ruleht = height(p);
        ruledp = depth(p);
        rulewd = width(p);
        goto draw_rule;
      case whatsit_node:
        outwhat(p);
        break;
      case glue_node: {
        pointer g = glue_ptr(p);
        rulewd = width(g);
        if (glue_sign(box) != normal) rulewd = plus(rulewd, doglue(box, p));
        if (subtype(p) >= a_leaders) {
          pointer l = leader_ptr(p);
          if (type(l) == rule_node) {
            ruleht = height(l);
            ruledp = depth(l);
            goto draw_rule;
          }
          scaled lwidth = width(l);
          if (lwidth > 0 && rulewd > 0) {
            int64_t s = int64_t(rulewd) + 10;
            if (curdir == right_to_left) curh = plus(curh, -10);
            int64_t end_pos = int64_t(curh) + s, pos = curh, gap;
            leader_start(subtype(p), pos, s, lwidth, left_x, gap);
            while (pos + lwidth <= end_pos) {
              curh = scaled(pos);
              curv = plus(baseline, shift_amount(l));
              synch_v();
              scaled save_v = dviv;
              synch_h();
              scaled save_h = dvih;
              if (curdir == right_to_left) curh = plus(curh, lwidth);
              bool outer = doingleaders;
              doingleaders = true;
              outbox(l);
              doingleaders = outer;
              dviv = save_v;
              dvih = save_h;
              curv = baseline;
              pos = int64_t(save_h) + lwidth + gap;
            }
            curh = scaled(curdir == right_to_left ? end_pos : end_pos - 10);
            break;
          }
        }
        curh = plus(curh, rulewd);
        break;
      }
      case kern_node:
        curh = plus(curh, width(p));
        if (shipconsumes && !doingleaders) {
          link(prev) = link(p);
          link(p) = shipkerns;
          if (shipkerns == null) shipkernstail = p;
          shipkerns = p;
          ++shipkernscount;
          p = prev;
        }
        break;
      case math_node:
        if (Xrylmode == 1) {
          if (end_LR(p)) {
            if (info(LRptr) == end_LR_type(p))
              popLR();
            else if (subtype(p) > L_code)
              ++LRproblems;
          } else {
            pushLR(end_LR_type(p));
            if (LR_dir(p) != curdir) {
              p = reverse_segment(box, prev, p, left_x);
              enter_edge(p, left_x);
              break;
            }
          }
          type(p) = kern_node;
        }
        curh = plus(curh, width(p));
        break;
      case edge_node:
        enter_edge(p, left_x);
        break;
      case ligature_node: {
        // Output as its ligature character: the character word sits in word 1.
        pointer l = lig_char(p);
        synch_h();
        synch_v();
        outchar(font(l), character(l), baseline);
        break;
      }
      default:
        break;
    }
    continue;
  draw_rule:
    if (is_running(ruleht)) ruleht = height(box);
    if (is_running(ruledp)) ruledp = depth(box);
    ruleht = plus(ruleht, ruledp);
    if (ruleht > 0 && rulewd > 0) {
      synch_h();
      curv = plus(baseline, ruledp);
      synch_v();
      if (outputformat == output_pdf) {
        pdfrule(dvih, dviv, ruleht, rulewd);
      } else {
        dviout(set_rule);
        dvifour(ruleht);
        dvifour(rulewd);
      }
      curv = baseline;
      dvih = plus(dvih, rulewd);
    }
    curh = plus(curh, rulewd);
  }
  if (Xrylmode == 1) {
    while (info(LRptr) != 0) {
      if (info(LRptr) > L_code) LRproblems += 10000;
      popLR();
    }
    popLR();
    if (subtype(box) == box_display) curdir = right_to_left;
  }
  shipbox = outer_box;
  end_level(level_start);
}

void vlistout() {
  pointer box = tempptr;
  int64_t level_start;
  begin_level(level_start);
  const scaled left_x = curh;
  curv = plus(curv, -height(box));
  const scaled top_y = curv;
  const enclosing_box outer_box = shipbox;
  shipbox = {left_x, plus(top_y, height(box)), width(box), height(box), depth(box)};
  for (pointer p = list_ptr(box); p != null; p = link(p)) {
    if (is_char_node(p)) confusion(s_dvi_confusion_vlist);
    switch (type(p)) {
      case hlist_node:
      case vlist_node:
        if (list_ptr(p) == null) {
          curv = plus(curv, plus(height(p), depth(p)));
        } else {
          curv = plus(curv, height(p));
          synch_v();
          scaled save_h = dvih, save_v = dviv;
          curh = curdir == right_to_left ? plus(left_x, -shift_amount(p))
                                         : plus(left_x, shift_amount(p));
          outbox(p);
          dvih = save_h;
          dviv = save_v;
          curv = plus(save_v, depth(p));
          curh = left_x;
        }
        break;
      case rule_node:
        ruleht = height(p);
        ruledp = depth(p);
        rulewd = width(p);
        goto draw_rule;
      case whatsit_node:
        outwhat(p);
        break;
      case glue_node: {
        pointer g = glue_ptr(p);
        ruleht = width(g);
        if (glue_sign(box) != normal) ruleht = plus(ruleht, doglue(box, p));
        if (subtype(p) >= a_leaders) {
          pointer l = leader_ptr(p);
          if (type(l) == rule_node) {
            rulewd = width(l);
            ruledp = 0;
            goto draw_rule;
          }
          int64_t lheight = int64_t(height(l)) + depth(l);
          if (lheight > 0 && ruleht > 0) {
            int64_t s = int64_t(ruleht) + 10;
            int64_t end_pos = int64_t(curv) + s, pos = curv, gap;
            leader_start(subtype(p), pos, s, lheight, top_y, gap);
            while (pos + lheight <= end_pos) {
              curv = scaled(pos);
              curh = curdir == right_to_left ? plus(left_x, -shift_amount(l))
                                             : plus(left_x, shift_amount(l));
              synch_h();
              scaled save_h = dvih;
              curv = plus(curv, height(l));
              synch_v();
              scaled save_v = dviv;
              bool outer = doingleaders;
              doingleaders = true;
              outbox(l);
              doingleaders = outer;
              dviv = save_v;
              dvih = save_h;
              curh = left_x;
              pos = int64_t(save_v) - height(l) + lheight + gap;
            }
            curv = scaled(end_pos - 10);
            break;
          }
        }
        curv = plus(curv, ruleht);
        break;
      }
      case kern_node:
        curv = plus(curv, width(p));
        break;
      default:
        break;
    }
    continue;
  draw_rule:
    if (is_running(rulewd)) rulewd = width(box);
    ruleht = plus(ruleht, ruledp);
    curv = plus(curv, ruleht);
    if (ruleht > 0 && rulewd > 0) {
      if (curdir == right_to_left) curh = plus(curh, -rulewd);  // drawn leftwards
      synch_h();
      synch_v();
      if (outputformat == output_pdf) {
        pdfrule(dvih, dviv, ruleht, rulewd);
      } else {
        dviout(put_rule);
        dvifour(ruleht);
        dvifour(rulewd);
      }
    }
    curh = left_x;
  }
  shipbox = outer_box;
  end_level(level_start);
}

namespace {

// The page's counts on the terminal: "[1.0.2]" without the closing bracket.
void print_counts() {
  if (termoffset > maxprintline - 9)
    println();
  else if (termoffset > 0 || fileoffset > 0)
    printchar(' ');
  printchar('[');
  int j = 9;
  while (count(j) == 0 && j > 0) --j;
  for (int k = 0; k <= j; ++k) {
    printint(count(k));
    if (k < j) printchar('.');
  }
  std::fflush(termout);
}

// The preamble, with the comment of the option or the date stamp.
void write_preamble() {
  dviout(pre);
  dviout(id_byte);
  dvifour(unit_num);
  dvifour(unit_den);
  preparemag();
  dvifour(int_par(magnification));
  if (outputcomment != nullptr) {
    size_t l = std::strlen(outputcomment);
    if (l > size_t(max_output_comment)) l = size_t(max_output_comment);
    dviout(int(l));
    for (size_t k = 0; k < l; ++k) dviout(static_cast<unsigned char>(outputcomment[k]));
    return;
  }
  int old = selector;
  selector = sel_new_string;
  print(s_dvi_date_intro);
  printint(int_par(calendar_year));
  printchar('.');
  printtwo(int_par(month_of_year));
  printchar('.');
  printtwo(int_par(day_of_month));
  printchar(':');
  printtwo(int_par(time_of_day) / 60);
  printtwo(int_par(time_of_day) % 60);
  selector = old;
  int l = cur_length();
  if (l > 255) l = 255;
  dviout(l);
  for (pool_pointer k = strstart[strptr]; k < strstart[strptr] + l; ++k) dviout(strpool[k]);
  poolptr = strstart[strptr];
}

// Opens the page file under the job name (opening the transcript first when there is no
// job name yet), asking for another name until one can be written.
void openpagefile() {
  if (jobname == 0) openlogfile();
  packjobname(s_dvi_ext);
  while (!open_staged_output(dvifile, dvistaged, "wb")) promptfilename(s_dvi_subject, s_dvi_ext);
  // The buffer's halves go out through a stream buffer of several halves, so that a long
  // document's file is written in a few large pieces instead of thousands of small ones.
  static char streambuffer[1 << 16];
  std::setvbuf(dvifile, streambuffer, _IOFBF, sizeof streambuffer);
  outputfilename = bmakenamestring();
}

bool huge_page(pointer p) {
  return height(p) > max_dimen || depth(p) > max_dimen ||
         int64_t(height(p)) + depth(p) + dimen_par(vertical_page_offset) > max_dimen ||
         int64_t(width(p)) + dimen_par(horizontal_page_offset) > max_dimen;
}

}  // namespace

void shipout(pointer p) {
  if (dvibuf == nullptr) initdvi();
  const bool tracing = int_par(trace_shipped_boxes) > 0;
  if (tracing) {
    printnl(s_empty);
    println();
    print(s_dvi_completed_box);
  }
  print_counts();
  if (tracing) {
    printchar(']');
    begindiagnostic();
    showbox(p);
    enddiagnostic(true);
  }
  if (huge_page(p)) {
    printerr(s_dvi_huge_page);
    help(s_dvi_huge_help1, s_dvi_huge_help2);
    error();
    if (!tracing) {
      begindiagnostic();
      printnl(s_dvi_deleted_box);
      showbox(p);
      enddiagnostic(true);
    }
  } else {
    scaled v = height(p) + depth(p) + dimen_par(vertical_page_offset);
    scaled h = width(p) + dimen_par(horizontal_page_offset);
    if (v > maxv) maxv = v;
    if (h > maxh) maxh = h;
    dvih = dviv = 0;
    curh = dimen_par(horizontal_page_offset);
    dvif = 0;
    outputfixed = true;
    if (outputformat == output_pdf) {
      pdfbeginpage();
    } else {
      if (outputfilename == 0 && !dvifailed) openpagefile();
      if (totalpages == 0) write_preamble();
      // A page beginning past the limit would get pointers the file cannot hold; the pages
      // shipped so far are kept whole, with their postamble, by the overflow's closing path.
      if (here() > page_file_limit) overflow(s_dvi_file_full, int(page_file_limit >> 20));
      int64_t page_loc = here();
      dviout(bop);
      for (int k = 0; k <= 9; ++k) dvifour(count(k));
      dvifour(int32_t(lastbop));
      lastbop = page_loc;
    }
    curv = height(p) + dimen_par(vertical_page_offset);
    shipconsumes = true;
    outbox(p);
    shipconsumes = false;
    if (outputformat == output_pdf)
      pdfendpage();
    else
      dviout(eop);
    ++totalpages;
    curs = -1;
  }
  if (Xrylmode == 1 && LRproblems > 0) {
    println();
    printnl(s_pack_lr_problem);
    printint(LRproblems / 10000);
    print(s_pack_lr_missing);
    printint(LRproblems % 10000);
    print(s_pack_lr_extra);
    LRproblems = 0;
    println();
  }
  if (Xrylmode == 1 && (LRptr != null || curdir != left_to_right)) confusion(s_dvi_confusion_lr);
  if (!tracing) printchar(']');
  deadcycles = 0;
  std::fflush(termout);
  if (int_par(trace_statistics) > 1) {
    printnl(s_dvi_memory_usage);
    printint(varused);
    printchar('&');
    printint(dynused);
    printchar(';');
  }
  if (shipfreed != null) {  // the characters the walk took out, then the rest
    link(shipfreedtail) = avail;
    avail = shipfreed;
    dynused -= shipfreedcount;
    shipfreed = shipfreedtail = null;
    shipfreedcount = 0;
  }
  if (shipkerns != null) {
    link(shipkernstail) = smallfree[small_node_size];
    smallfree[small_node_size] = shipkerns;
    varused -= small_node_size * shipkernscount;
    shipkerns = shipkernstail = null;
    shipkernscount = 0;
  }
  flushnodelist(p);
  if (int_par(trace_statistics) > 1) {
    print(s_dvi_after);
    printint(varused);
    printchar('&');
    printint(dynused);
    print(s_dvi_untouched);
    printint(himemmin - lomemmax - 1);
    println();
  }
}

bool ispagefile(const char* name) {
  // The name the page file has, or the one the first page will give it in this folder.
  std::string page;
  auto append = [&page](str_number t) {
    for (pool_pointer k = strstart[t]; k < strstart[t + 1]; ++k) page += char(xchr[strpool[k]]);
  };
  if (outputfilename != 0) {
    append(outputfilename);
  } else if (jobname != 0) {
    append(jobname);
    append(s_dvi_ext);
  } else {
    return false;
  }
  return samefilename(name, page.c_str());
}

void finishpagefile() {
  if (outputformat == output_pdf) {
    curs = -1;
    pdffinish();
    return;
  }
  if (dvibuf == nullptr) initdvi();
  if (dvifailed) {
    closefailed();
    return;
  }
  dvifinishing = true;
  while (curs > -1) {
    if (curs > 0) {
      dviout(pop);
    } else {
      dviout(eop);
      ++totalpages;
    }
    --curs;
  }
  if (totalpages == 0) {
    dvifinishing = false;
    printnl(s_dvi_no_output);
    discard_staged_output(dvifile, dvistaged);
    return;
  }
  // The last-page field points at the last page; the final pointer at this opcode.
  int64_t post_loc = here();
  dviout(post);
  dvifour(int32_t(lastbop));
  dvifour(unit_num);
  dvifour(unit_den);
  preparemag();
  dvifour(int_par(magnification));
  dvifour(maxv);
  dvifour(maxh);
  dviout(maxpush / 256);
  dviout(maxpush % 256);
  dviout((totalpages / 256) % 256);
  dviout(totalpages % 256);
  for (int f = fontptr; f > 0; --f)
    if (fontused[f]) dvifontdef(f);
  dviout(post_post);
  dvifour(int32_t(post_loc));
  dviout(id_byte);
  int k = 4 + ((dvibufsize - dviptr) % 4);
  while (k-- > 0) dviout(223);
  if (dvilimit == halfbuf) writedvi(halfbuf, dvibufsize);
  if (dviptr > 0) writedvi(0, dviptr);
  dvifinishing = false;
  // Only a page file that reached its final name is reported as written.
  if (!dvifailed) {
    const int e = commit_staged_output(dvifile, dvistaged);
    if (e != 0) {
      dvierror = e;
      dvifailed = true;
      std::fprintf(stderr, "%s: dvifile: %s\n", hostprogramname ? hostprogramname : "xryl",
                   e > 0 ? std::strerror(e) : "write error");
    }
  }
  if (dvifailed) {
    closefailed();
    return;
  }
  printnl(s_dvi_output_written);
  print(outputfilename);
  print(s_dvi_open_paren);
  printint(totalpages);
  print(totalpages != 1 ? s_dvi_pages : s_dvi_page);
  print(s_dvi_comma);
  printint(int32_t(here()));
  print(s_dvi_bytes);
}

}  // namespace xryl
