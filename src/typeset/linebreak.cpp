// Line breaking: the passes over a paragraph, the active list with its delta nodes,
// trybreak, the tracing of feasible breaks, and postlinebreak, which packs the lines.
// Relies on nodes and allocators (memory/), the parameters (memory/eqtb.h), badness
// (memory/arith.h), printing, errors and displays (strings/), character widths
// (files/fonts.h), packaging (typeset/pack.h), the nest and hyphenation.
#include "typeset/linebreak.h"

#include <cstdlib>

#include "files/fonts.h"
#include "frame/run.h"
#include "memory/arith.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/display.h"
#include "strings/print.h"
#include "typeset/pack.h"
#include "typeset/hyphenate.h"
#include "control/nest.h"
#include "typeset/trie.h"

namespace xryl {

pointer justbox = null;
pointer curp = null;
pointer passive = null;
pointer printednode = null;
halfword passnumber = 0;
scaled activewidth[7];
scaled background[7];
scaled breakwidth[7];
int32_t minimaldemerits[4];
int32_t minimumdemerits;
pointer bestplace[4];
halfword bestplline[4];
scaled bestplshort[4], bestplglue[4];
int32_t threshold;
bool secondpass, finalpass;
scaled discwidth;
halfword easyline, lastspecialline;
scaled firstwidth, firstindent, secondwidth, secondindent;
pointer bestbet;
int32_t fewestdemerits;
halfword bestline;
int32_t actuallooseness, linediff;
pointer lastlinefill;
bool dolastlinefit;
int activenodesize = active_node_size_normal;
scaled fillwidth[3];
bool noshrinkerroryet;
int initcurlang, initlhyf, initrhyf;

namespace {

scaled curactivewidth[7];  // totals from the active node being looked at to curp
bool autobreaking;         // breaks are allowed here (off inside a formula)

// Glue parameter numbers as stored in a glue node's subtype (parameter + 1).
constexpr quarterword line_end_glue_subtype = line_end_glue + 1;

// The largest prev_graf the breaker numbers from: line numbers stay far below the
// sentinel's max_halfword whatever a document stored there.
constexpr int32_t max_first_line = max_halfword / 2;

// Width sums wrap in two's complement instead of overflowing: the differences kept in
// delta nodes stay exact, and absurd widths cannot make the arithmetic undefined.
inline scaled wadd(scaled a, scaled b) {
  return static_cast<scaled>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline scaled wsub(scaled a, scaled b) {
  return static_cast<scaled>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t clamp32(int64_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : v > hi ? hi : static_cast<int32_t>(v);
}

// A character's width through the substitution layer.
inline scaled charnodewidth(pointer p) {
  const int f = font(p);
  return charwidth(f, glyph_info(f, character(p)));
}

// Width of a node allowed in a discretionary's texts; anything else is an internal error.
scaled discnodewidth(pointer s) {
  if (is_char_node(s)) return charnodewidth(s);
  switch (type(s)) {
    case ligature_node: return charnodewidth(lig_char(s));
    case hlist_node:
    case vlist_node:
    case rule_node:
    case kern_node: return width(s);
    default: confusion(s_lb_confusion_disc);
  }
}

// x*n/d rounded to the nearest integer (halves away from zero) for d != 0; sets
// aritherror and gives 0 when d is 0 or the result exceeds maxanswer in magnitude.
int32_t fract(int32_t x, int32_t n, int32_t d, int32_t maxanswer) {
  if (d == 0) {
    aritherror = true;
    return 0;
  }
  bool negative = false;
  int64_t xx = x, nn = n, dd = d;
  if (xx < 0) { xx = -xx; negative = !negative; }
  if (nn < 0) { nn = -nn; negative = !negative; }
  if (dd < 0) { dd = -dd; negative = !negative; }
  // Both factors are at most 2^31, so the product fits in 63 bits.
  const int64_t p = xx * nn;
  int64_t f = p / dd;
  if (2 * (p % dd) >= dd) ++f;
  if (f > maxanswer) {
    aritherror = true;
    return 0;
  }
  return negative ? -static_cast<int32_t>(f) : static_cast<int32_t>(f);
}

// Width and indentation of line l of the paragraph (preparation's line lengths).
void linemeasure(halfword l, scaled& w, scaled& indent) {
  const pointer shape = equiv(par_shape_loc);
  if (l > lastspecialline) {
    w = secondwidth;
    indent = secondindent;
  } else if (shape == null) {
    w = firstwidth;
    indent = firstindent;
  } else {
    w = intval(shape + 2 * l);
    indent = intval(shape + 2 * l - 1);
  }
}

inline bool tracing() { return int_par(trace_line_breaking) > 0; }

// The directions open at the current line's end while postlinebreak cuts the lines: a
// chain of one-word nodes holding end subtypes, kept apart from the packager's stack
// (hpack wants that one empty) and left in the enclosing list's ext_aux.
pointer lrstack = null;

// The end subtype that closes the direction a math node opens (or that it closes).
inline halfword end_lr_type(pointer p) { return 4 * (subtype(p) / 4) + 3; }
// A math node met while a line is cut: an end marker closes the innermost matching
// direction, a begin marker opens one.
void adjustlrstack(pointer q) {
  if (subtype(q) % 2 == 1) {
    if (lrstack != null && info(lrstack) == end_lr_type(q)) {
      const pointer t = lrstack;
      lrstack = link(t);
      freeavail(t);
    }
  } else {
    const pointer t = getavail();
    info(t) = end_lr_type(q);
    link(t) = lrstack;
    lrstack = t;
  }
}

// Prints the list from printednode to curp (when not yet shown) and the feasible break
// from r, with badness b, penalty pi and demerits d.
void printfeasiblebreak(pointer r, int32_t b, int32_t pi, int64_t d, bool artificial) {
  if (printednode != curp) {
    printnl(s_empty);
    if (curp == null) {
      shortdisplay(link(printednode));
    } else {
      const pointer savelink = link(curp);
      link(curp) = null;
      shortdisplay(link(printednode));
      link(curp) = savelink;
    }
    printednode = curp;
  }
  printnl('@');
  if (curp == null) {
    printesc(s_prim_endpar);
  } else if (type(curp) != glue_node) {
    switch (type(curp)) {
      case penalty_node: printesc(s_prim_penalty); break;
      case disc_node: printesc(s_prim_discretionary); break;
      case kern_node: printesc(s_prim_kern); break;
      default: printesc(s_lb_math); break;
    }
  }
  print(s_lb_from);
  if (break_node(r) == null) printchar('0'); else printint(serial(break_node(r)));
  print(s_lb_badness);
  if (b > inf_bad) printchar('*'); else printint(b);
  print(s_lb_penalty);
  printint(pi);
  print(s_lb_demerits);
  if (artificial) printchar('*'); else printint(clamp32(d, -infinite_demerits, infinite_demerits));
}

// Prints the active node q just made for the passive node on top of the stack.
void printnewactive(pointer q, quarterword breaktype) {
  printnl('@');
  printchar('@');
  printint(serial(passive));
  print(s_lb_line);
  printint(line_number(q) - 1);
  printchar('.');
  printint(fitness(q));
  if (breaktype == hyphenated) printchar('-');
  print(s_lb_total);
  printint(total_demerits(q));
  if (dolastlinefit) {
    print(s_lb_short);
    printscaled(active_short(q));
    print(curp == null ? s_lb_fill_glue : s_lb_glue);
    printscaled(active_glue(q));
  }
  print(s_lb_arrow);
  if (prev_break(passive) == null) printchar('0'); else printint(serial(prev_break(passive)));
}

// breakwidth := what the totals become after a break at curp: the discretionary's texts
// are exchanged, and the glue, penalties, math nodes and explicit kerns that the break
// discards are taken off.
void computebreakwidth(quarterword breaktype) {
  for (int k = 1; k <= 6; ++k) breakwidth[k] = background[k];
  pointer s = curp;
  if (breaktype > unhyphenated && curp != null) {
    int t = replace_count(curp);
    pointer v = curp;
    s = post_break(curp);
    while (t > 0 && link(v) != null) {
      --t;
      v = link(v);
      breakwidth[1] = wsub(breakwidth[1], discnodewidth(v));
    }
    for (; s != null; s = link(s)) breakwidth[1] = wadd(breakwidth[1], discnodewidth(s));
    breakwidth[1] = wadd(breakwidth[1], discwidth);
    if (post_break(curp) == null) s = link(v);
  }
  for (; s != null; s = link(s)) {
    if (is_char_node(s)) return;
    switch (type(s)) {
      case glue_node: {
        const pointer v = glue_ptr(s);
        breakwidth[1] = wsub(breakwidth[1], width(v));
        breakwidth[2 + stretch_order(v)] = wsub(breakwidth[2 + stretch_order(v)], stretch(v));
        breakwidth[6] = wsub(breakwidth[6], shrink(v));
        break;
      }
      case penalty_node: break;
      case math_node: breakwidth[1] = wsub(breakwidth[1], width(s)); break;
      case kern_node:
        if (subtype(s) != explicit_kern) return;
        breakwidth[1] = wsub(breakwidth[1], width(s));
        break;
      default: return;
    }
  }
}

// A new delta node after prevr holding to[k] - from[k]; it becomes prevr.
void insertdelta(pointer& prevr, pointer& prevprevr, pointer r, const scaled* to, const scaled* from) {
  const pointer q = getnode(delta_node_size);
  link(q) = r;
  type(q) = delta_node;
  subtype(q) = 0;
  for (int k = 1; k <= 6; ++k) delta_value(q, k) = wsub(to[k], from[k]);
  link(prevr) = q;
  prevprevr = prevr;
  prevr = q;
}

// Makes active nodes, before r, for the best ways found to break at curp.
void createactivenodes(pointer& prevr, pointer& prevprevr, pointer r, bool& nobreakyet,
                       quarterword breaktype) {
  if (nobreakyet) {
    nobreakyet = false;
    computebreakwidth(breaktype);
  }
  if (type(prevr) == delta_node) {
    for (int k = 1; k <= 6; ++k)
      delta_value(prevr, k) = wadd(wsub(delta_value(prevr, k), curactivewidth[k]), breakwidth[k]);
  } else if (prevr == active_sentinel()) {
    for (int k = 1; k <= 6; ++k) activewidth[k] = breakwidth[k];
  } else {
    insertdelta(prevr, prevprevr, r, breakwidth, curactivewidth);
  }
  const int64_t widened = static_cast<int64_t>(minimumdemerits) +
                          std::llabs(static_cast<int64_t>(int_par(incompatible_fitness_demerits)));
  minimumdemerits = widened >= infinite_demerits ? infinite_demerits - 1 : static_cast<int32_t>(widened);
  for (int fitclass = very_loose_fit; fitclass <= tight_fit; ++fitclass) {
    if (minimaldemerits[fitclass] <= minimumdemerits) {
      pointer q = getnode(passive_node_size);
      link(q) = passive;
      passive = q;
      cur_break(q) = curp;
      serial(q) = ++passnumber;
      prev_break(q) = bestplace[fitclass];
      q = getnode(activenodesize);
      break_node(q) = passive;
      line_number(q) = bestplline[fitclass] + 1;
      fitness(q) = static_cast<quarterword>(fitclass);
      type(q) = breaktype;
      total_demerits(q) = minimaldemerits[fitclass];
      if (dolastlinefit) {
        active_short(q) = bestplshort[fitclass];
        active_glue(q) = bestplglue[fitclass];
      }
      link(q) = r;
      link(prevr) = q;
      prevr = q;
      if (tracing()) printnewactive(q, breaktype);
    }
    minimaldemerits[fitclass] = infinite_demerits;
  }
  minimumdemerits = infinite_demerits;
  if (r != active_sentinel()) insertdelta(prevr, prevprevr, r, curactivewidth, breakwidth);
}

// The last line's glue set like the line before it (extended mode). Gives true with b,
// fitclass and g decided, false when the computation does not apply.
bool lastlinefit(pointer r, int64_t shortfall, int32_t& b, int& fitclass, scaled& g) {
  if (active_short(r) == 0 || active_glue(r) <= 0) return false;
  if (curactivewidth[3] != fillwidth[0] || curactivewidth[4] != fillwidth[1] ||
      curactivewidth[5] != fillwidth[2])
    return false;  // some other glue has infinite stretch
  g = active_short(r) > 0 ? curactivewidth[2] : curactivewidth[6];
  if (g <= 0) return false;
  aritherror = false;
  g = fract(g, active_short(r), active_glue(r), max_dimen);
  if (int_par(final_line_fit) < 1000) g = fract(g, int_par(final_line_fit), 1000, max_dimen);
  if (aritherror) g = active_short(r) > 0 ? max_dimen : -max_dimen;
  if (g > 0) {
    if (g > shortfall) g = static_cast<scaled>(shortfall);
    if (g > 7230584 && curactivewidth[2] < 1663497) {
      b = inf_bad;
      fitclass = very_loose_fit;
      return true;
    }
    b = badness(g, curactivewidth[2]);
    fitclass = b > 99 ? very_loose_fit : b > 12 ? loose_fit : decent_fit;
    return true;
  }
  if (g < 0) {
    if (-g > curactivewidth[6]) g = -curactivewidth[6];
    b = badness(-g, curactivewidth[6]);
    fitclass = b > 12 ? tight_fit : decent_fit;
    return true;
  }
  return false;
}

// Frees the active list (with its deltas) and the passive nodes of a pass.
void freebreaknodes() {
  pointer q = link(active_sentinel());
  while (q != active_sentinel()) {
    const pointer next = link(q);
    freenode(q, type(q) == delta_node ? delta_node_size : activenodesize);
    q = next;
  }
  link(active_sentinel()) = active_sentinel();
  q = passive;
  while (q != null) {
    const pointer next = link(q);
    freenode(q, passive_node_size);
    q = next;
  }
  passive = null;
}

// The kern break: explicit kerns and math nodes are legal breaks before glue.
void kernbreak() {
  const pointer n = link(curp);
  if (n != null && !is_char_node(n) && autobreaking && type(n) == glue_node)
    trybreak(0, unhyphenated);
  activewidth[1] = wadd(activewidth[1], width(curp));
}

// Sweeps the paragraph, trying every legal break; leaves curp null when the whole list
// was seen (the active list never emptied).
void sweep() {
  curp = link(scratch_list_head());
  autobreaking = true;
  pointer prevp = curp;  // glue at the very start is not a legal break
  while (curp != null && link(active_sentinel()) != active_sentinel()) {
    if (is_char_node(curp)) {
      prevp = curp;
      // A run of characters, summed in a local; without substitution through the tables of
      // the run's font looked up once.
      scaled w = activewidth[1];
      pointer p = curp;
      if (!subrylenabledp) {
        do {
          const int f = font(p);
          const font_word* const glyphs = fontinfo + charbase[f];
          const font_word* const widths = fontinfo + widthbase[f];
          do {
            w = wadd(w, widths[glyphs[character(p)].qqqq.b0].sc);
            p = link(p);
          } while (p != null && is_char_node(p) && font(p) == f);
        } while (p != null && is_char_node(p));
      } else {
        do {
          w = wadd(w, charnodewidth(p));
          p = link(p);
        } while (p != null && is_char_node(p));
      }
      activewidth[1] = w;
      curp = p;
      if (curp == null) break;
    }
    switch (type(curp)) {
      case hlist_node:
      case vlist_node:
      case rule_node: activewidth[1] = wadd(activewidth[1], width(curp)); break;
      case whatsit_node:
        if (subtype(curp) == language_node) {
          curlang = what_lang(curp);
          lhyf = what_lhm(curp);
          rhyf = what_rhm(curp);
        }
        break;
      case glue_node: {
        if (autobreaking) {
          if (is_char_node(prevp) || type(prevp) < math_node ||
              (type(prevp) == kern_node && subtype(prevp) != explicit_kern))
            trybreak(0, unhyphenated);
        }
        pointer q = glue_ptr(curp);
        if (shrink_order(q) != normal && shrink(q) != 0) {
          glue_ptr(curp) = finiteshrink(q);
          q = glue_ptr(curp);
        }
        activewidth[1] = wadd(activewidth[1], width(q));
        activewidth[2 + stretch_order(q)] = wadd(activewidth[2 + stretch_order(q)], stretch(q));
        activewidth[6] = wadd(activewidth[6], shrink(q));
        if (secondpass && autobreaking) hyphenatefollowingword();
        break;
      }
      case kern_node:
        if (subtype(curp) == explicit_kern) kernbreak();
        else activewidth[1] = wadd(activewidth[1], width(curp));
        break;
      case ligature_node: activewidth[1] = wadd(activewidth[1], charnodewidth(lig_char(curp))); break;
      case disc_node: {
        pointer s = pre_break(curp);
        discwidth = 0;
        if (s == null) {
          trybreak(int_par(explicit_hyphen_break_penalty), hyphenated);
        } else {
          for (; s != null; s = link(s)) discwidth = wadd(discwidth, discnodewidth(s));
          activewidth[1] = wadd(activewidth[1], discwidth);
          trybreak(int_par(hyphen_break_penalty), hyphenated);
          activewidth[1] = wsub(activewidth[1], discwidth);
        }
        int r = replace_count(curp);
        s = link(curp);
        for (; r > 0 && s != null; --r, s = link(s)) activewidth[1] = wadd(activewidth[1], discnodewidth(s));
        prevp = curp;
        curp = s;
        continue;
      }
      case math_node:
        if (subtype(curp) < 4) autobreaking = subtype(curp) % 2 == 1;
        kernbreak();
        break;
      case penalty_node: trybreak(penalty(curp), unhyphenated); break;
      case mark_node:
      case ins_node:
      case adjust_node: break;
      default: confusion(s_lb_confusion_paragraph);
    }
    prevp = curp;
    curp = link(curp);
  }
}

// At the paragraph's end: the final break, then bestbet and bestline, with looseness.
// Gives true when this pass's result is the one to use.
bool finishpass() {
  trybreak(eject_penalty, hyphenated);
  if (link(active_sentinel()) == active_sentinel()) return false;
  pointer r = link(active_sentinel());
  bestbet = r;  // the first node of the active list is never a delta
  fewestdemerits = total_demerits(r);
  for (; r != active_sentinel(); r = link(r)) {
    if (type(r) != delta_node && total_demerits(r) < fewestdemerits) {
      fewestdemerits = total_demerits(r);
      bestbet = r;
    }
  }
  bestline = line_number(bestbet);
  const int32_t looseness = int_par(paragraph_looseness);
  if (looseness == 0) return true;
  actuallooseness = 0;
  for (r = link(active_sentinel()); r != active_sentinel(); r = link(r)) {
    if (type(r) == delta_node) continue;
    linediff = line_number(r) - bestline;
    if ((linediff < actuallooseness && looseness <= linediff) ||
        (linediff > actuallooseness && looseness >= linediff)) {
      bestbet = r;
      actuallooseness = linediff;
      fewestdemerits = total_demerits(r);
    } else if (linediff == actuallooseness && total_demerits(r) < fewestdemerits) {
      bestbet = r;
      fewestdemerits = total_demerits(r);
    }
  }
  bestline = line_number(bestbet);
  return actuallooseness == looseness || finalpass;
}

}  // namespace

pointer finiteshrink(pointer p) {
  if (noshrinkerroryet) {
    noshrinkerroryet = false;
    if (tracing()) enddiagnostic(true);
    printerr(s_lb_infinite_shrink);
    help(s_lb_infinite_shrink_help1, s_lb_infinite_shrink_help2, s_lb_infinite_shrink_help3,
         s_lb_infinite_shrink_help4, s_lb_infinite_shrink_help5);
    error();
    if (tracing()) begindiagnostic();
  }
  const pointer q = newspec(p);
  shrink_order(q) = normal;
  deleteglueref(p);
  return q;
}

void trybreak(int32_t pi, quarterword breaktype) {
  if (pi >= inf_penalty) return;
  if (pi <= -inf_penalty) pi = eject_penalty;
  bool nobreakyet = true;
  pointer prevr = active_sentinel();
  pointer prevprevr = null;
  halfword oldl = 0;
  scaled linewidth = 0;
  for (int k = 1; k <= 6; ++k) curactivewidth[k] = activewidth[k];
  for (;;) {
    pointer r = link(prevr);
    if (type(r) == delta_node) {
      for (int k = 1; k <= 6; ++k) curactivewidth[k] = wadd(curactivewidth[k], delta_value(r, k));
      prevprevr = prevr;
      prevr = r;
      continue;
    }
    const halfword l = line_number(r);
    if (l > oldl) {  // a new class of lines begins
      if (minimumdemerits < infinite_demerits && (oldl != easyline || r == active_sentinel()))
        createactivenodes(prevr, prevprevr, r, nobreakyet, breaktype);
      if (r == active_sentinel()) break;
      if (l > easyline) {
        linewidth = secondwidth;
        oldl = max_halfword - 1;
      } else {
        oldl = l;
        scaled indent;
        linemeasure(l, linewidth, indent);
      }
    }

    // The line from r to curp: its badness and fitness class.
    bool artificial = false;
    int64_t shortfall = static_cast<int64_t>(linewidth) - curactivewidth[1];
    int32_t b = 0;
    int fitclass = decent_fit;
    scaled g = 0;
    bool decided = false;  // by the last-line computation
    if (shortfall > 0) {
      if (curactivewidth[3] != 0 || curactivewidth[4] != 0 || curactivewidth[5] != 0) {
        if (dolastlinefit) {
          if (curp == null) decided = lastlinefit(r, shortfall, b, fitclass, g);
          if (!decided) shortfall = 0;
        }
        if (!decided) {
          b = 0;
          fitclass = decent_fit;
        }
      } else if (shortfall > 7230584 && curactivewidth[2] < 1663497) {
        b = inf_bad;
        fitclass = very_loose_fit;
      } else {
        b = badness(clamp32(shortfall, 0, max_integer), curactivewidth[2]);
        fitclass = b > 99 ? very_loose_fit : b > 12 ? loose_fit : decent_fit;
      }
    } else {
      if (-shortfall > curactivewidth[6]) b = inf_bad + 1;
      else b = badness(static_cast<scaled>(-shortfall), curactivewidth[6]);
      fitclass = b > 12 ? tight_fit : decent_fit;
    }
    if (dolastlinefit && !decided) {
      if (curp == null) shortfall = 0;
      g = shortfall > 0 ? curactivewidth[2] : shortfall < 0 ? curactivewidth[6] : 0;
    }

    bool staysactive;
    if (b > inf_bad || pi == eject_penalty) {
      if (finalpass && minimumdemerits == infinite_demerits && link(r) == active_sentinel() &&
          prevr == active_sentinel()) {
        artificial = true;  // so that a paragraph always gets some break
      } else if (b > threshold) {
        goto deactivate;
      }
      staysactive = false;
    } else {
      prevr = r;
      if (b > threshold) continue;
      staysactive = true;
    }

    {
      // Demerits in 64 bits: parameters near 2^31 cannot overflow them.
      int64_t d = 0;
      if (!artificial) {
        d = static_cast<int64_t>(int_par(per_line_penalty)) + b;
        d = std::llabs(d) >= 10000 ? 100000000 : d * d;
        if (pi != 0) {
          if (pi > 0) d += static_cast<int64_t>(pi) * pi;
          else if (pi > eject_penalty) d -= static_cast<int64_t>(pi) * pi;
        }
        if (breaktype == hyphenated && type(r) == hyphenated)
          d += curp != null ? int_par(consecutive_hyphen_demerits) : int_par(last_line_hyphen_demerits);
        if (std::abs(fitclass - static_cast<int>(fitness(r))) > 1)
          d += int_par(incompatible_fitness_demerits);
      }
      if (tracing()) printfeasiblebreak(r, b, pi, d, artificial);
      // A total above infinite_demerits is never recorded; one far below is held at
      // minus infinite_demerits so that later sums stay in range.
      d += total_demerits(r);
      if (d < -infinite_demerits) d = -infinite_demerits;
      if (d <= minimaldemerits[fitclass]) {
        minimaldemerits[fitclass] = static_cast<int32_t>(d);
        bestplace[fitclass] = break_node(r);
        bestplline[fitclass] = l;
        if (dolastlinefit) {
          bestplshort[fitclass] = clamp32(shortfall, -max_integer, max_integer);
          bestplglue[fitclass] = g;
        }
        if (d < minimumdemerits) minimumdemerits = static_cast<int32_t>(d);
      }
    }
    if (staysactive) continue;

  deactivate:
    link(prevr) = link(r);
    freenode(r, activenodesize);
    if (prevr == active_sentinel()) {
      r = link(active_sentinel());
      if (type(r) == delta_node) {
        for (int k = 1; k <= 6; ++k) activewidth[k] = wadd(activewidth[k], delta_value(r, k));
        for (int k = 1; k <= 6; ++k) curactivewidth[k] = activewidth[k];
        link(active_sentinel()) = link(r);
        freenode(r, delta_node_size);
      }
    } else if (type(prevr) == delta_node) {
      r = link(prevr);
      if (r == active_sentinel()) {
        for (int k = 1; k <= 6; ++k) curactivewidth[k] = wsub(curactivewidth[k], delta_value(prevr, k));
        link(prevprevr) = active_sentinel();
        freenode(prevr, delta_node_size);
        prevr = prevprevr;
      } else if (type(r) == delta_node) {
        for (int k = 1; k <= 6; ++k) {
          curactivewidth[k] = wadd(curactivewidth[k], delta_value(r, k));
          delta_value(prevr, k) = wadd(delta_value(prevr, k), delta_value(r, k));
        }
        link(prevr) = link(r);
        freenode(r, delta_node_size);
      }
    }
  }
  // A discretionary just traced: its replacement nodes count as shown.
  if (curp == printednode && curp != null && type(curp) == disc_node) {
    for (int t = replace_count(curp); t > 0 && link(printednode) != null; --t)
      printednode = link(printednode);
  }
}

void linebreak(bool d) {
  // The paragraph's end: a penalty that forbids a break, then the last-line fill glue.
  packbeginline = curlist.mode_line;
  link(scratch_list_head()) = link(curlist.head);
  if (is_char_node(tail()) || type(tail()) != glue_node) {
    link(tail()) = newpenalty(inf_penalty);
    tail() = link(tail());
  } else {
    const pointer t = tail();
    deleteglueref(glue_ptr(t));
    flushnodelist(leader_ptr(t));
    type(t) = penalty_node;
    subtype(t) = 0;
    penalty(t) = inf_penalty;
  }
  link(tail()) = newparamglue(last_line_fill_glue);
  lastlinefill = link(tail());
  initcurlang = curlist.prev_graf % 65536;
  initlhyf = curlist.prev_graf / 020000000;
  initrhyf = (curlist.prev_graf / 0200000) % 0100;
  popnest();
  if (curlist.prev_graf > max_first_line) curlist.prev_graf = max_first_line;
  if (curlist.prev_graf < 0) curlist.prev_graf = 0;

  // The line glue, made finite, gives every line's background.
  noshrinkerroryet = true;
  for (int n : {line_start_glue, line_end_glue}) {
    const pointer q = glue_par(n);
    if (shrink_order(q) != normal && shrink(q) != 0) glue_par(n) = finiteshrink(q);
  }
  {
    const pointer q = glue_par(line_start_glue), r = glue_par(line_end_glue);
    background[1] = wadd(width(q), width(r));
    for (int k = 2; k <= 5; ++k) background[k] = 0;
    background[2 + stretch_order(q)] = wadd(background[2 + stretch_order(q)], stretch(q));
    background[2 + stretch_order(r)] = wadd(background[2 + stretch_order(r)], stretch(r));
    background[6] = wadd(shrink(q), shrink(r));
  }

  // Last-line fitting needs infinite stretch from the fill glue alone.
  dolastlinefit = false;
  activenodesize = active_node_size_normal;
  if (int_par(final_line_fit) > 0) {
    const pointer q = glue_ptr(lastlinefill);
    if (stretch(q) > 0 && stretch_order(q) > normal && background[3] == 0 && background[4] == 0 &&
        background[5] == 0) {
      dolastlinefit = true;
      activenodesize = active_node_size_extended;
      fillwidth[0] = fillwidth[1] = fillwidth[2] = 0;
      fillwidth[stretch_order(q) - 1] = stretch(q);
    }
  }
  minimumdemerits = infinite_demerits;
  for (int k = 0; k < 4; ++k) minimaldemerits[k] = infinite_demerits;

  // Line lengths from the paragraph shape or the hanging indentation.
  const pointer shape = equiv(par_shape_loc);
  if (shape == null) {
    const scaled hi = dimen_par(hanging_indentation);
    const scaled hsize = dimen_par(line_width);
    if (hi == 0) {
      lastspecialline = 0;
      secondwidth = hsize;
      secondindent = 0;
    } else {
      const int32_t after = int_par(hanging_after_lines);
      lastspecialline = clamp32(std::llabs(static_cast<int64_t>(after)), 0, max_halfword);
      const scaled narrow = wsub(hsize, hi < 0 ? -hi : hi);
      if (after < 0) {
        firstwidth = narrow;
        firstindent = hi >= 0 ? hi : 0;
        secondwidth = hsize;
        secondindent = 0;
      } else {
        firstwidth = hsize;
        firstindent = 0;
        secondwidth = narrow;
        secondindent = hi >= 0 ? hi : 0;
      }
    }
  } else {
    lastspecialline = info(shape) - 1;
    secondwidth = intval(shape + 2 * (lastspecialline + 1));
    secondindent = intval(shape + 2 * lastspecialline + 1);
  }
  easyline = int_par(paragraph_looseness) == 0 ? lastspecialline : max_halfword;

  // The passes.
  threshold = int_par(first_pass_tolerance);
  if (threshold >= 0) {
    if (tracing()) {
      begindiagnostic();
      printnl(s_lb_first_pass);
    }
    secondpass = false;
    finalpass = false;
  } else {
    threshold = int_par(second_pass_tolerance);
    secondpass = true;
    finalpass = dimen_par(final_pass_stretch) <= 0;
    if (tracing()) begindiagnostic();
  }
  link(active_sentinel()) = active_sentinel();
  passive = null;
  for (;;) {
    if (threshold > inf_bad) threshold = inf_bad;
    if (secondpass) {
      if (iniversion && trienotready) inittrie();
      curlang = initcurlang;
      lhyf = initlhyf;
      rhyf = initrhyf;
      sethyphindex();
    }
    const pointer q = getnode(activenodesize);
    type(q) = unhyphenated;
    fitness(q) = decent_fit;
    link(q) = active_sentinel();
    break_node(q) = null;
    line_number(q) = curlist.prev_graf + 1;
    total_demerits(q) = 0;
    if (dolastlinefit) {
      active_short(q) = 0;
      active_glue(q) = 0;
    }
    link(active_sentinel()) = q;
    for (int k = 1; k <= 6; ++k) activewidth[k] = background[k];
    passive = null;
    printednode = scratch_list_head();
    passnumber = 0;
    fontinshortdisplay = 0;

    sweep();
    if (curp == null && finishpass()) break;

    freebreaknodes();
    if (!secondpass) {
      if (tracing()) printnl(s_lb_second_pass);
      threshold = int_par(second_pass_tolerance);
      secondpass = true;
      finalpass = dimen_par(final_pass_stretch) <= 0;
    } else if (!finalpass) {
      if (tracing()) printnl(s_lb_emergency_pass);
      background[2] = wadd(background[2], dimen_par(final_pass_stretch));
      finalpass = true;
    } else {
      confusion(s_lb_confusion_lines);  // defensive: the final pass always finds breaks
    }
  }
  if (tracing()) {
    enddiagnostic(true);
    normalizeselector();
  }
  if (dolastlinefit) {
    if (active_short(bestbet) == 0) {
      dolastlinefit = false;
    } else {
      const pointer q = newspec(glue_ptr(lastlinefill));
      deleteglueref(glue_ptr(lastlinefill));
      width(q) = clamp32(static_cast<int64_t>(width(q)) + active_short(bestbet) - active_glue(bestbet),
                         -max_dimen, max_dimen);
      stretch(q) = 0;
      glue_ptr(lastlinefill) = q;
    }
  }

  postlinebreak(d);
  freebreaknodes();
  packbeginline = 0;
}

void postlinebreak(bool d) {
  lrstack = curlist.ext_aux;  // what the earlier part of the paragraph left open
  const bool bidi = int_par(bidi_state) > 0;

  // Reverse the path so that each passive node points at the next break.
  {
    pointer q = break_node(bestbet);
    curp = null;
    do {
      const pointer r = q;
      q = prev_break(q);
      next_break(r) = curp;
      curp = r;
    } while (q != null);
  }

  halfword curline = curlist.prev_graf + 1;
  do {
    // Directions still open from the line before are opened again at this line's start.
    if (bidi) {
      pointer q = link(scratch_list_head());
      if (lrstack != null) {
        pointer r = q;
        for (pointer t = lrstack; t != null; t = link(t)) {
          const pointer s = newmath(0, static_cast<quarterword>(info(t) - 1));
          link(s) = r;
          r = s;
        }
        link(scratch_list_head()) = r;
      }
      for (; q != cur_break(curp); q = link(q))
        if (!is_char_node(q) && type(q) == math_node) adjustlrstack(q);
    }

    // The end of the line: the break node becomes, or is followed by, the line-end glue.
    pointer q = cur_break(curp);
    bool discbreak = false, postdiscbreak = false;
    bool rightglue = false;
    if (q != null) {
      if (type(q) == glue_node) {
        deleteglueref(glue_ptr(q));
        glue_ptr(q) = glue_par(line_end_glue);
        subtype(q) = line_end_glue_subtype;
        add_glue_ref(glue_par(line_end_glue));
        rightglue = true;
      } else if (type(q) == disc_node) {
        int t = replace_count(q);
        pointer r;
        if (t == 0 || link(q) == null) {
          r = link(q);
        } else {
          r = q;
          while (t > 1 && link(link(r)) != null) {  // link(r) is never null here
            r = link(r);
            --t;
          }
          const pointer s = link(r);
          r = link(s);
          link(s) = null;
          flushnodelist(link(q));
          replace_count(q) = 0;
        }
        if (post_break(q) != null) {  // the post-break text starts the next line
          pointer s = post_break(q);
          while (link(s) != null) s = link(s);
          link(s) = r;
          r = post_break(q);
          post_break(q) = null;
          postdiscbreak = true;
        }
        if (pre_break(q) != null) {  // the pre-break text ends this one
          pointer s = pre_break(q);
          link(q) = s;
          while (link(s) != null) s = link(s);
          pre_break(q) = null;
          q = s;
        }
        link(q) = r;
        discbreak = true;
      } else if (type(q) == kern_node) {
        width(q) = 0;
      } else if (type(q) == math_node) {
        width(q) = 0;
        if (bidi) adjustlrstack(q);
      }
    } else {
      q = scratch_list_head();
      while (link(q) != null) q = link(q);
    }
    if (!rightglue) {
      const pointer r = newparamglue(line_end_glue);
      link(r) = link(q);
      link(q) = r;
      q = r;
    }
    // Open directions are closed before the right glue.
    if (bidi && lrstack != null) {
      pointer s = scratch_list_head();
      for (pointer r = link(s); r != q; r = link(s)) s = r;
      for (pointer t = lrstack; t != null; t = link(t)) {
        const pointer m = newmath(0, static_cast<quarterword>(info(t)));
        link(s) = m;
        s = m;
      }
      link(s) = q;
    }

    // Detach the line, put the line-start glue in front, and pack it.
    {
      pointer r = link(q);
      link(q) = null;
      q = link(scratch_list_head());
      link(scratch_list_head()) = r;
      if (glue_par(line_start_glue) != zero_glue_spec) {
        r = newparamglue(line_start_glue);
        link(r) = q;
        q = r;
      }
    }
    scaled curwidth, curindent;
    linemeasure(curline, curwidth, curindent);
    adjusttail = adjustment_head();
    justbox = hpack(q, curwidth, exactly);
    shift_amount(justbox) = curindent;
    appendtovlist(justbox);
    if (adjusttail != adjustment_head()) {
      link(tail()) = link(adjustment_head());
      tail() = adjusttail;
    }
    adjusttail = null;

    // The penalty between this line and the next.
    if (curline + 1 != bestline) {
      const int32_t pg = curlist.prev_graf;
      int64_t pen;
      pointer a = equiv(inter_line_penalties_loc);
      auto entry = [](pointer arr, int64_t k) {
        const int32_t n = penalty(arr);
        if (k > n) k = n;
        if (k < 1) k = 1;
        return static_cast<int64_t>(intval(arr + static_cast<int32_t>(k) + 1));
      };
      if (a != null) pen = entry(a, curline);
      else pen = int_par(between_lines_penalty);
      a = equiv(club_penalties_loc);
      if (a != null) pen += entry(a, static_cast<int64_t>(curline) - pg);
      else if (curline == pg + 1) pen += int_par(club_line_penalty);
      a = equiv(d ? display_widow_penalties_loc : widow_penalties_loc);
      if (a != null) pen += entry(a, static_cast<int64_t>(bestline) - curline - 1);
      else if (curline + 2 == bestline)
        pen += d ? int_par(display_widow_line_penalty) : int_par(widow_line_penalty);
      if (discbreak) pen += int_par(hyphenated_page_break_penalty);
      if (pen != 0) {
        const pointer r = newpenalty(clamp32(pen, -max_integer, max_integer));
        link(tail()) = r;
        tail() = r;
      }
    }

    // On to the next line, whose leading discardable nodes are pruned.
    ++curline;
    curp = next_break(curp);
    if (curp != null && !postdiscbreak) {
      pointer r = scratch_list_head();
      for (;;) {
        q = link(r);
        if (q == cur_break(curp) || q == null) break;
        if (is_char_node(q) || type(q) < math_node) break;
        if (type(q) == kern_node && subtype(q) != explicit_kern) break;
        r = q;
        if (type(q) == math_node && bidi) adjustlrstack(q);
      }
      if (r != scratch_list_head()) {
        link(r) = null;
        flushnodelist(link(scratch_list_head()));
        link(scratch_list_head()) = q;
      }
    }
  } while (curp != null);
  if (curline != bestline || link(scratch_list_head()) != null) confusion(s_lb_confusion_lines);
  curlist.prev_graf = bestline - 1;
  curlist.ext_aux = lrstack;
  lrstack = null;
}

}  // namespace xryl
