// The metric file (.gly) format for our tools: reading with every consistency check the
// engine's loader makes, the ligature-loop check, writing, and fix-word scaling.
// Header-only and standalone (standard library only); shared by xryl-metrics and
// xryl-pagedump. The ligature/kern programs are read through the engine's metric-file
// facts (metricfile.h): the same instruction bytes, kinds and stepping routine.
#pragma once
#include <cstdint>
#include "../src/fileformats/metricfile.h"
#include <cstdio>
#include <string>
#include <vector>

namespace glyformat {

// Where a fault lies, so that a compiler can point at the line that made it.
enum class Where { file, header, charinfo, width, height, depth, italic, lig, kern, recipe, param };

struct Fault {
  long offset = 0;          // byte offset in the file of the faulty word
  Where where = Where::file;
  int index = 0;            // character code, or entry index in its table
  std::string reason;       // what is wrong, in a few words
};

// A whole metric file, word by word; the counts are implied by the vector sizes except bc/ec.
struct Gly {
  int bc = 1, ec = 0;                       // as stored in the file (bc may be 256)
  std::vector<uint32_t> header;             // lh words: check sum, design size, extras
  std::vector<uint32_t> info;               // ec - bc + 1 character information words
  std::vector<uint32_t> width, height, depth, italic;
  std::vector<uint32_t> lig;                // ligature/kern instructions
  std::vector<uint32_t> kern;
  std::vector<uint32_t> recipe;             // extensible recipes: top, middle, bottom, repeat
  std::vector<uint32_t> param;
  std::vector<uint8_t> trailing;            // bytes after the last parameter (never read)
};

inline int byte_of(uint32_t w, int i) { return (w >> (24 - 8 * i)) & 0xff; }
inline uint32_t make_word(int a, int b, int c, int d) {
  return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
}

// Character information fields.
inline int ci_width(uint32_t w) { return byte_of(w, 0); }
inline int ci_height(uint32_t w) { return byte_of(w, 1) >> 4; }
inline int ci_depth(uint32_t w) { return byte_of(w, 1) & 15; }
inline int ci_italic(uint32_t w) { return byte_of(w, 2) >> 2; }
inline int ci_tag(uint32_t w) { return byte_of(w, 2) & 3; }
inline int ci_rem(uint32_t w) { return byte_of(w, 3); }
constexpr int tag_none = 0, tag_lig = 1, tag_list = 2, tag_ext = 3;

// Ligature/kern instruction fields.
inline int lk_skip(uint32_t w) { return metricfile::lkword_of(w).skip; }
inline int lk_next(uint32_t w) { return metricfile::lkword_of(w).next; }
inline int lk_op(uint32_t w) { return metricfile::lkword_of(w).op; }
inline int lk_rem(uint32_t w) { return metricfile::lkword_of(w).rem; }
inline int lk_target(uint32_t w) { return metricfile::lk_target(metricfile::lkword_of(w)); }

// Whether code c is an existing character of g (in range, nonzero width index).
inline bool exists(const Gly& g, int c) {
  if (c < g.bc || c > g.ec || c - g.bc >= int(g.info.size())) return false;
  return ci_width(g.info[c - g.bc]) != 0;
}

// The boundary character announced by the first instruction, or 256 when none.
inline int boundary_char(const Gly& g) {
  if (!g.lig.empty() && lk_skip(g.lig[0]) == metricfile::boundary_flag) return lk_next(g.lig[0]);
  return 256;
}

// The instruction index of the left-boundary program, or -1 when none.
inline int boundary_label(const Gly& g) {
  if (!g.lig.empty() && lk_skip(g.lig.back()) == metricfile::boundary_flag && lk_target(g.lig.back()) < int(g.lig.size()))
    return lk_target(g.lig.back());
  return -1;
}

// A dimension fix-word is legal when its first byte is 0 or 255 (strictly inside +-16).
inline bool dimension_ok(uint32_t w) { return byte_of(w, 0) == 0 || byte_of(w, 0) == 255; }

// Byte offsets of the regions of a file laid out from g.
struct Layout {
  long header, info, width, height, depth, italic, lig, kern, recipe, param, end;
};
inline Layout layout_of(const Gly& g) {
  Layout l;
  l.header = 24;
  l.info = l.header + 4 * long(g.header.size());
  l.width = l.info + 4 * long(g.info.size());
  l.height = l.width + 4 * long(g.width.size());
  l.depth = l.height + 4 * long(g.height.size());
  l.italic = l.depth + 4 * long(g.depth.size());
  l.lig = l.italic + 4 * long(g.italic.size());
  l.kern = l.lig + 4 * long(g.lig.size());
  l.recipe = l.kern + 4 * long(g.kern.size());
  l.param = l.recipe + 4 * long(g.recipe.size());
  l.end = l.param + 4 * long(g.param.size());
  return l;
}

// The file bytes of g (counts computed from the tables).
inline std::vector<uint8_t> write_gly(const Gly& g) {
  std::vector<uint8_t> out;
  auto put16 = [&](long v) { out.push_back((v >> 8) & 0xff); out.push_back(v & 0xff); };
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(byte_of(v, i));
  };
  long lf = layout_of(g).end / 4;
  put16(lf); put16(long(g.header.size())); put16(g.bc); put16(g.ec);
  put16(long(g.width.size())); put16(long(g.height.size())); put16(long(g.depth.size()));
  put16(long(g.italic.size())); put16(long(g.lig.size())); put16(long(g.kern.size()));
  put16(long(g.recipe.size())); put16(long(g.param.size()));
  for (auto* t : {&g.header, &g.info, &g.width, &g.height, &g.depth, &g.italic, &g.lig, &g.kern,
                  &g.recipe, &g.param})
    for (uint32_t w : *t) put32(w);
  out.insert(out.end(), g.trailing.begin(), g.trailing.end());
  return out;
}

inline std::string code_text(int c) {
  char buf[32];
  if (c > 32 && c < 127 && c != '\'') std::snprintf(buf, sizeof buf, "'%c' (%d)", c, c);
  else std::snprintf(buf, sizeof buf, "%d", c);
  return buf;
}

// Step bound of the ligature-loop check: a real font's ligature run on one pair of
// characters takes a handful of steps; a run this long has entered a cycle.
constexpr int lig_step_bound = 10000;

// Simulates the character loop's ligature/kern program on the pair (left, right), left 256
// being the left boundary, with nothing further to read. Returns false when the run does not
// end within lig_step_bound steps.
inline bool lig_run_ends(const Gly& g, int left, int right) {
  using namespace metricfile;
  const int nl = int(g.lig.size());
  const int blabel = boundary_label(g);
  auto word = [&g](int k) { return lkword_of(g.lig[size_t(k)]); };
  std::vector<int> rs{right};  // the pending right-hand characters, nearest first
  int curl = left;
  for (int steps = 0; steps < lig_step_bound; steps++) {
    // Find the instruction for (curl, rs[0]).
    int k = -1;
    if (curl == 256) {
      k = blabel;
    } else if (exists(g, curl) && ci_tag(g.info[curl - g.bc]) == tag_lig) {
      k = ci_rem(g.info[curl - g.bc]);
      if (k < nl && lk_redirects(word(k))) k = lk_target(word(k));
    }
    const int found = k < 0 ? -1 : lk_find(word, k, rs[0], nl);
    const lkword w = found < 0 ? lkword{0, 0, kern_flag, 0} : word(found);
    auto move = [&]() {  // step past the left character; false when input is needed
      curl = rs[0];
      rs.erase(rs.begin());
      return !rs.empty();
    };
    switch (lk_is_kern(w) ? -1 : w.op) {
      case -1: if (!move()) return true; break;  // kern or no instruction
      case lig_keep_right: case lig_keep_both_pass: curl = w.rem; break;
      case lig_keep_right_pass: case lig_keep_both_pass_two: curl = w.rem; if (!move()) return true; break;
      case lig_keep_left: rs[0] = w.rem; break;
      case lig_keep_left_pass: rs[0] = w.rem; if (!move()) return true; break;
      case lig_keep_both: rs.insert(rs.begin(), w.rem); break;
      default:  // the new character replaces both (and a byte outside the kinds)
        curl = w.rem;
        rs.erase(rs.begin());
        if (rs.empty()) return true;
        break;
    }
  }
  return false;
}

// Reads a metric file with every consistency check; on failure fills fault and returns false.
inline bool read_gly(const std::vector<uint8_t>& f, Gly& g, Fault& fault) {
  auto fail = [&](long off, Where wh, int idx, const std::string& why) {
    fault.offset = off; fault.where = wh; fault.index = idx; fault.reason = why;
    return false;
  };
  long size = long(f.size());
  if (size < 24) return fail(size, Where::file, 0, "file ends inside the twelve counts");
  int n[12];
  for (int i = 0; i < 12; i++) {
    if (f[2 * i] >= 128) return fail(2 * i, Where::file, 0, "count " + std::to_string(i + 1) + " is 32768 or more");
    n[i] = f[2 * i] * 256 + f[2 * i + 1];
  }
  int lf = n[0], lh = n[1], bc = n[2], ec = n[3], nw = n[4], nh = n[5], nd = n[6], ni = n[7],
      nl = n[8], nk = n[9], ne = n[10], np = n[11];
  if (ec > 255 || bc - 1 > ec)
    return fail(4, Where::file, 0, "character range " + std::to_string(bc) + ".." + std::to_string(ec) + " is impossible");
  int nc = ec - bc + 1;
  if (lf != 6 + lh + nc + nw + nh + nd + ni + nl + nk + ne + np)
    return fail(0, Where::file, 0, "file length " + std::to_string(lf) + " disagrees with the table sizes");
  if (lh < 2) return fail(2, Where::file, 0, "fewer than two header words");
  g = Gly();
  g.bc = bc; g.ec = ec;
  long pos = 24;
  auto word = [&](long p) { return make_word(f[p], f[p + 1], f[p + 2], f[p + 3]); };
  // Reads count words into t; false when the file ends first.
  auto take = [&](std::vector<uint32_t>& t, int count) {
    for (int i = 0; i < count; i++, pos += 4) {
      if (pos + 4 > size) return false;
      t.push_back(word(pos));
    }
    return true;
  };
  auto ended = [&]() { return fail(pos, Where::file, 0, "file ends before its last parameter"); };
  if (!take(g.header, lh)) return ended();
  uint32_t ds = g.header[1];
  if (byte_of(ds, 0) >= 128) return fail(28, Where::header, 1, "design size is negative");
  if ((ds >> 4) < 65536) return fail(28, Where::header, 1, "design size is below 1pt");
  if (!take(g.info, nc)) return ended();
  Layout l = layout_of(g);
  for (int i = 0; i < nc; i++) {
    uint32_t w = g.info[i];
    int c = bc + i;
    long off = l.info + 4L * i;
    auto bad = [&](const std::string& why) { return fail(off, Where::charinfo, c, "character " + code_text(c) + ": " + why); };
    if (ci_width(w) >= nw) return bad("width index " + std::to_string(ci_width(w)) + " is beyond the " + std::to_string(nw) + " widths");
    if (ci_height(w) >= nh) return bad("height index " + std::to_string(ci_height(w)) + " is beyond the " + std::to_string(nh) + " heights");
    if (ci_depth(w) >= nd) return bad("depth index " + std::to_string(ci_depth(w)) + " is beyond the " + std::to_string(nd) + " depths");
    if (ci_italic(w) >= ni) return bad("italic index " + std::to_string(ci_italic(w)) + " is beyond the " + std::to_string(ni) + " italic corrections");
    int r = ci_rem(w);
    switch (ci_tag(w)) {
      case tag_lig:
        if (r >= nl) return bad("program start " + std::to_string(r) + " is beyond the " + std::to_string(nl) + " instructions");
        break;
      case tag_ext:
        if (r >= ne) return bad("recipe " + std::to_string(r) + " is beyond the " + std::to_string(ne) + " recipes");
        break;
      case tag_list: {
        if (r < bc || r > ec) return bad("larger character " + std::to_string(r) + " is outside the font's codes");
        int d = r;
        while (d < c) {
          uint32_t q = g.info[d - bc];
          if (ci_tag(q) != tag_list) break;
          d = ci_rem(q);
        }
        if (d == c) return bad("chain of larger characters comes back to itself");
        break;
      }
    }
  }
  struct Dim { std::vector<uint32_t>* t; int count; Where wh; const char* name; long start; };
  Dim dims[4] = {{&g.width, nw, Where::width, "width", 0}, {&g.height, nh, Where::height, "height", 0},
                 {&g.depth, nd, Where::depth, "depth", 0}, {&g.italic, ni, Where::italic, "italic correction", 0}};
  for (Dim& d : dims) {
    long start = d.start = pos;
    if (!take(*d.t, d.count)) return ended();
    for (int i = 0; i < d.count; i++)
      if (!dimension_ok((*d.t)[i]))
        return fail(start + 4L * i, d.wh, i, std::string(d.name) + " " + std::to_string(i) + " is not between -16 and 16 design units");
  }
  // The first entry of each of the four tables must be zero; an empty table's first entry
  // is the first word of the next nonempty one, as in the engine's font memory.
  for (int i = 0; i < 4; i++) {
    for (int j = i; j < 4; j++) {
      if (dims[j].t->empty()) continue;
      if ((*dims[j].t)[0] != 0)
        return fail(dims[j].start, dims[j].wh, 0, std::string("first ") + dims[j].name + " is not zero");
      break;
    }
  }
  long ligstart = pos;
  if (!take(g.lig, nl)) return ended();
  int bchar = 256;
  for (int i = 0; i < nl; i++) {
    uint32_t w = g.lig[i];
    long off = ligstart + 4L * i;
    auto bad = [&](const std::string& why) { return fail(off, Where::lig, i, "instruction " + std::to_string(i) + ": " + why); };
    const metricfile::lkword iw = metricfile::lkword_of(w);
    if (metricfile::lk_redirects(iw)) {
      if (lk_target(w) >= nl) return bad("start " + std::to_string(lk_target(w)) + " is beyond the " + std::to_string(nl) + " instructions");
      if (iw.skip == metricfile::boundary_flag && i == 0) bchar = iw.next;
      continue;
    }
    if (iw.next != bchar && !exists(g, iw.next))
      return bad("next character " + code_text(iw.next) + " is not in the font");
    if (!metricfile::lk_is_kern(iw)) {
      if (!exists(g, iw.rem)) return bad("ligature character " + code_text(iw.rem) + " is not in the font");
    } else if (metricfile::lk_kern_index(iw) >= nk) {
      return bad("kern index " + std::to_string(metricfile::lk_kern_index(iw)) + " is beyond the " + std::to_string(nk) + " kerns");
    }
    if (!metricfile::lk_is_last(iw) && metricfile::lk_after(i, iw) >= nl)
      return bad("skip of " + std::to_string(iw.skip) + " leaves the table");
  }
  long kernstart = pos;
  if (!take(g.kern, nk)) return ended();
  for (int i = 0; i < nk; i++)
    if (!dimension_ok(g.kern[i]))
      return fail(kernstart + 4L * i, Where::kern, i, "kern " + std::to_string(i) + " is not between -16 and 16 design units");
  long extstart = pos;
  if (!take(g.recipe, ne)) return ended();
  for (int i = 0; i < ne; i++) {
    uint32_t w = g.recipe[i];
    static const char* piece[4] = {"top", "middle", "bottom", "repeatable"};
    for (int p = 0; p < 4; p++) {
      int c = byte_of(w, p);
      if ((p == 3 || c != 0) && !exists(g, c))
        return fail(extstart + 4L * i, Where::recipe, i, "recipe " + std::to_string(i) + ": " + piece[p] + " piece " + code_text(c) + " is not in the font");
    }
  }
  long parstart = pos;
  if (!take(g.param, np)) return ended();
  for (int i = 1; i < np; i++)
    if (!dimension_ok(g.param[i]))
      return fail(parstart + 4L * i, Where::param, i + 1, "parameter " + std::to_string(i + 1) + " is not between -16 and 16 design units");
  g.trailing.assign(f.begin() + pos, f.end());
  // A ligature program that never ends would hang the engine's character loop.
  int blabel = boundary_label(g);
  for (int left = 0; left <= 256; left++) {
    int start = -1;
    if (left == 256) start = blabel;
    else if (exists(g, left) && ci_tag(g.info[left - bc]) == tag_lig) start = ci_rem(g.info[left - bc]);
    if (start < 0) continue;
    for (int right = 0; right <= 256; right++) {
      if (!exists(g, right) && right != bchar) continue;
      if (!lig_run_ends(g, left, right)) {
        std::string who = left == 256 ? "the left boundary" : code_text(left);
        return fail(left == 256 ? ligstart + 4L * blabel : l.info + 4L * (left - bc),
                    left == 256 ? Where::lig : Where::charinfo, left == 256 ? blabel : left,
                    "ligature program of " + who + " loops on the next character " + code_text(right));
      }
    }
  }
  return true;
}

// Fix-word scaling by the size z in scaled points (the engine's exact method); false when
// z is 2048pt or more or the word is not a legal dimension.
inline bool scale_fix(uint32_t w, int32_t size, int32_t& out) {
  if (size <= 0 || size >= 134217728) return false;
  int64_t z = size, alpha = 16;
  while (z >= 8388608) { z /= 2; alpha += alpha; }
  int64_t beta = 256 / alpha;
  alpha *= z;
  int64_t a = byte_of(w, 0), b = byte_of(w, 1), c = byte_of(w, 2), d = byte_of(w, 3);
  int64_t sw = (((d * z) / 256 + c * z) / 256 + b * z) / beta;
  if (a == 0) out = int32_t(sw);
  else if (a == 255) out = int32_t(sw - alpha);
  else return false;
  return true;
}

}  // namespace glyformat
