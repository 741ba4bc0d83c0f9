// The chief loop: the dispatch of every (mode, command) pair, the character loop that
// turns runs of characters into character, ligature and kern nodes, interword space, the
// dispatch errors and the end-of-job test. Relies on the nest, the tokenizer and
// expansion, the font tables, the node constructors and the command routines.
#include "control/maincontrol.h"
#include "files/ligkern.h"
#include "files/companions.h"
#include "files/fonts.h"
#include "control/extensions.h"
#include <cstdlib>
#include "control/mathcmds.h"
#include "control/nest.h"
#include "control/prefixed.h"
#include "control/showcmds.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/scanning.h"
#include "typeset/mathlayout.h"
#include "typeset/align.h"
#include "typeset/pack.h"
#include "typeset/pagebuilder.h"
#include "output/dvi.h"
#include "strings/display.h"
#include "typeset/pagebuilder.h"
#include "input/tokenizer.h"
#include "memory/arith.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/savestack.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

ligatureflags ligflags;
// The layout of the character the dispatch hands to the character loop: 0, or the layout
// (1 .. 3) of a layout character command's character.
static int pendinglayout = 0;
bool cancelboundary = false;

// ---- errors of the dispatch ----

void insertdollarsign() {
  // The offending token goes back before curtok is overwritten, or it would be lost. The new token
  // has the form command times 256 plus character code, here 256 * cmd_math_shift + 36.
  backinput();
  curtok = cmd_math_shift * 256 + '$';
  printerr(s_missing_math_shift);
  help(s_missing_math_shift_help1, s_missing_math_shift_help2);
  inserror();
}

// Only starts the message. The caller has to add the help text and call error, as
// reportillegalcase does.
void youcant() {
  printerr(s_youcant_1);
  printcmdchr(curcmd, curchr);
  print(s_youcant_2);
  printmode(mode());
}

void reportillegalcase() {
  youcant();
  help(s_illegal_help1, s_illegal_help2, s_illegal_help3, s_illegal_help4);
  error();
}

// Inner modes are stored as negative numbers, so a positive mode means an outer one. On false the
// error has already been reported, and the caller just gives the command up.
bool privileged() {
  if (mode() > 0) return true;
  reportillegalcase();
  return false;
}

// Clamps to 1..63: 0 gives 1, 70 gives 63. appendlanguage relies on this when it narrows the
// result to a quarterword.
int normmin(int h) { return h <= 0 ? 1 : h >= 63 ? 63 : h; }

// Hands b back unchanged so that it can serve directly as a condition; j and k are the command and
// modifier named in the message when b is false.
bool Xrylenabled(bool b, int j, int k) {
  if (!b) {
    printerr(s_youcant_1);
    printcmdchr(j, k);
    print(s_feature_off);
    help(s_feature_off_help);
    error();
  }
  return b;
}

// True only when the page and the current list are empty and deadcycles is 0. Otherwise the stop
// command is pushed back and material that forces a page out is added, so the main loop meets the
// command again and repeats the test until it succeeds.
bool itsallover() {
  if (!privileged()) return false;
  if (pagetail == page_list_head() && head() == tail() && deadcycles == 0) return true;
  backinput();  // the stop command comes back after the page builder has run
  tail_append(newnullbox());
  width(tail()) = dimen_par(line_width);
  tail_append(newglue(fill_glue_spec));
  // The octal constant is 2 to the 30th, so the penalty is -1073741824, far below the value that
  // forces a break. It must come after the box and the fill glue, which give the page content and
  // fill it out.
  tail_append(newpenalty(-010000000000));
  buildpage();
  return false;
}

// ---- interword space ----

pointer interwordspec(int f) {
  // Built on first use and then shared through fontglue, so callers must copy the specification
  // before changing it, as appspace does. While the cache entry is set, later changes to the
  // font's space parameters have no effect here.
  pointer g = fontglue[f];
  if (g == null) {
    g = newspec(zero_glue_spec);
    const int k = parambase[f];
    width(g) = fontinfo[k + space_code].sc;
    stretch(g) = fontinfo[k + space_stretch_code].sc;
    shrink(g) = fontinfo[k + space_shrink_code].sc;
    fontglue[f] = g;  // the cache holds the specification's first reference
  }
  return g;
}

// The normal space: the font's glue unless interword_glue is set.
static void appnormalspace() {
  pointer p;
  // The test compares pointers, not dimensions: only the shared zero_glue_spec itself counts as
  // unset.
  if (glue_par(interword_glue) == zero_glue_spec)
    p = newglue(interwordspec(cur_font()));
  else
    p = newparamglue(interword_glue);
  tail_append(p);
}

void appspace() {
  pointer q;
  if (space_factor() >= 2000 && glue_par(sentence_end_glue) != zero_glue_spec) {
    q = newparamglue(sentence_end_glue);
  } else {
    // Defensive: the assignments never let the space factor reach 0, but a division by
    // it must not depend on that.
    const int sf = space_factor() > 0 ? space_factor() : 1;
    const int f = cur_font();
    pointer base = glue_par(interword_glue);
    if (base == zero_glue_spec) base = interwordspec(f);
    const pointer spec = newspec(base);
    if (sf >= 2000) width(spec) += fontinfo[parambase[f] + extra_space_code].sc;
    stretch(spec) = xnoverd(stretch(spec), sf, 1000);
    shrink(spec) = xnoverd(shrink(spec), 1000, sf);
    q = newglue(spec);
    glue_ref_count(spec) = null;  // the glue node is the copy's only owner
  }
  tail_append(q);
}

// ---- the character loop ----

namespace {

// The space factor after character c.
inline void adjustspacefactor(int c) {
  const int mains = sf_code(c);
  if (mains == 1000) {
    space_factor() = 1000;
  } else if (mains < 1000) {
    if (mains > 0) space_factor() = mains;
  } else if (space_factor() < 1000) {
    space_factor() = 1000;
  } else {
    space_factor() = mains;
  }
}

inline bool ischarcmd(int c) {
  return c == cmd_letter || c == cmd_other_char || c == cmd_char_given;
}

}  // namespace

// Sets the run of characters that begins with curchr in the current font. Returns true
// when the token that ended the run is current and must be dispatched (reswitch), false
// when the loop stopped at a missing character and the next token is to be fetched.
// The labels follow the steps of the ligature/kern automaton; every jump keeps ligstack,
// curq and tail consistent.
static bool charloop() {
  // The loop's state in locals, which the compiler keeps in registers across the stores
  // into mem; the ligature flags are taken from ligflags and given back at every exit.
  // A run of another layout's characters is set in the current face's companion.
  const int runlayout = pendinglayout;
  pendinglayout = 0;
  const int mainf = runlayout == 0 ? cur_font() : companionfont(cur_font(), runlayout);
  font_word maini{};  // character information of curl
  font_word mainj{};  // the current ligature/kern instruction
  int maink = 0;      // where the boundary program starts in fontinfo; 0 when none
  pointer mainp = null;
  int bchar = fontbchar[mainf];  // right-boundary character, not_a_char once used up
  const int falsebchar = fontfalsebchar[mainf];  // counts as not_a_char on the right
  int curl = 0, curr = 0;     // left and right characters of the pair being looked up
  pointer curq = null;        // the ligature being made is linked after this node
  pointer ligstack = null;    // pending right-hand items: a character node or ligature items
  bool ligaturepresent = ligflags.present, lfthit = ligflags.lefthit, rthit = ligflags.righthit;
  bool insdisc = false;       // an empty discretionary follows the current character
  struct giveback {
    bool &present, &left, &right;
    ~giveback() { ligflags = {present, left, right}; }
  } flags{ligaturepresent, lfthit, rthit};

  // Finishes the left character curl: makes the pending ligature (applying the right-
  // boundary rule when rightrule is set) and the discretionary after a hyphen character.
  auto wrapup = [&](bool rightrule) {
    if (curl >= not_a_char) return;
    if (link(curq) != null && character(tail()) == hyphenchar[mainf]) insdisc = true;
    if (ligaturepresent) {
      mainp = newligature(static_cast<quarterword>(mainf), static_cast<quarterword>(curl),
                          link(curq));
      if (lfthit) {
        subtype(mainp) = 2;
        lfthit = false;
      }
      if (rightrule && rthit && ligstack == null) {
        ++subtype(mainp);
        rthit = false;
      }
      link(curq) = mainp;
      tail() = mainp;
      ligaturepresent = false;
    }
    if (insdisc) {
      insdisc = false;
      if (mode() > 0) tail_append(newdisc());
    }
  };

  adjustspacefactor(curchr);
  if (mode() > 0 && int_par(current_language) != par_language()) fixlanguage();
  ligstack = getavail();
  font(ligstack) = static_cast<quarterword>(mainf);
  curl = curchr;
  character(ligstack) = static_cast<quarterword>(curl);
  curq = tail();
  if (cancelboundary) {
    cancelboundary = false;
    maink = non_address;
  } else {
    maink = bcharlabel[mainf];
  }
  if (maink == non_address) goto move_check;
  curr = curl;
  curl = not_a_char;
  goto lig_fetch;

wrapup_and_move:
  wrapup(rthit);

move:
  if (ligstack == null) return true;
  curq = tail();
  curl = character(ligstack);

move_item:
  if (!is_char_node(ligstack)) goto move_lig;

move_check: {
  // The range is checked before the character information is looked up. On failure ligstack is not
  // yet linked into the list, so it can be freed by itself, and the run ends without the
  // character.
  const int e = effectivechar(false, mainf, curchr);
  if (e < fontbc[mainf] || e > fontec[mainf]) {
    charwarning(mainf, curchr);
    freeavail(ligstack);
    return false;
  }
  maini = effectivecharinfo(mainf, curl);
  if (!char_exists(maini)) {
    charwarning(mainf, curchr);
    freeavail(ligstack);
    return false;
  }
  tail_append(ligstack);
}

lookahead:
  if (getnextsimple()) {
    if (curcmd != cmd_spacer) goto run_char;
    curtok = 256 * curcmd + curchr;  // as xtoken leaves a space
    goto end_run;
  }
  getnext();
  if (ischarcmd(curcmd)) goto run_char;
  xtoken();
  if (ischarcmd(curcmd)) goto run_char;
  if (curcmd == cmd_char_num && curchr == runlayout) {
    if (runlayout == 0) {
      scancharnum();
      curchr = curval;
    } else {
      curchr = scanlayoutchar();
    }
    goto lookahead_char;
  }
  goto end_run;

run_char:
  // The run goes on through characters of its layout; ASCII is every layout's. A
  // character of another layout ends it and is dispatched next, so it becomes the
  // current token, as one that came through expansion already is.
  if (runlayout == 0 || curchr < 128) goto lookahead_char;
  packcurtok();

end_run:
  if (curcmd == cmd_no_boundary) bchar = not_a_char;
  curr = bchar;
  ligstack = null;
  goto lig_start;

lookahead_char:
  adjustspacefactor(curchr);
  ligstack = getavail();
  font(ligstack) = static_cast<quarterword>(mainf);
  curr = curchr;
  character(ligstack) = static_cast<quarterword>(curr);
  // The node keeps the real code; only the comparison value changes, so that a genuine character
  // with this code does not match instructions meant for the boundary.
  if (curr == falsebchar) curr = not_a_char;
  goto lig_start;

move_lig:
  // A ligature item: its replaced character node, if any, joins the components.
  mainp = lig_ptr(ligstack);
  if (mainp != null) tail_append(mainp);
  {
    const pointer t = ligstack;
    ligstack = link(t);
    freenode(t, small_node_size);
  }
  maini = glyph_info(mainf, curl);  // substitution-aware, with its diagnostic
  ligaturepresent = true;
  if (ligstack == null) {
    // A replaced character was the last one read, so another token is needed. Without one, the
    // item was made after the run had already ended, and only the boundary can follow.
    if (mainp != null) goto lookahead;
    curr = bchar;
  } else {
    curr = character(ligstack);
  }

lig_start:
  // The left character's program: its instruction for the pair, or none.
  if (char_tag(maini) != lig_tag) goto wrapup_and_move;
  {
    if (!ligkernofchar(mainf, rem_byte(maini), curr, mainj)) goto wrapup_and_move;
  }
  goto lig_found;

lig_fetch:
  // The program from maink (the left boundary's): its instruction for the pair, or none.
  {
    const int k = ligkernfind(mainf, maink, curr);
    if (k < 0) goto wrapup_and_move;
    maink = k;
    mainj = fontinfo[k];
  }

lig_found:
  {
    if (metricfile::lk_is_kern(lkword_of(mainj))) {
      wrapup(rthit);
      tail_append(newkern(charkern(mainf, mainj)));
      goto move;
    }
    // A ligature instruction.
    if (curl == not_a_char)
      lfthit = true;
    else if (ligstack == null)
      rthit = true;
    if (interrupt != 0) pauseforinstructions();  // a way out of a looping program
    switch (op_byte(mainj)) {
      case metricfile::lig_keep_right:
      case metricfile::lig_keep_right_pass:  // the new character replaces the left one
        curl = rem_byte(mainj);
        maini = effectivecharinfo(mainf, curl);
        ligaturepresent = true;
        break;
      case metricfile::lig_keep_left:
      case metricfile::lig_keep_left_pass:  // the new character replaces the right one
        curr = rem_byte(mainj);
        if (ligstack == null) {
          ligstack = newligitem(static_cast<quarterword>(curr));
          bchar = not_a_char;
        } else if (is_char_node(ligstack)) {
          mainp = ligstack;
          ligstack = newligitem(static_cast<quarterword>(curr));
          lig_ptr(ligstack) = mainp;
        } else {
          character(ligstack) = static_cast<quarterword>(curr);
        }
        break;
      case metricfile::lig_keep_both: {  // the new character goes between the two
        curr = rem_byte(mainj);
        mainp = ligstack;
        ligstack = newligitem(static_cast<quarterword>(curr));
        link(ligstack) = mainp;
        break;
      }
      case metricfile::lig_keep_both_pass:
      case metricfile::lig_keep_both_pass_two:  // between the two, the left one finished at once
        wrapup(false);
        curq = tail();
        curl = rem_byte(mainj);
        maini = effectivecharinfo(mainf, curl);
        ligaturepresent = true;
        break;
      default:  // the new character replaces both (and a byte outside the kinds)
        curl = rem_byte(mainj);
        ligaturepresent = true;
        if (ligstack == null) goto wrapup_and_move;
        goto move_item;
    }
    if (metricfile::lig_moves_on(op_byte(mainj))) goto wrapup_and_move;
    if (curl < not_a_char) goto lig_start;
    maink = bcharlabel[mainf];
    goto lig_fetch;
  }
}

// ---- the dispatch ----

namespace {

// After fetch the current token is used up; after reswitch it is current but not yet acted on;
// after characters curchr is the first character of a run.
enum class next_step { fetch, reswitch, characters, stop };

constexpr int v_class = 0, h_class = 1, m_class = 2;

// Starts a paragraph in front of the current token.
inline void backtopar() {
  // The token goes back first, so anything newgraf puts on the input is read before it, and it is
  // then dispatched again in the new mode.
  backinput();
  newgraf(true);
}

void rule(int m) {
  tail_append(scanrulespec());
  if (m == v_class)
    prev_depth() = depth_ignored;
  else if (m == h_class)
    space_factor() = 1000;
}

void movebox() {
  // The modifier is saved because scandimen reads further tokens. The signed dimension is itself
  // the box code: values below box_flag mean a shift.
  const int t = curchr;
  scandimen(false, false, false);
  scanbox(t == 0 ? curval : -curval);
}

// Acts on the current token in the current mode, as the dispatch table says.
next_step dispatch() {
  const int idx = std::abs(static_cast<int>(mode())) + curcmd;
  if (idx < 1 || idx > 3 * (max_command + 1)) return next_step::fetch;
  const int m = (idx - 1) / (max_command + 1);  // v_class, h_class or m_class
  const bool V = m == v_class, H = m == h_class, M = m == m_class;
  switch (idx - 1 - m * (max_command + 1)) {
    case cmd_relax:
      break;
    case cmd_left_brace:
      if (M) {
        tail_append(newnoad());
        backinput();
        scanmath(nucleus(tail()));
      } else {
        newsavelevel(simple_group);
      }
      break;
    case cmd_right_brace:
      handlerightbrace();
      break;
    case cmd_math_shift:
      if (V) backtopar();
      else if (H) initmath();
      else if (curgroup == math_shift_group) aftermath();
      else offsave();
      break;
    case cmd_tab_mark:
    case cmd_car_ret:
      alignerror();
      break;
    case cmd_mac_param:
    case cmd_last_item:
      reportillegalcase();
      break;
    case cmd_sup_mark:
    case cmd_sub_mark:
      if (M) subsup(); else insertdollarsign();
      break;
    case cmd_ignore:
      if (M) insertdollarsign(); else doendv();
      break;
    case cmd_spacer:
      if (H) {
        if (space_factor() == 1000) appnormalspace(); else appspace();
      }
      break;
    case cmd_letter:
    case cmd_other_char:
    case cmd_char_given:
      if (V) backtopar();
      else if (H) return next_step::characters;
      else setmathchar(math_code(curchr));
      break;
    case cmd_par_end:
      if (V) {
        normalparagraph();
        if (mode() > 0) buildpage();
      } else if (H) {
        if (alignstate < 0) offsave();
        endgraf();
        if (mode() == vertical_mode) buildpage();
      } else {
        insertdollarsign();
      }
      break;
    case cmd_stop:
      if (V) {
        if (itsallover()) return next_step::stop;
      } else if (H) {
        headforvmode();
      } else {
        insertdollarsign();
      }
      break;
    case cmd_delim_num:
      if (M) {
        scantwentysevenbitint();
        setmathchar(curval / 010000);
      } else {
        insertdollarsign();
      }
      break;
    case cmd_char_num:
      if (V) {
        backtopar();
      } else if (curchr != 0) {  // a character of another layout
        if (M) {
          layoutcharinmath();
          break;
        }
        const int l = curchr;
        curchr = scanlayoutchar();
        // The face is found before the run begins, so that loading it (and any error
        // that brings) happens outside the character loop.
        if (companionfont(cur_font(), l) == null_font) {
          charwarning(null_font, curchr, l);
          break;
        }
        pendinglayout = l;
        return next_step::characters;
      } else {
        scancharnum();
        curchr = curval;
        if (H) return next_step::characters;
        setmathchar(math_code(curchr));
      }
      break;
    case cmd_math_char_num:
      if (M) {
        scanfifteenbitint();
        setmathchar(curval);
      } else {
        insertdollarsign();
      }
      break;
    case cmd_mark:
      makemark();
      break;
    case cmd_show:
      showwhatever();
      break;
    case cmd_make_box:
      beginbox(0);
      break;
    case cmd_hmove:
      if (V) movebox(); else reportillegalcase();
      break;
    case cmd_vmove:
      if (V) reportillegalcase(); else movebox();
      break;
    case cmd_un_hbox:
      if (V) backtopar(); else unpackage();
      break;
    case cmd_un_vbox:
      if (V) unpackage(); else if (H) headforvmode(); else insertdollarsign();
      break;
    case cmd_remove_item:
      deletelast();
      break;
    case cmd_hskip:
      if (V) backtopar(); else appendglue();
      break;
    case cmd_vskip:
      if (V) appendglue(); else if (H) headforvmode(); else insertdollarsign();
      break;
    case cmd_mskip:
      if (M) appendglue(); else insertdollarsign();
      break;
    case cmd_kern:
      appendkern();
      break;
    case cmd_mkern:
      if (M) appendkern(); else insertdollarsign();
      break;
    case cmd_leader_ship:
      scanbox(leader_flag - a_leaders_code + curchr);
      break;
    case cmd_halign:
      if (V) {
        initalign();
      } else if (H) {
        headforvmode();
      } else if (privileged()) {
        if (curgroup == math_shift_group) initalign(); else offsave();
      }
      break;
    case cmd_valign:
      if (V) {
        backtopar();
      } else if (H) {
        if (curchr > 0) {
          if (Xrylenabled(int_par(bidi_state) > 0, curcmd, curchr))
            tail_append(newmath(0, static_cast<quarterword>(curchr)));
        } else {
          initalign();
        }
      } else {
        insertdollarsign();
      }
      break;
    case cmd_no_align:
      noalignerror();
      break;
    case cmd_vrule:
      if (V) backtopar(); else rule(m);
      break;
    case cmd_hrule:
      if (V) rule(m); else if (H) headforvmode(); else insertdollarsign();
      break;
    case cmd_insert:
      begininsertoradjust();
      break;
    case cmd_vadjust:
      if (V) reportillegalcase(); else begininsertoradjust();
      break;
    case cmd_ignore_spaces:
      do getxtoken(); while (curcmd == cmd_spacer);
      return next_step::reswitch;
    case cmd_after_assignment:
      gettoken();
      aftertoken = curtok;
      break;
    case cmd_after_group:
      gettoken();
      saveforafter(curtok);
      break;
    case cmd_break_penalty:
      appendpenalty();
      break;
    case cmd_start_par:
      if (V) newgraf(curchr > 0); else indentinhmode();
      break;
    case cmd_ital_corr:
      if (V) reportillegalcase();
      else if (H) appenditaliccorrection();
      else tail_append(newkern(0));
      break;
    case cmd_accent:
      if (V) backtopar(); else if (H) makeaccent(); else mathac();
      break;
    case cmd_math_accent:
      if (M) mathac(); else insertdollarsign();
      break;
    case cmd_discretionary:
      if (V) backtopar(); else appenddiscretionary();
      break;
    case cmd_eq_no:
      if (!M) {
        reportillegalcase();
      } else if (privileged()) {
        if (curgroup == math_shift_group) starteqno(); else offsave();
      }
      break;
    case cmd_left_right:
      if (M) mathleftright(); else insertdollarsign();
      break;
    case cmd_math_comp:
      if (M) {
        tail_append(newnoad());
        type(tail()) = static_cast<quarterword>(curchr);
        scanmath(nucleus(tail()));
      } else {
        insertdollarsign();
      }
      break;
    case cmd_limit_switch:
      if (M) mathlimitswitch(); else insertdollarsign();
      break;
    case cmd_above:
      if (M) mathfraction(); else insertdollarsign();
      break;
    case cmd_math_style:
      if (M) tail_append(newstyle(curchr)); else insertdollarsign();
      break;
    case cmd_math_choice:
      if (M) appendchoices(); else insertdollarsign();
      break;
    case cmd_non_script:
      if (M) {
        tail_append(newglue(zero_glue_spec));
        subtype(tail()) = cond_math_glue;
      } else {
        insertdollarsign();
      }
      break;
    case cmd_vcenter:
      if (M) {
        scanspec(vcenter_group, false);
        normalparagraph();
        pushnest();
        mode() = -vertical_mode;
        prev_depth() = depth_ignored;
        if (equiv(every_vbox_loc) != null) begintokenlist(equiv(every_vbox_loc), tl_every_vbox);
      } else {
        insertdollarsign();
      }
      break;
    case cmd_case_shift:
      shiftcase();
      break;
    case cmd_message:
      issuemessage();
      break;
    case cmd_extension:
      doextension();
      break;
    case cmd_in_stream:
      openorclosein();
      break;
    case cmd_begin_group:
      newsavelevel(semi_simple_group);
      break;
    case cmd_end_group:
      if (curgroup == semi_simple_group) unsave(); else offsave();
      break;
    case cmd_omit:
      omiterror();
      break;
    case cmd_ex_space:
      if (V) backtopar(); else appnormalspace();
      break;
    case cmd_no_boundary:
      if (V) {
        backtopar();
      } else if (H) {
        getxtoken();
        if (ischarcmd(curcmd) || curcmd == cmd_char_num) cancelboundary = true;
        return next_step::reswitch;
      }
      break;
    case cmd_radical:
      if (M) mathradical(); else insertdollarsign();
      break;
    case cmd_end_cs_name:
      cserror();
      break;
    case cmd_math_given:
      if (M) setmathchar(curchr); else insertdollarsign();
      break;
    default:  // cmd_toks_register .. cmd_set_interaction
      prefixedcommand();
      break;
  }
  return next_step::fetch;
}

}  // namespace

int maincontrol() {
  if (equiv(every_job_loc) != null) begintokenlist(equiv(every_job_loc), tl_every_job);
  for (;;) {
    // A letter or a space of running text needs no expansion: getxtoken's result directly.
    if (getnextsimple())
      curtok = 256 * curcmd + curchr;
    else
      getxtoken();
  reswitch:
    if (interrupt != 0 && OKtointerrupt) {
      backinput();
      if (interrupt != 0) pauseforinstructions();
      continue;
    }
    if (int_par(trace_command_execution) > 0) showcurcmdchr();
    switch (dispatch()) {
      case next_step::fetch:
        break;
      case next_step::reswitch:
        goto reswitch;
      case next_step::characters:
        if (charloop()) goto reswitch;
        break;
      case next_step::stop:
        return curchr;
    }
  }
}

}  // namespace xryl
