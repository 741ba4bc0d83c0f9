// Packaging boxes: one pass over the list measures it and sums its glue per order, then the
// glue is set and a badly set box is reported with its context and contents.
// Relies on nodes, arithmetic, printing and errors, the font metrics (characters are
// measured through the substitution layer), the page builder and the direction stack.
#include "typeset/pack.h"
#include "memory/savestack.h"
#include "input/scanning.h"
#include "files/fonts.h"
#include "frame/runsteps.h"
#include "memory/arith.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/error.h"
#include "input/inputstack.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "control/nest.h"
#include "strings/display.h"
#include "typeset/pagebuilder.h"
#include "typeset/bidi.h"

namespace xryl {

// Turns node lists into boxes. hpack and vpackage each walk a list once, collecting its natural
// size and, in totalstretch and totalshrink, its glue per order. set_glue then reads those totals
// to choose the box's glue sign, order and ratio, and records lastbadness; when it has started a
// report, the matching report tail finishes it. The totals and lastbadness are shared and reset by
// the next packing, so they must be read before another box is packed. appendtovlist adds a
// finished box under its baseline glue, and scanspec leaves a size specification on the save
// stack.
scaled totalstretch[4];
scaled totalshrink[4];
int lastbadness = 0;
pointer adjusttail = null;
int packbeginline = 0;

namespace {

inline void clear_totals() {
  for (int o = 0; o < 4; ++o) totalstretch[o] = totalshrink[o] = 0;
}

// The start of a report: "Underfull hbox, badness 123" and the like, on a new line.
void begin_report(str_number kind, bool horizontal) {
  printnl(kind);
  print(horizontal ? s_pack_hbox : s_pack_vbox);
}

// Where the box came from, then the box itself for the transcript.
void hbox_report_tail(pointer r) {
  if (outputactive) {
    print(s_pack_in_output);
  } else {
    if (packbeginline != 0) {
      print(packbeginline > 0 ? s_pack_in_paragraph : s_pack_in_alignment);
      printint(packbeginline > 0 ? packbeginline : -packbeginline);
      print(s_pack_range_dash);
    } else {
      print(s_pack_detected_at);
    }
    printint(line);
  }
  println();
  // Resets the remembered font so that an earlier display does not influence this one.
  fontinshortdisplay = 0;
  shortdisplay(list_ptr(r));
  println();
  begindiagnostic();
  showbox(r);
  enddiagnostic(true);
}

// Unlike the hbox tail, this has no paragraph case and no short display: a nonzero packbeginline
// of either sign is reported as an alignment.
void vbox_report_tail(pointer r) {
  if (outputactive) {
    print(s_pack_in_output);
  } else {
    if (packbeginline != 0) {
      print(s_pack_in_alignment);
      printint(packbeginline > 0 ? packbeginline : -packbeginline);
      print(s_pack_range_dash);
    } else {
      print(s_pack_detected_at);
    }
    printint(line);
    println();
  }
  begindiagnostic();
  showbox(r);
  enddiagnostic(true);
}

// Sets the glue of box r whose natural size misses the target by x (positive: too small),
// and prints the start of a report when one is due; returns whether it did. The overfull
// rule is appended to hboxes at q, the last node of the list (the list head when empty).
bool set_glue(pointer r, scaled x, bool horizontal, pointer q) {
  const int limit = int_par(horizontal ? hbox_badness_limit : vbox_badness_limit);
  const scaled tolerance =
      dimen_par(horizontal ? hbox_overfull_tolerance : vbox_overfull_tolerance);
  const bool nonempty = list_ptr(r) != null;
  if (x == 0) {
    glue_sign(r) = normal;
    glue_order(r) = normal;
    glue_set(r) = 0.0;
    return false;
  }
  if (x > 0) {
    // Only the highest order present takes part: with 5pt of finite stretch and any nonzero
    // first-order total, o is 1, the finite stretch stays unused and lastbadness remains 0.
    int o = highest_order(totalstretch);
    glue_order(r) = static_cast<quarterword>(o);
    glue_sign(r) = stretching;
    // The total can be zero only when o is 0, that is, when nothing stretches; this avoids the
    // division and leaves the glue unset.
    if (totalstretch[o] != 0) {
      glue_set(r) = double(x) / double(totalstretch[o]);
    } else {
      glue_sign(r) = normal;
      glue_set(r) = 0.0;
    }
    if (o == normal && nonempty) {
      lastbadness = badness(x, totalstretch[normal]);
      if (lastbadness > limit) {
        begin_report(lastbadness > 100 ? s_pack_underfull : s_pack_loose, horizontal);
        print(s_pack_badness);
        printint(lastbadness);
        return true;
      }
    }
    return false;
  }
  int o = highest_order(totalshrink);
  glue_order(r) = static_cast<quarterword>(o);
  glue_sign(r) = shrinking;
  if (totalshrink[o] != 0) {
    glue_set(r) = double(-x) / double(totalshrink[o]);
  } else {
    glue_sign(r) = normal;
    glue_set(r) = 0.0;
  }
  // Finite shrink may not exceed its total. With a natural width of 105pt, a target of 100pt and
  // 3pt of shrink, x is -5pt, the ratio 5/3 set above is replaced by 1.0 and the excess is 2pt.
  // lastbadness becomes 1000000 even when the excess is within the tolerance and goes unreported.
  if (totalshrink[o] < -x && o == normal && nonempty) {
    lastbadness = 1000000;
    glue_set(r) = 1.0;
    scaled excess = -x - totalshrink[normal];
    // A badness limit below 100 reports even a tiny excess, but the rule is still added only
    // beyond the tolerance.
    if (excess > tolerance || limit < 100) {
      if (horizontal && dimen_par(overfull_mark_width) > 0 && excess > tolerance) {
        while (link(q) != null) q = link(q);
        link(q) = newrule();
        width(link(q)) = dimen_par(overfull_mark_width);
      }
      begin_report(s_pack_overfull, horizontal);
      print(horizontal ? s_pack_too_wide : s_pack_too_high);
      printscaled(excess);
      print(s_pack_pt);
      return true;
    }
  } else if (o == normal && nonempty) {
    lastbadness = badness(-x, totalshrink[normal]);
    if (lastbadness > limit) {
      begin_report(s_pack_tight, horizontal);
      print(s_pack_badness);
      printint(lastbadness);
      return true;
    }
  }
  return false;
}

// Closes the direction markers left open in the hbox r, whose last node is q, and
// reports unbalanced ones. Assumes the bottom marker 0 lies under the box's entries.
void finish_lr(pointer r, pointer q) {
  // q may no longer be the last node, since set_glue can have appended the overfull rule after it;
  // hence the walk to the real end before closing nodes are added.
  if (info(LRptr) != 0) {
    while (link(q) != null) q = link(q);
    do {
      link(q) = newmath(0, static_cast<quarterword>(info(LRptr)));
      q = link(q);
      // One counter holds two: missing closers count in units of 10000, surplus closers in units
      // of 1. Two left open and one surplus give 20001, printed as 2 and 1.
      LRproblems += 10000;
      popLR();
    } while (info(LRptr) != 0);
  }
  if (LRproblems > 0) {
    println();
    printnl(s_pack_lr_problem);
    printint(LRproblems / 10000);
    print(s_pack_lr_missing);
    printint(LRproblems % 10000);
    print(s_pack_lr_extra);
    LRproblems = 0;
    hbox_report_tail(r);
  }
  // Removes the bottom marker hpack pushed. The stack must then be empty, so hpack has to be
  // entered with nothing on it.
  popLR();
  if (LRptr != null) confusion(s_pack_confusion_lr);
}

}  // namespace

pointer hpack(pointer p, scaled w, int m) {
  lastbadness = 0;
  pointer r = getnode(box_node_size);
  type(r) = hlist_node;
  subtype(r) = 0;
  shift_amount(r) = 0;
  list_ptr(r) = p;
  // Treating the box's own list field as a predecessor lets the first node be unlinked like any
  // other: link(q) = p then updates list_ptr(r) too.
  pointer q = r + list_offset;  // the node before p: link(q) is p
  scaled h = 0, d = 0, x = 0;
  clear_totals();
  const bool bidi = int_par(bidi_state) > 0;
  if (bidi) pushLR(0);
  while (p != null) {
    if (is_char_node(p)) {
      // A run of characters; the common case, kept tight: without substitution the font's
      // tables are looked up once for the run's font.
      if (!subrylenabledp) {
        const int f = font(p);
        const font_word* const glyphs = fontinfo + charbase[f];
        const font_word* const widths = fontinfo + widthbase[f];
        const font_word* const heights = fontinfo + heightbase[f];
        const font_word* const depths = fontinfo + depthbase[f];
        do {
          // A font change ends the run with p still on the new character; the outer loop comes
          // back and loads that font's tables.
          if (font(p) != f) break;
          const font_word ci = glyphs[character(p)];
          // One number packs both indexes: 37 means height entry 2 (37 / 16) and depth entry 5 (37
          // % 16).
          const int hd = height_depth(ci);
          addto(x, widths[ci.qqqq.b0].sc);
          scaled s = heights[hd / 16].sc;
          if (s > h) h = s;
          s = depths[hd % 16].sc;
          if (s > d) d = s;
          q = p;
          p = link(p);
        } while (p != null && is_char_node(p));
        continue;
      }
      do {
        const int f = font(p);
        const font_word ci = glyph_info(f, character(p));
        const int hd = height_depth(ci);
        addto(x, charwidth(f, ci));
        scaled s = charheight(f, hd);
        if (s > h) h = s;
        s = chardepth(f, hd);
        if (s > d) d = s;
        q = p;
        p = link(p);
      } while (p != null && is_char_node(p));
      continue;
    }
    switch (type(p)) {
      case hlist_node:
      case vlist_node:
      case rule_node:
      case unset_node: {
        addto(x, width(p));
        // shift_amount is read only for types below rule_node; others count as unshifted. A
        // positive shift lowers the box: height 10pt and depth 2pt shifted by 3pt count as 7pt and
        // 5pt. The sums are formed in 64 bits so they cannot wrap before capsum.
        scaled s = type(p) >= rule_node ? 0 : shift_amount(p);
        if (int64_t{height(p)} - s > h) h = capsum(int64_t{height(p)} - s);
        if (int64_t{depth(p)} + s > d) d = capsum(int64_t{depth(p)} + s);
        break;
      }
      case ins_node:
      case mark_node:
      case adjust_node:
        // With adjusttail null these nodes stay in the list and add nothing to its size.
        if (adjusttail != null) {
          // Move the node (or an adjustment's contents) out, and go on with its successor.
          pointer t = p;
          // The successor must be taken before t is relinked. q stays where it is, because its
          // link is now the next node to measure.
          p = link(p);
          link(q) = p;
          if (type(t) == adjust_node) {
            link(adjusttail) = adjust_ptr(t);
            while (link(adjusttail) != null) adjusttail = link(adjusttail);
            // Only the wrapper is freed; its contents now belong to the migrated list.
            freenode(t, small_node_size);
          } else {
            link(adjusttail) = t;
            link(t) = null;
            adjusttail = t;
          }
          continue;
        }
        break;
      case whatsit_node:
        break;
      case glue_node: {
        pointer g = glue_ptr(p);
        addto(x, width(g));
        addto(totalstretch[stretch_order(g)], stretch(g));
        addto(totalshrink[shrink_order(g)], shrink(g));
        // Leaders take their width from the glue, but their box or rule must still fit in the
        // height and depth.
        if (subtype(p) >= a_leaders) {
          pointer l = leader_ptr(p);
          if (height(l) > h) h = height(l);
          if (depth(l) > d) d = depth(l);
        }
        break;
      }
      case kern_node:
        addto(x, width(p));
        break;
      case math_node:
        addto(x, width(p));
        if (bidi) {
          int s = subtype(p);
          if (s & 1) {
            // Openers push 4 * (s / 4) + 3, so a closer matches when it falls in the same group of
            // four: opener 6 pushes 7, and closers 5 and 7 both match it.
            if (info(LRptr) == 4 * (s / 4) + 3) {
              popLR();
            } else {
              ++LRproblems;
              // A closer without its opener becomes a kern, keeping the width already added to x
              // while no longer affecting direction.
              type(p) = kern_node;
              subtype(p) = explicit_kern;
            }
          } else {
            pushLR(4 * (s / 4) + 3);
          }
        }
        break;
      case ligature_node: {
        pointer l = lig_char(p);
        const int f = font(l);
        const font_word ci = glyph_info(f, character(l));
        const int hd = height_depth(ci);
        addto(x, charwidth(f, ci));
        scaled s = charheight(f, hd);
        if (s > h) h = s;
        s = chardepth(f, hd);
        if (s > d) d = s;
        break;
      }
      default:
        break;
    }
    q = p;
    p = link(p);
  }
  if (adjusttail != null) link(adjusttail) = null;
  height(r) = h;
  depth(r) = d;
  // x is the natural width until here and the amount to distribute after. A natural 80pt with 20pt
  // additional gives width 100pt and x = 20pt, the same as 100pt exactly.
  if (m == additional) w = capsum(int64_t{x} + w);
  width(r) = w;
  x = capsum(int64_t{w} - x);
  if (set_glue(r, x, true, q)) hbox_report_tail(r);
  if (bidi) finish_lr(r, q);
  return r;
}

pointer vpackage(pointer p, scaled h, int m, scaled l) {
  lastbadness = 0;
  pointer r = getnode(box_node_size);
  type(r) = vlist_node;
  subtype(r) = 0;
  shift_amount(r) = 0;
  list_ptr(r) = p;
  scaled w = 0, d = 0, x = 0;
  clear_totals();
  for (; p != null; p = link(p)) {
    if (is_char_node(p)) confusion(s_pack_confusion_vpack);
    switch (type(p)) {
      case hlist_node:
      case vlist_node:
      case rule_node:
      case unset_node: {
        // d holds the depth of the last box and joins the height only when something follows.
        // Boxes of 8pt+2pt and 7pt+1pt with 3pt glue between them reach x = 8, 13, then 20pt, with
        // d = 1pt left over. Marks, insertions and whatsits leave d alone.
        addto(x, d);
        addto(x, height(p));
        d = depth(p);
        scaled s = type(p) >= rule_node ? 0 : shift_amount(p);
        if (int64_t{width(p)} + s > w) w = capsum(int64_t{width(p)} + s);
        break;
      }
      case glue_node: {
        addto(x, d);
        d = 0;
        pointer g = glue_ptr(p);
        addto(x, width(g));
        addto(totalstretch[stretch_order(g)], stretch(g));
        addto(totalshrink[shrink_order(g)], shrink(g));
        if (subtype(p) >= a_leaders) {
          pointer g2 = leader_ptr(p);
          if (width(g2) > w) w = width(g2);
        }
        break;
      }
      case kern_node:
        addto(x, d);
        addto(x, width(p));
        d = 0;
        break;
      default:
        break;
    }
  }
  width(r) = w;
  // Depth beyond l is moved into the height: with d = 5pt and l = 3pt, x grows by 2pt and the
  // depth is 3pt. This must precede the size computation below, which uses x.
  if (d > l) {
    addto(x, int64_t{d} - l);
    depth(r) = l;
  } else {
    depth(r) = d;
  }
  if (m == additional) h = capsum(int64_t{x} + h);
  height(r) = h;
  x = capsum(int64_t{h} - x);
  if (set_glue(r, x, false, r + list_offset)) vbox_report_tail(r);
  return r;
}

void appendtovlist(pointer b) {
  // A prev_depth at or below depth_ignored suppresses the glue, so the box is appended directly.
  if (prev_depth() > depth_ignored) {
    pointer spec = glue_par(baseline_distance_glue);
    // The gap left between the boxes: a 12pt baseline distance, previous depth 2pt and height 7pt
    // give 3pt.
    scaled d = width(spec) - prev_depth() - height(b);
    pointer p;
    if (d < dimen_par(min_baseline_clearance)) {
      p = newparamglue(interline_glue);
    } else {
      p = newskipparam(baseline_distance_glue);
      // tempptr refers to the specification newskipparam has just made, so its width must be set
      // before another such call.
      width(tempptr) = d;
    }
    link(tail()) = p;
    tail() = p;
  }
  link(tail()) = b;
  tail() = b;
  prev_depth() = depth(b);
}

void scanspec(int c, bool threecodes) {
  int32_t s = 0;
  // The caller's word sits at the save pointer without being covered by it, so scanning may
  // overwrite it; it is kept in s and put back afterwards.
  if (threecodes) s = saved(0);
  int specmode;
  if (scankeyword(s_kw_to)) {
    specmode = exactly;
    scannormaldimen();
  } else if (scankeyword(s_kw_spread)) {
    specmode = additional;
    scannormaldimen();
  } else {
    specmode = additional;
    // No keyword means natural size, expressed as zero added to it.
    curval = 0;
  }
  if (threecodes) {
    saved(0) = s;
    ++saveptr;
  }
  saved(0) = specmode;
  saved(1) = curval;
  saveptr += 2;
  // The group opens only after the words are stored and saveptr has passed them, so they lie below
  // its boundary: the caller's word if any, then mode, then size.
  newsavelevel(c);
  scanleftbrace();
}

}  // namespace xryl
