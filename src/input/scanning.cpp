// The scanners of numbers, dimensions, glue, fonts, internal quantities and expressions.
// Relies on expansion for tokens, the tables for internal values, the allocators and glue
// specifications, the scaled arithmetic, and the error routines for every repair.
#include "input/scanning.h"
#include <cstdlib>
#include "input/expand.h"  // the token constants and the expanding getters
#include "frame/utf8input.h"
#include "files/fonts.h"
#include "input/inputstack.h"
#include "input/conditional.h"
#include "input/tokenizer.h"
#include "memory/arith.h"
#include "memory/nodes.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "output/dvi.h"
#include "output/pdf.h"
#include "typeset/pack.h"
#include "control/nest.h"
#include "typeset/pagebuilder.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

// The scanners return their results through these globals, so a nested scan overwrites them. Code
// that still needs a value copies it to a local before scanning on, as scandimen does with
// savecurval.
int32_t curval = 0;
// Says what curval holds. The levels are ordered: integer, dimension, glue, mu glue, with
// identifiers and token lists above these, and the coercion in scaninternalvalue steps down
// through them one at a time.
int curvallevel = lvl_int;
// Left by scanint: 10, 8 or 16 after a digit constant, 0 after a character code or an internal
// quantity. scandimen allows a decimal fraction only when it finds 10 here.
int radix = 0;
// The order of infinity of the last scanned dimension, 0 for a finite one. scandimen resets it at
// its start, so scanglue copies it before scanning the next component.
int curorder = 0;
// The magnification the job has settled on, 0 until preparemag first runs.
int32_t magset = 0;

namespace {

// Token values met while scanning: 256 * category + character.
constexpr halfword left_brace_token = 256;
// Category 11 times 256, so a letter A is the token 2816 + 65 = 2881. The same character with
// another category is a different token and does not match.
constexpr halfword letter_token = 2816;
constexpr halfword octal_token = other_token + '\'';
constexpr halfword hex_token = other_token + '"';
constexpr halfword alpha_token = other_token + '`';
constexpr halfword point_token = other_token + '.';
constexpr halfword continental_point_token = other_token + ',';
constexpr halfword zero_token = other_token + '0';
// Hexadecimal digits above 9 are accepted with either category, letter or other, hence two tokens
// for A.
constexpr halfword other_A_token = other_token + 'A';
constexpr halfword A_token = letter_token + 'A';
constexpr halfword equals_token = other_token + '=';
constexpr int32_t infinity = max_integer;

// Relies on the numbering of the commands: those that stand for a readable value must lie between
// these two bounds. A command placed inside the range also needs a case in scaninternalvalue, or
// it ends in the error of its default branch.
inline bool is_internal(int c) { return c >= cmd_char_given && c <= cmd_register; }

// Appends token t after p and returns the new last node.
inline pointer store_token(pointer p, halfword t) {
  // Returning the new tail lets callers append in constant time, without walking the list.
  const pointer q = getavail();
  link(p) = q;
  info(q) = t;
  return q;
}

// The next expanded token that is not a space.
void get_nonblank() {
  do getxtoken();
  while (curcmd == cmd_spacer);
}

// The next expanded token that is neither a space nor a relax command.
void get_nonblank_nonrelax() {
  do getxtoken();
  while (curcmd == cmd_spacer || curcmd == cmd_relax);
}

// Absorbs one space token, if that is what comes next.
void scan_optional_space() {
  // The token is fetched with expansion, so a macro that follows is expanded in the search for the
  // space; whatever nonspace token results goes back to the input.
  getxtoken();
  if (curcmd != cmd_spacer) backinput();
}

// Reads plus and minus signs and leaves the first other token; true for an odd count of
// minus signs.
bool scan_signs() {
  // A minus flips the result and is then rewritten as a plus, so that the loop needs just one test
  // to go on. For "- + - 5" the flag flips twice, giving false, and curtok is left at the 5.
  bool negative = false;
  do {
    get_nonblank();
    if (curtok == other_token + '-') {
      negative = !negative;
      curtok = other_token + '+';
    }
  } while (curtok == other_token + '+');
  return negative;
}

// The integer -v without overflow: the most negative value stays as it is (it wraps).
inline int32_t negated(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

// The range check shared by the fixed-range scanners: each passes its own message and help.
void check_range(int32_t hi, str_number message, str_number help1, str_number help2) {
  // An offending value is shown in the message and then replaced by 0, so callers can use curval
  // as an index or code without testing it again.
  if (curval < 0 || curval > hi) {
    printerr(message);
    help(help1, help2);
    interror(curval);
    curval = 0;
  }
}

// The current font's parameter n (5 the x-height, 6 the quad).
scaled font_param_of_current(int n) { return font_param(cur_font(), n); }

// The width, height, depth or italic correction (which 0 .. 3) of code c in font f, through
// the substitution lookup.
scaled charmetric(int f, int c, int which) {
  // The glyph information is fetched once; height and depth share one packed field of it, which is
  // why those two cases go through height_depth.
  const font_word ci = glyph_info(f, c);
  switch (which) {
    case 0: return charwidth(f, ci);
    case 1: return charheight(f, height_depth(ci));
    case 2: return chardepth(f, height_depth(ci));
    default: return charitalic(f, ci);
  }
}

}  // namespace

// Requires a left brace, skipping spaces and relax commands before it. When it is missing, the
// token found is put back and the scan goes on as if a brace had been read, so callers may count
// on one being open.
void scanleftbrace() {
  get_nonblank_nonrelax();
  if (curcmd != cmd_left_brace) {
    printerr(s_missing_left_brace);
    help(s_missing_left_brace_help1, s_missing_left_brace_help2, s_missing_left_brace_help3,
         s_missing_left_brace_help4);
    // Must come before curtok is changed, because it is curtok that goes back to the input.
    backerror();
    curtok = left_brace_token + '{';
    curcmd = cmd_left_brace;
    curchr = '{';
    // The tokenizer counts the braces it reads, but this one was made up here, so the balance has
    // to be raised by hand.
    ++alignstate;
  }
}

// Absorbs one equals sign of category other, with the spaces before it; another token is put back,
// though the skipped spaces are gone.
void scanoptionalequals() {
  get_nonblank();
  if (curtok != equals_token) backinput();
}

// Tries to match the pool string s against expanded tokens. Matched tokens are kept on the backup
// list so that a failure can return them to the input; they come back in their expanded form.
// Spaces before the first letter are skipped and are not restored on failure.
bool scankeyword(str_number s) {
  pointer p = backup_list_head();
  link(p) = null;
  pool_pointer k = strstart[s];
  while (k < strstart[s + 1]) {
    getxtoken();
    const int c = strpool[k];
    // Keywords are stored in lower case and c - 32 is the capital, so for p (112) a P (80) matches
    // too. The category is not checked, but control sequences and active characters are excluded
    // by curcs.
    if (curcs == 0 && (curchr == c || curchr == c - 32)) {
      p = store_token(p, curtok);
      ++k;
    } else if (curcmd != cmd_spacer || p != backup_list_head()) {
      // The mismatching token goes back first and the matched ones on top of it, so they are
      // reread in the order they came. If "plus" is sought and "pt" is found, t is pushed and then
      // the list holding p.
      backinput();
      if (p != backup_list_head()) backlist(link(backup_list_head()));
      return false;
    }
  }
  // On success the collected tokens are no longer needed; they are freed and the head is cleared
  // so that it does not point at released nodes.
  flushlist(link(backup_list_head()));
  link(backup_list_head()) = null;
  return true;
}

// Scans a number from 0 to 255 into curval; anything else is reported and becomes 0.
void scaneightbitint() {
  scanint();
  check_range(255, s_bad_insert_class, s_bad_insert_class_help1, s_bad_insert_class_help2);
}

void scancharnum() {
  scanint();
  check_range(255, s_bad_character_code, s_bad_character_code_help1,
              s_bad_character_code_help2);
}

// Accepts a character directly or as a number. The first token is read without expansion: an x
// returns 120, while 65 starts with a digit and so is scanned as the number 65. An active
// character stands for its own code.
int scanlayoutchar() {
  gettoken();
  if (curcs == 0 && (curcmd == cmd_letter || curcmd == cmd_other_char)) {
    // A digit or a radix sign begins a number.
    const bool number = curchr == '\'' || curchr == '"' || curchr == '`' || (curchr >= '0' && curchr <= '9');
    if (!number) return curchr;
  } else if (curcs >= active_base && curcs < active_base + 256) {
    return curcs - active_base;
  } else if (curcmd == cmd_char_given) {
    return curchr;
  }
  // Not a plain character, or the start of a number: the token is put back so that the number
  // scanner sees it from the beginning, with expansion.
  backinput();
  scancharnum();
  return curval;
}

// The argument is scanned before the complaint so that it is consumed and does not get typeset as
// part of the formula.
void layoutcharinmath() {
  scanlayoutchar();
  printerr(s_layout_char_in_math);
  help(s_layout_char_in_math_help1, s_layout_char_in_math_help2);
  error();
}

void scanfourbitint() {
  scanint();
  check_range(15, s_bad_number, s_bad_number_help1, s_bad_number_help2);
}

void scanfifteenbitint() {
  scanint();
  check_range(32767, s_bad_math_character, s_bad_math_character_help1,
              s_bad_math_character_help2);
}

// The bound is 2^27 - 1, so 27 bits are accepted.
void scantwentysevenbitint() {
  scanint();
  check_range(134217727, s_bad_delimiter_code, s_bad_delimiter_code_help1,
              s_bad_delimiter_code_help2);
}

// The limit is applied by checkregisternum, which hands back the number to use; unlike the
// scanners above, this one fixes no bound itself.
void scanregisternum() {
  scanint();
  curval = checkregisternum(curval);
}

// Leaves a font number in curval. The current font, a font selector and a family member are
// accepted; for anything else the token is put back and font 0 is used.
void scanfontident() {
  get_nonblank();
  int f;
  if (curcmd == cmd_def_font) {
    f = cur_font();
  } else if (curcmd == cmd_set_font) {
    f = curchr;
  } else if (curcmd == cmd_def_family) {
    // Saved because scanning the family number replaces curchr. The modifier is the base location
    // of a size's table, and the number 0 .. 15 is added to it.
    const int m = curchr;
    scanfourbitint();
    f = equiv(m + curval);
  } else {
    printerr(s_missing_font_ident);
    help(s_missing_font_ident_help1, s_missing_font_ident_help2);
    backerror();
    f = 0;
  }
  curval = f;
}

// Fixes the magnification for the job. A later change is undone: with 1200 settled and 2000 now in
// the parameter, the parameter is set back to 1200. The range test comes second, and the accepted
// value is recorded last, so magset ends up in 1 .. 32768.
void preparemag() {
  if (magset > 0 && int_par(magnification) != magset) {
    printerr(s_incompatible_mag);
    printint(int_par(magnification));
    printnl(s_keeping_mag);
    help(s_incompatible_mag_help1, s_incompatible_mag_help2);
    interror(magset);
    geqworddefine(int_base + magnification, magset);
  }
  if (int_par(magnification) <= 0 || int_par(magnification) > 32768) {
    printerr(s_illegal_mag);
    help(s_illegal_mag_help);
    interror(int_par(magnification));
    geqworddefine(int_base + magnification, 1000);
  }
  magset = int_par(magnification);
}

// Only reports the mixture of units; the callers carry on with the value they have.
void muerror() {
  printerr(s_incompatible_glue_units);
  help(s_incompatible_glue_units_help);
  error();
}

namespace {

// The items of the current list (last penalty, kern, glue, node type) for modifier m.
void scan_list_item(int m) {
  // The answer when the list ends in something else. For glue it has to be a valid specification,
  // since the result will be used as a pointer.
  curval = (m == last_skip_code) ? zero_glue_spec : 0;
  pointer tx = tail();
  if (m == last_node_type_code) {
    curvallevel = lvl_int;
    // An empty list reports -1, which keeps it apart from 0, the answer for a character node.
    if (tx == head() || mode() == 0) curval = -1;
  } else {
    // The modifiers double as levels here: penalty gives an integer, kern a dimension and skip a
    // glue, so their numbering must agree with the level constants.
    curvallevel = m;
  }
  if (tx != head() && !is_char_node(tx) && mode() != 0) {
    // An end-of-mirrored-run marker at the tail is looked through: the node before it
    // stands for the tail (found by walking from the head; the list is left as it is).
    if (type(tx) == math_node && subtype(tx) == 3) {
      // The links run forward only, so the predecessor has to be found from the head. If the
      // marker is the first node, q stays at the head and the test below returns the default.
      pointer r = head();
      pointer q = r;
      while (r != tx) {
        q = r;
        r = link(r);
      }
      tx = q;
    }
    if (tx == head() || is_char_node(tx)) return;
    switch (m) {
      case last_penalty_code:
        if (type(tx) == penalty_node) curval = penalty(tx);
        break;
      case last_kern_code:
        if (type(tx) == kern_node) curval = width(tx);
        break;
      case last_skip_code:
        if (type(tx) == glue_node) {
          curval = glue_ptr(tx);
          if (subtype(tx) == mu_glue) curvallevel = lvl_mu;
        }
        break;
      default:  // the node type
        if (type(tx) == math_node && subtype(tx) == 3) break;
        // Node types are shifted up by one because 0 is taken by characters; types past unset_node
        // share the single value unset_node + 2.
        curval = type(tx) <= unset_node ? type(tx) + 1 : unset_node + 2;
        break;
    }
  } else if (mode() == vertical_mode && tx == head()) {
    // At the outer vertical level an empty list can mean that the material has moved on to the
    // page, so the last item is taken from the values remembered for it. Here max_halfword in
    // lastglue means that there was no glue.
    switch (m) {
      case last_penalty_code: curval = lastpenalty; break;
      case last_kern_code: curval = lastkern; break;
      case last_skip_code:
        if (lastglue != max_halfword) curval = lastglue;
        break;
      default: curval = lastnodetype; break;
    }
  }
}

// The number of open conditionals.
int32_t if_level() {
  int32_t n = 0;
  for (pointer q = condptr; q != null; q = link(q)) ++n;
  return n;
}

// A box register's box, null when it is void.
pointer box_register(int32_t n) {
  // The first 256 registers live in the table of equivalents, the others in the sparse arrays.
  // Passing false asks for a lookup without creating an element, so reading an unused register
  // costs no memory.
  if (n < 256) return equiv(box_base + n);
  findsaelement(kind_box, n, false);
  return curptr == null ? null : value_ptr(curptr);
}

// The last-item command with modifier m; sets owned when the value is the caller's own.
void scan_last_item(int m, bool& owned) {
  if (m <= last_node_type_code) {
    scan_list_item(m);
    return;
  }
  curvallevel = lvl_int;
  switch (m) {
    case input_line_no_code: curval = line; break;
    case file_line_errors_code: curval = filelineerrors ? 1 : 0; break;
    case badness_code: curval = lastbadness; break;
    case version_code: curval = version_number; break;
    case current_group_level_code: curval = curlevel - 1; break;
    case current_group_type_code: curval = curgroup; break;
    case current_if_level_code: curval = if_level(); break;
    case current_if_type_code:
      // Types are reported from 1, leaving 0 for no open conditional; a negated conditional takes
      // the last branch, where the sign is turned around.
      if (condptr == null) curval = 0;
      else if (curif < negated_if_offset) curval = curif + 1;
      else curval = -(curif - 31);
      break;
    case current_if_branch_code:
      // The limit tells which branch is being read: while an else or or may still come it is the
      // true one (1), once only fi may follow it is the false one (-1), and otherwise the
      // condition is still being evaluated (0).
      if (iflimit == or_code || iflimit == else_code) curval = 1;
      else if (iflimit == fi_code) curval = -1;
      else curval = 0;
      break;
    case glue_stretch_order_code:
    case glue_shrink_order_code: {
      scannormalglue();
      // The scanned glue arrives with a reference that belongs to this code. It is kept in q
      // because curval is overwritten, and released after the order has been read.
      const pointer q = curval;
      curval = m == glue_stretch_order_code ? stretch_order(q) : shrink_order(q);
      deleteglueref(q);
      curvallevel = lvl_int;  // the glue scan left its own level behind
      break;
    }
    case font_char_wd_code:
    case font_char_ht_code:
    case font_char_dp_code:
    case font_char_ic_code: {
      scanfontident();
      // Copied before the character code is scanned into curval. The code is then checked against
      // the font's range, since the metric lookup would index outside the font's data otherwise; a
      // code out of range measures 0.
      const int f = curval;
      scancharnum();
      if (fontbc[f] <= curval && fontec[f] >= curval)
        curval = charmetric(f, curval, m - font_char_wd_code);
      else
        curval = 0;
      curvallevel = lvl_dimen;
      break;
    }
    case par_shape_length_code:
    case par_shape_indent_code:
    case par_shape_dimen_code: {
      int q = m - par_shape_length_code;  // 0 a length, 1 an indent
      scanint();
      const pointer s = equiv(par_shape_loc);
      // Line numbers start at 1; zero, a negative number or an unset shape gives 0.
      if (s == null || curval <= 0) {
        curval = 0;
      } else {
        if (q == 2) {
          q = curval % 2;
          curval = (curval + q) / 2;
        }
        // Lines past the end of the shape use its last line.
        if (curval > info(s)) curval = info(s);
        curval = intval(s + 2 * curval - q);
      }
      curvallevel = lvl_dimen;
      break;
    }
    case glue_stretch_code:
    case glue_shrink_code: {
      scannormalglue();
      const pointer q = curval;
      curval = m == glue_stretch_code ? stretch(q) : shrink(q);
      deleteglueref(q);
      curvallevel = lvl_dimen;
      break;
    }
    case mu_to_glue_code:
      // The conversion changes the level and nothing else: the components keep their numbers. The
      // scan already gave this code a reference, hence owned.
      scanmuglue();
      curvallevel = lvl_glue;
      owned = true;
      break;
    case glue_to_mu_code:
      scannormalglue();
      curvallevel = lvl_mu;
      owned = true;
      break;
    default:  // the four expressions
      // scanexpr takes the type of the expression from curvallevel on entry, so this must be set
      // just before the call. The expression codes must follow the order of the levels.
      curvallevel = m - int_expr_code;
      scanexpr();
      owned = true;
      break;
  }
}

// The value of a register command with modifier m (a level 0 .. 3 or a sparse element).
void scan_register(int32_t m) {
  // A large modifier is the location of a sparse element, whose key gives the kind after division
  // by 16. Integers and dimensions are stored in the element itself, glue as a pointer to its
  // specification.
  if (m < 0 || m > 19) {
    curvallevel = sparse_key(m) / 16;
    curval = curvallevel < lvl_glue ? int_value(m) : value_ptr(m);
    return;
  }
  // The number is scanned first because that scan changes curvallevel; the level is set from m
  // afterwards.
  scanregisternum();
  curvallevel = m;
  if (curval > 255) {
    // A register that was never set has no element and reads as 0 or as zero glue.
    findsaelement(curvallevel, curval, false);
    if (curptr == null)
      curval = curvallevel < lvl_glue ? 0 : zero_glue_spec;
    else
      curval = curvallevel < lvl_glue ? int_value(curptr) : value_ptr(curptr);
    return;
  }
  switch (curvallevel) {
    case lvl_int: curval = count(curval); break;
    case lvl_dimen: curval = dimen(curval); break;
    case lvl_glue: curval = equiv(skip_base + curval); break;
    default: curval = equiv(mu_skip_base + curval); break;
  }
}

// The lines already broken of the paragraph being built: prev_graf of the innermost list
// of the nest that is vertical (the current one included).
int enclosingprevgraf() {
  // The current level is kept outside the array, so it is stored first; otherwise the loop would
  // look at a stale mode in its top entry.
  nest[nestptr] = curlist;
  int p = nestptr;
  while (p > 0 && std::abs(static_cast<int>(nest[p].mode)) != vertical_mode) --p;
  return nest[p].prev_graf;
}

}  // namespace

// The value of an internal quantity, before coercion to the level asked for.
// A register number or code scanned here may itself be an internal quantity, so this is
// where the scanners re-enter themselves; scansomethinginternal bounds that nesting.
static void scaninternalvalue(int level, bool negative) {
  // Saved at once, because the cases below scan further tokens and those replace curchr.
  const int32_t m = curchr;
  bool owned = false;  // the value already belongs to the caller (expressions, conversions)
  switch (curcmd) {
    case cmd_def_code:
      scancharnum();
      // The modifier is the start of a code table and the character just scanned is the index into
      // it.
      curval = eqtb[m + curval].hh.rh;
      curvallevel = lvl_int;
      break;
    case cmd_toks_register:
    case cmd_assign_toks:
    case cmd_def_family:
    case cmd_set_font:
    case cmd_def_font:
      // Token lists and fonts have no numeric value, so they are accepted only from callers that
      // ask for lvl_tok. Others get an error and a zero dimension, which the coercion below can
      // still lower to an integer.
      if (level != lvl_tok) {
        printerr(s_missing_number);
        help(s_missing_number_help1, s_missing_number_help2, s_missing_number_help3);
        backerror();
        curval = 0;
        curvallevel = lvl_dimen;
      } else if (curcmd <= cmd_assign_toks) {
        if (curcmd == cmd_assign_toks) {
          curval = equiv(m);
        } else if (m == 0) {
          scanregisternum();
          if (curval < 256) {
            curval = equiv(toks_base + curval);
          } else {
            findsaelement(kind_toks, curval, false);
            curval = curptr == null ? null : value_ptr(curptr);
          }
        } else {
          curval = value_ptr(m);
        }
        curvallevel = lvl_tok;
      } else {
        // The font command is put back so that scanfontident reads the whole identifier itself;
        // the result is then turned into the location of the font's identifier.
        backinput();
        scanfontident();
        curval = font_id_base + curval;
        curvallevel = lvl_ident;
      }
      break;
    case cmd_assign_int:
      curval = eqtb[m].hh.rh;
      curvallevel = lvl_int;
      break;
    case cmd_assign_dimen:
      curval = eqtb[m].hh.rh;
      curvallevel = lvl_dimen;
      break;
    case cmd_assign_glue:
      curval = equiv(m);
      curvallevel = lvl_glue;
      break;
    case cmd_assign_mu_glue:
      curval = equiv(m);
      curvallevel = lvl_mu;
      break;
    case cmd_set_aux:
      // The modifier is the mode in which the quantity exists. Taking the absolute value lets the
      // inner variants of a mode, which are negative, qualify as well.
      if (std::abs(mode()) != m) {
        printerr(s_improper);
        printcmdchr(cmd_set_aux, m);
        help(s_improper_help1, s_improper_help2, s_improper_help3, s_improper_help4);
        error();
        curval = 0;
        curvallevel = level != lvl_tok ? lvl_dimen : lvl_int;
      } else if (m == vertical_mode) {
        curval = prev_depth();
        curvallevel = lvl_dimen;
      } else {
        curval = space_factor();
        curvallevel = lvl_int;
      }
      break;
    case cmd_set_prev_graf:
      curval = mode() == 0 ? 0 : enclosingprevgraf();
      curvallevel = lvl_int;
      break;
    case cmd_set_page_int:
      if (m == set_page_dead_cycles) curval = deadcycles;
      else if (m == set_page_interaction) curval = interaction;
      else if (m == set_unicode_input) curval = unicodeinput;
      else if (m == set_report_missing_chars) curval = reportmissingchars;
      else if (m == set_page_output_format) curval = outputformat;
      else curval = insertpenalties;
      curvallevel = lvl_int;
      break;
    case cmd_set_page_dimen:
      // Before anything is on the page its totals are not yet meaningful: entry 0, the goal, reads
      // as the largest dimension and the others as 0. While the output routine is active the
      // stored totals are used.
      if (pagecontents == 0 && !outputactive)
        curval = m == 0 ? max_dimen : 0;
      else
        curval = pagesofar[m];
      curvallevel = lvl_dimen;
      break;
    case cmd_set_shape: {
      const pointer s = equiv(m);
      if (m > par_shape_loc) {
        // A penalty array: word 1 holds its count n, words 2 .. n + 1 its entries.
        scanint();
        if (s == null || curval < 0) {
          curval = 0;
        } else {
          // Indexes past the end use the last entry. Index 0 lands on word 1 and so returns the
          // count itself.
          if (curval > penalty(s)) curval = penalty(s);
          curval = penalty(s + curval);
        }
      } else {
        curval = s == null ? 0 : info(s);
      }
      curvallevel = lvl_int;
      break;
    }
    case cmd_set_box_dimen: {
      scanregisternum();
      const pointer q = box_register(curval);
      // The modifier is the offset of the wanted dimension inside the box node; a void box
      // measures 0.
      curval = q == null ? 0 : intval(q + m);
      curvallevel = lvl_dimen;
      break;
    }
    case cmd_char_given:
    case cmd_math_given:
      curval = m;
      curvallevel = lvl_int;
      break;
    case cmd_assign_font_dimen:
      findfontdimen(false);
      // Clears the first free word of font memory, so that an index pointing there, for a
      // parameter the font lacks, reads as 0.
      fontinfo[fmemptr].sc = 0;
      curval = fontinfo[curval].sc;
      curvallevel = lvl_dimen;
      break;
    case cmd_assign_font_int:
      scanfontident();
      curval = m == hyphen_char_code ? hyphenchar[curval] : skewchar[curval];
      curvallevel = lvl_int;
      break;
    case cmd_register:
      scan_register(m);
      break;
    case cmd_last_item:
      scan_last_item(m, owned);
      break;
    default:
      printerr(s_cant_use);
      printcmdchr(curcmd, curchr);
      print(s_cant_use_after);
      printesc(s_prim_the);
      help(s_cant_use_help);
      error();
      curval = 0;
      curvallevel = level != lvl_tok ? lvl_dimen : lvl_int;
      break;
  }
  // Lowers the value to the level asked for. Mu glue is reported and treated as glue, glue becomes
  // its width, and a dimension becomes an integer without change, so 1pt reads as 65536.
  while (curvallevel > level) {
    if (curvallevel == lvl_glue) {
      const pointer g = curval;
      // The width is read before the reference is dropped, since the specification may be freed
      // with it.
      curval = width(g);
      if (owned) deleteglueref(g);
    } else if (curvallevel == lvl_mu) {
      muerror();
    }
    --curvallevel;
  }
  if (negative) {
    if (curvallevel >= lvl_glue) {
      const pointer g = curval;
      // Specifications are shared, so the signs are changed in a fresh copy. The copy brings its
      // own reference, and the one held on the source is released if it was ours.
      curval = newspec(g);
      width(curval) = -width(curval);
      stretch(curval) = -stretch(curval);
      shrink(curval) = -shrink(curval);
      if (owned) deleteglueref(g);
    } else {
      curval = negated(curval);
    }
  } else if (curvallevel >= lvl_glue && curvallevel <= lvl_mu && !owned) {
    // Gives the caller a reference to a shared specification. With this a glue result carries one
    // reference whichever way it was found, and the caller must release it or hand it on.
    add_glue_ref(curval);
  }
}

// Entry point for reading an internal quantity at the given level or below it. Callers must look
// at curvallevel afterwards: asking for a dimension may well yield an integer.
void scansomethinginternal(int level, bool negative) {
  // Each nested quantity holds machine-stack frames like a nested expansion does, and a
  // chain may alternate the two (a condition's number is a register whose number is a
  // condition ...), so both count against the one bound.
  if (expandlevel >= expanddepth) overflow(s_overflow_expand_depth, expanddepth);
  ++expandlevel;
  scaninternalvalue(level, negative);
  --expandlevel;
}

// Reads an optionally signed integer in one of three forms: a character code after a backquote, an
// internal quantity, or digits in base 10, 8 or 16. The next token after a digit constant is put
// back unless it is a space, which is absorbed.
void scanint() {
  radix = 0;
  bool OKsofar = true;
  const bool negative = scan_signs();
  if (curtok == alpha_token) {
    // Read without expansion, so that a control sequence after the backquote is taken as it
    // stands.
    gettoken();
    if (curtok < cs_token_flag) {
      curval = curchr;
      // A brace read here was counted by the tokenizer; it is only a code.
      if (curcmd <= cmd_right_brace) {
        // Undoes the tokenizer's count: a right brace had lowered the balance, a left brace had
        // raised it.
        if (curcmd == cmd_right_brace) ++alignstate;
        else --alignstate;
      }
    } else if (curtok < cs_token_flag + single_base) {
      curval = curtok - cs_token_flag - active_base;
    } else {
      curval = curtok - cs_token_flag - single_base;
    }
    // A control sequence with a longer name falls above the single-character range and is caught
    // here; it goes back to the input and the code of the digit 0 is used.
    if (curval > 255) {
      printerr(s_improper_alphabetic);
      help(s_improper_alphabetic_help1, s_improper_alphabetic_help2);
      curval = '0';
      backerror();
    } else {
      scan_optional_space();
    }
  } else if (is_internal(curcmd)) {
    scansomethinginternal(lvl_int, false);
  } else {
    radix = 10;
    // The bound for taking one more digit: 214748364 is 2147483647 / 10 rounded down. For octal
    // and hexadecimal it is 2^31 divided by the base.
    int32_t m = 214748364;
    if (curtok == octal_token) {
      radix = 8;
      m = 268435456;
      getxtoken();
    } else if (curtok == hex_token) {
      radix = 16;
      m = 134217728;
      getxtoken();
    }
    bool vacuous = true;
    curval = 0;
    for (;;) {
      int d;
      if (curtok < zero_token + radix && curtok >= zero_token && curtok <= zero_token + 9)
        d = curtok - zero_token;
      else if (radix == 16 && curtok <= A_token + 5 && curtok >= A_token)
        d = curtok - A_token + 10;
      else if (radix == 16 && curtok <= other_A_token + 5 && curtok >= other_A_token)
        d = curtok - other_A_token + 10;
      else
        break;
      vacuous = false;
      // At exactly the decimal bound a final digit up to 7 still fits, giving 2147483647. In the
      // other bases the bound itself is already too large, since 268435456 * 8 = 2^31.
      if (curval >= m && (curval > m || d > 7 || radix != 10)) {
        if (OKsofar) {
          printerr(s_number_too_big);
          help(s_number_too_big_help1, s_number_too_big_help2);
          error();
          curval = infinity;
          // Reports the overflow once. The remaining digits are still read, but curval stays at
          // the maximum.
          OKsofar = false;
        }
      } else {
        curval = curval * radix + d;
      }
      getxtoken();
    }
    // No digit was seen: the offending token goes back and the value is the 0 set above.
    if (vacuous) {
      printerr(s_missing_number);
      help(s_missing_number_help1, s_missing_number_help2, s_missing_number_help3);
      backerror();
    } else if (curcmd != cmd_spacer) {
      backinput();
    }
  }
  if (negative) curval = negated(curval);
}

namespace {

// Converts the integer part ip and fraction f (below 65536) by num/denom, exactly as far
// as the scaled result can carry it; 64-bit intermediates keep large factors in range.
void convert_units(int32_t& ip, int32_t& f, int32_t num, int32_t denom) {
  // Leaves the integer quotient in ip and the remainder in rylremainder, which the next step
  // carries into the fraction. For 1in, 7227 / 100 gives 72 remainder 27, and 65536 * 27 / 100 =
  // 17694, so the result is 72 + 17694/65536 pt.
  ip = xnoverd(ip, num, denom);
  if (aritherror) return;  // already too large; the caller reports it
  const int64_t g = (int64_t(num) * f + int64_t(65536) * rylremainder) / denom;
  // The combined fraction can reach a whole unit or more; the excess moves to the integer part so
  // that f stays below 65536.
  ip += static_cast<int32_t>(g / 65536);
  f = static_cast<int32_t>(g % 65536);
}

}  // namespace

// Scans a factor and then a unit, leaving scaled points in curval. With mu only math units fit,
// with inf the fil units are allowed too, and with shortcut the integer factor is already in
// curval and just the unit is read.
void scandimen(bool mu, bool inf, bool shortcut) {
  int32_t f = 0;
  // Cleared so that the test at attach_sign sees only overflows from this scan.
  aritherror = false;
  curorder = 0;
  bool negative = false;
  if (!shortcut) {
    negative = scan_signs();
    if (is_internal(curcmd)) {
      if (mu) {
        scansomethinginternal(lvl_mu, false);
        if (curvallevel >= lvl_glue) {
          const pointer g = curval;
          curval = width(g);
          deleteglueref(g);
        }
        // A mu value is complete as it is; an integer goes on as the factor of a unit that must
        // follow.
        if (curvallevel == lvl_mu) goto attach_sign;
        if (curvallevel != lvl_int) muerror();
      } else {
        scansomethinginternal(lvl_dimen, false);
        // A dimension needs no unit. An integer, such as a count register, becomes the factor of
        // the unit that follows.
        if (curvallevel == lvl_dimen) goto attach_sign;
      }
    } else {
      // Although the token goes back, curtok still holds it, so it can be examined here. A comma
      // counts as a point; a number starting with one has integer part 0.
      backinput();
      if (curtok == continental_point_token) curtok = point_token;
      if (curtok != point_token) {
        scanint();
      } else {
        radix = 10;
        curval = 0;
      }
      if (curtok == continental_point_token) curtok = point_token;
      if (radix == 10 && curtok == point_token) {
        // The decimal fraction: at most 17 digits matter; the rest are read and dropped.
        getxtoken();  // the point, read again
        int k = 0;
        for (;;) {
          getxtoken();
          if (curtok > zero_token + 9 || curtok < zero_token) break;
          // Digits are collected first and converted together; rounddecimals turns them into
          // 65536ths, so .5 becomes f = 32768.
          if (k < 17) dig[k++] = static_cast<unsigned char>(curtok - zero_token);
        }
        f = rounddecimals(k);
        if (curcmd != cmd_spacer) backinput();
      }
    }
  }
  // The conversions below work on a magnitude, so a negative internal integer moves its sign to
  // the flag. The most negative value has no positive counterpart and is clamped.
  if (curval < 0) {
    negative = !negative;
    curval = curval == INT32_MIN ? max_integer : -curval;
  }
  // Units: infinite orders, internal units, em and ex, mu, true, then the physical ones.
  if (inf && scankeyword(s_kw_fil)) {
    curorder = 1;
    // The unit fil gives order 1 and each further l raises it, up to 3 for filll. Surplus letters
    // are reported but still consumed.
    while (scankeyword(s_kw_l)) {
      if (curorder == 3) {
        printerr(s_illegal_unit);
        print(s_illegal_unit_fil);
        help(s_illegal_unit_fil_help);
        error();
      } else {
        ++curorder;
      }
    }
    goto attach_fraction;
  }
  {
    const int32_t savecurval = curval;
    scaled v;
    get_nonblank();
    if (is_internal(curcmd)) {
      if (mu) {
        scansomethinginternal(lvl_mu, false);
        if (curvallevel >= lvl_glue) {
          const pointer g = curval;
          curval = width(g);
          deleteglueref(g);
        }
        if (curvallevel != lvl_mu) muerror();
      } else {
        scansomethinginternal(lvl_dimen, false);
      }
      v = curval;
    } else {
      backinput();
      if (mu) goto not_found;
      if (scankeyword(s_kw_em))
        v = font_param_of_current(6);
      else if (scankeyword(s_kw_ex))
        v = font_param_of_current(5);
      else
        goto not_found;
      scan_optional_space();
    }
    // The factor times the unit plus the fraction of the unit. For 1.5em with a quad of 655360
    // this is 655360 + 655360 * 32768 / 65536 = 983040, or 15pt.
    curval = nx_plus_y(savecurval, v, xnoverd(v, f, 65536));
    goto attach_sign;
  }
not_found:
  if (mu) {
    if (!scankeyword(s_kw_mu)) {
      printerr(s_illegal_unit);
      print(s_illegal_unit_mu);
      help(s_illegal_unit_mu_help1, s_illegal_unit_mu_help2, s_illegal_unit_mu_help3,
           s_illegal_unit_mu_help4);
      error();
    }
    goto attach_fraction;
  }
  if (scankeyword(s_kw_true)) {
    // Has to come first: it settles the magnification and makes sure it is positive, so it can
    // serve as a divisor. At magnification 2000, 1 true pt becomes 0.5pt, which the later
    // enlargement brings back to 1pt.
    preparemag();
    if (int_par(magnification) != 1000) convert_units(curval, f, 1000, int_par(magnification));
  }
  if (scankeyword(s_kw_pt)) goto attach_fraction;
  {
    // The ratio is points per unit: an inch is 7227/100 = 72.27pt, and a cicero is 12 didot
    // points, 12 * 1238 = 14856.
    int32_t num, denom;
    if (scankeyword(s_kw_in)) {
      num = 7227, denom = 100;
    } else if (scankeyword(s_kw_pc)) {
      num = 12, denom = 1;
    } else if (scankeyword(s_kw_cm)) {
      num = 7227, denom = 254;
    } else if (scankeyword(s_kw_mm)) {
      num = 7227, denom = 2540;
    } else if (scankeyword(s_kw_bp)) {
      num = 7227, denom = 7200;
    } else if (scankeyword(s_kw_dd)) {
      num = 1238, denom = 1157;
    } else if (scankeyword(s_kw_cc)) {
      num = 14856, denom = 1157;
    } else if (scankeyword(s_kw_sp)) {
      // Scaled points are the internal unit, so the integer is the result and a fraction is
      // dropped.
      goto done;
    } else {
      printerr(s_illegal_unit);
      print(s_illegal_unit_pt);
      help(s_illegal_unit_pt_help1, s_illegal_unit_pt_help2, s_illegal_unit_pt_help3,
           s_illegal_unit_pt_help4, s_illegal_unit_pt_help5, s_illegal_unit_pt_help6);
      error();
      // Recovers by treating the number as points.
      goto attach_fraction;
    }
    convert_units(curval, f, num, denom);
  }
attach_fraction:
  // 16384pt would be 2^30 scaled points, one more than max_dimen, so larger integer parts are
  // refused before the multiplication could overflow.
  if (curval >= 16384)
    aritherror = true;
  else
    curval = curval * 65536 + f;
done:
  scan_optional_space();
// Internal dimensions arrive here directly, without absorbing a following space. The size check
// works on the magnitude, so an excessive negative value ends as -max_dimen.
attach_sign:
  if (aritherror || std::abs(int64_t(curval)) > max_dimen) {
    printerr(s_dimension_too_large);
    help(s_dimension_too_large_help1, s_dimension_too_large_help2);
    error();
    curval = max_dimen;
    aritherror = false;
  }
  if (negative) curval = -curval;
}

// Leaves in curval a glue specification with a reference for the caller: either an internal one,
// or a new one built from a width and optional plus and minus parts.
void scanglue(int level) {
  const bool mu = level == lvl_mu;
  const bool negative = scan_signs();
  if (is_internal(curcmd)) {
    scansomethinginternal(level, negative);
    if (curvallevel >= lvl_glue) {
      if (curvallevel != level) muerror();
      return;
    }
    // An integer is only the factor of a width, so the unit is still to be read. The sign was
    // applied by the internal scan; scandimen takes it off and puts it back itself.
    if (curvallevel == lvl_int)
      scandimen(mu, false, true);
    else if (level == lvl_mu)
      muerror();
  } else {
    backinput();
    scandimen(mu, false, false);
    if (negative) curval = -curval;
  }
  const pointer q = newspec(zero_glue_spec);
  width(q) = curval;
  if (scankeyword(s_kw_plus)) {
    // Infinite units are allowed for stretch and shrink but not for the width. The order is copied
    // at once because the next call resets it.
    scandimen(mu, true, false);
    stretch(q) = curval;
    stretch_order(q) = static_cast<quarterword>(curorder);
  }
  if (scankeyword(s_kw_minus)) {
    scandimen(mu, true, false);
    shrink(q) = curval;
    shrink_order(q) = static_cast<quarterword>(curorder);
  }
  curval = q;
}

// Must be called while curcmd still holds the rule command, which decides the default dimensions;
// the first keyword scan replaces it. Keywords may come in any order and may be repeated, the last
// one winning.
pointer scanrulespec() {
  const pointer q = newrule();
  if (curcmd == cmd_vrule) {
    width(q) = default_rule;
  } else {
    height(q) = default_rule;
    depth(q) = 0;
  }
  for (;;) {
    if (scankeyword(s_kw_width)) {
      scannormaldimen();
      width(q) = curval;
    } else if (scankeyword(s_kw_height)) {
      scannormaldimen();
      height(q) = curval;
    } else if (scankeyword(s_kw_depth)) {
      scannormaldimen();
      depth(q) = curval;
    } else {
      return q;
    }
  }
}

// Collects a balanced text without expanding it. The tokens end up linked from the scratch list
// head, and curval points at the last one, or at the head itself when the text is empty, so a
// caller can append straight away.
void scangeneraltext() {
  // The scanner state is saved because this may run inside another definition or argument scan,
  // whose runaway report would name the wrong thing if it were not restored.
  const int s = scannerstatus;
  const pointer w = warningindex;
  const pointer d = defref;
  const int startline = scanstartline, startfile = scanstartfile;
  scannerstatus = ss_absorbing;
  warningindex = curcs;
  notescanstart();
  defref = getavail();
  token_ref_count(defref) = null;
  pointer p = defref;
  scanleftbrace();
  // Starts at 1 for the brace already read. For {a{b}c} it goes 2, 1, 0, and the brace that brings
  // it to 0 ends the loop without being stored.
  int unbalance = 1;
  for (;;) {
    gettoken();
    if (curtok < right_brace_limit) {
      if (curcmd < cmd_right_brace) {
        ++unbalance;
      } else if (--unbalance == 0) {
        break;
      }
    }
    p = store_token(p, curtok);
  }
  const pointer q = link(defref);
  freeavail(defref);
  curval = q == null ? scratch_list_head() : p;
  link(scratch_list_head()) = q;
  scanstartline = startline;
  scanstartfile = startfile;
  scannerstatus = s;
  warningindex = w;
  defref = d;
}

// ---- Expressions ----

int32_t addorsub(int32_t x, int32_t y, int32_t maxanswer, bool negative) {
  // Widened before negation, so the most negative y causes no overflow. The sum is then tested on
  // one side only, which requires x and y to be within maxanswer already.
  const int64_t yy = negative ? -int64_t(y) : int64_t(y);
  const int64_t mx = maxanswer;
  if ((x >= 0 && yy <= mx - x) || (x < 0 && yy >= -mx - x)) return static_cast<int32_t>(x + yy);
  aritherror = true;
  return 0;
}

// Divides with rounding. For 7 / 2 the quotient is 3 with remainder 1, the test gives 0 and the
// result is 4; -7 / 2 gives -4. A zero divisor sets aritherror and returns 0.
int32_t quotient(int32_t n, int32_t d) {
  if (d == 0) {
    aritherror = true;
    return 0;
  }
  const bool positive = (n >= 0) == (d > 0);
  const int64_t an = std::llabs(n), ad = std::llabs(d);
  int64_t a = an / ad;
  const int64_t r = an - a * ad;
  if (r - ad + r >= 0) ++a;  // rounds halves away from zero
  return static_cast<int32_t>(positive ? a : -a);
}

// Computes x * n / d with a single rounding. For 7 * 5 / 3 the product is 35 and (70 + 3) / 6
// gives 12. The sign is worked out separately, so halves round away from zero.
int32_t fract(int32_t x, int32_t n, int32_t d, int32_t maxanswer) {
  // With the magnitudes below 2^31 the product fits 64 bits, so x*n/d is rounded once,
  // exactly; the result overflows precisely when its magnitude exceeds maxanswer.
  if (d == 0) {
    aritherror = true;
    return 0;
  }
  const bool negative = ((x < 0) != (n < 0)) != (d < 0);
  const int64_t ax = std::llabs(x), an = std::llabs(n), ad = std::llabs(d);
  if (ax == 0) return 0;
  // floor(x*n/d + 1/2) is floor((2*x*n + d) / (2*d)); 2*x*n stays below 2^63.
  const uint64_t prod = uint64_t(ax) * uint64_t(an);
  const uint64_t rounded = (2 * prod + uint64_t(ad)) / (2 * uint64_t(ad));
  if (rounded > uint64_t(maxanswer)) {
    aritherror = true;
    return 0;
  }
  const int32_t r = static_cast<int32_t>(rounded);
  return negative ? -r : r;
}

namespace {

// The numbering matters: codes above expr_sub bind to the term, the others end it, and the sum
// state stays below 4 so that both states can be packed into one subtype.
constexpr int expr_none = 0;   // ( seen, or ( <expr> ) seen
constexpr int expr_add = 1;    // ( <expr> + seen
constexpr int expr_sub = 2;    // ( <expr> - seen
constexpr int expr_mult = 3;   // <term> * seen
constexpr int expr_div = 4;    // <term> / seen
constexpr int expr_scale = 5;  // <term> * <factor> / seen
constexpr int expr_node_size = 4;

// Gives zero components order 0, so that they do not decide a later sum's order.
void normalize_glue(pointer g) {
  if (stretch(g) == 0) stretch_order(g) = 0;
  if (shrink(g) == 0) shrink_order(g) = 0;
}

// Widened to 64 bits so that the most negative integer, whose magnitude does not fit 32 bits, is
// caught.
inline bool beyond(int32_t v, int32_t lim) { return std::abs(int64_t(v)) > lim; }

}  // namespace

// Evaluates with e as the sum so far, t as the current term and f as the newest factor; r and s
// are the operators waiting for t and f. For 2+3*4: e = 2, then t = 3 waits for *, becomes 12, and
// e ends at 14. Parentheses are kept on a stack of nodes instead of by recursion.
void scanexpr() {
  const bool a = aritherror;
  bool b = false;
  pointer p = null;  // the stack of enclosing expressions
  // Taken before the first scan, since scanning changes curvallevel.
  int l = curvallevel;
  int r, s, o;
  int32_t e, t, f, n;
restart:
  r = expr_none;
  e = 0;
  s = expr_none;
  t = 0;
  n = 0;
next_factor: {
  // The first factor of a term has the type of the expression; what follows * or / must be an
  // integer.
  const int fl = s == expr_none ? l : lvl_int;
  get_nonblank();
  if (curtok == other_token + '(') {
    const pointer q = getnode(expr_node_size);
    link(q) = p;
    type(q) = static_cast<quarterword>(l);
    // Packs both operators into one value: s = 3 and r = 1 give 13, and 13 / 4 and 13 % 4 recover
    // them when the parenthesis closes.
    subtype(q) = static_cast<quarterword>(4 * s + r);
    intval(q + 1) = e;
    intval(q + 2) = t;
    intval(q + 3) = n;
    p = q;
    l = fl;
    goto restart;
  }
  backinput();
  switch (fl) {
    case lvl_int: scanint(); break;
    case lvl_dimen: scannormaldimen(); break;
    case lvl_glue: scannormalglue(); break;
    default: scanmuglue(); break;
  }
  f = curval;
}
found:
  get_nonblank();
  if (curtok == other_token + '+') {
    o = expr_add;
  } else if (curtok == other_token + '-') {
    o = expr_sub;
  } else if (curtok == other_token + '*') {
    o = expr_mult;
  } else if (curtok == other_token + '/') {
    o = expr_div;
  } else {
    o = expr_none;
    if (p == null) {
      // A relax command ends the outermost expression and is absorbed; another token is put back.
      if (curcmd != cmd_relax) backinput();
    } else if (curtok != other_token + ')') {
      printerr(s_missing_right_paren);
      help(s_missing_right_paren_help);
      backerror();
    }
  }
  // Scanning the factor or the next token may have changed the flag, so it is reset to the
  // overflows of this expression, collected in b.
  aritherror = b;
  // The factor's range: integers and every multiplier or divisor, dimensions, glue.
  if (l == lvl_int || s > expr_sub) {
    if (beyond(f, infinity)) {
      aritherror = true;
      f = 0;
    }
  } else if (l == lvl_dimen) {
    if (beyond(f, max_dimen)) {
      aritherror = true;
      f = 0;
    }
  } else if (beyond(width(f), max_dimen) || beyond(stretch(f), max_dimen) ||
             beyond(shrink(f), max_dimen)) {
    aritherror = true;
    deleteglueref(f);
    f = newspec(zero_glue_spec);
  }
  switch (s) {
    case expr_none:
      if (l >= lvl_glue && o != expr_none) {
        // Later steps change the term in place, so a specification that may be shared is copied
        // first. When no operator follows, f itself can serve.
        t = newspec(f);
        deleteglueref(f);
        normalize_glue(t);
      } else {
        t = f;
      }
      break;
    case expr_mult:
      if (o == expr_div) {
        // The multiplication is postponed: n keeps the multiplier until the divisor is known, so t
        // * n / f is rounded once and the product may exceed the normal range.
        n = f;
        o = expr_scale;
      } else if (l == lvl_int) {
        t = multandadd(t, f, 0, infinity);
      } else if (l == lvl_dimen) {
        t = nx_plus_y(t, f, 0);
      } else {
        width(t) = nx_plus_y(width(t), f, 0);
        stretch(t) = nx_plus_y(stretch(t), f, 0);
        shrink(t) = nx_plus_y(shrink(t), f, 0);
      }
      break;
    case expr_div:
      if (l < lvl_glue) {
        t = quotient(t, f);
      } else {
        width(t) = quotient(width(t), f);
        stretch(t) = quotient(stretch(t), f);
        shrink(t) = quotient(shrink(t), f);
      }
      break;
    case expr_scale:
      if (l == lvl_int) {
        t = fract(t, n, f, infinity);
      } else if (l == lvl_dimen) {
        t = fract(t, n, f, max_dimen);
      } else {
        width(t) = fract(width(t), n, f, max_dimen);
        stretch(t) = fract(stretch(t), n, f, max_dimen);
        shrink(t) = fract(shrink(t), n, f, max_dimen);
      }
      break;
  }
  if (o > expr_sub) {
    s = o;
  } else {
    s = expr_none;
    if (r == expr_none) {
      // The first term becomes the sum; for glue its reference passes to e.
      e = t;
    } else if (l == lvl_int) {
      e = addorsub(e, t, infinity, r == expr_sub);
    } else if (l == lvl_dimen) {
      e = addorsub(e, t, max_dimen, r == expr_sub);
    } else {
      // Glue: widths add; of two stretch (shrink) components the higher order wins, and
      // equal orders add.
      width(e) = addorsub(width(e), width(t), max_dimen, r == expr_sub);
      if (stretch_order(e) == stretch_order(t)) {
        stretch(e) = addorsub(stretch(e), stretch(t), max_dimen, r == expr_sub);
      } else if (stretch_order(e) < stretch_order(t) && stretch(t) != 0) {
        stretch(e) = stretch(t);
        stretch_order(e) = stretch_order(t);
      }
      if (shrink_order(e) == shrink_order(t)) {
        shrink(e) = addorsub(shrink(e), shrink(t), max_dimen, r == expr_sub);
      } else if (shrink_order(e) < shrink_order(t) && shrink(t) != 0) {
        shrink(e) = shrink(t);
        shrink_order(e) = shrink_order(t);
      }
      deleteglueref(t);
      // Components that cancelled get order 0 again, so a 1fil difference that came to zero does
      // not outrank finite stretch later on.
      normalize_glue(e);
    }
    r = o;
  }
  b = aritherror;
  if (o != expr_none) goto next_factor;
  if (p != null) {
    // The end of a parenthesised expression: its value becomes the enclosing factor.
    f = e;
    const pointer q = p;
    // The enclosing state is restored before the node is freed. The jump goes to found, not
    // next_factor, because the factor is complete and the operator after the parenthesis comes
    // next.
    e = intval(q + 1);
    t = intval(q + 2);
    n = intval(q + 3);
    s = subtype(q) / 4;
    r = subtype(q) % 4;
    l = type(q);
    p = link(q);
    freenode(q, expr_node_size);
    goto found;
  }
  // An overflow anywhere is reported once, at the end, and the whole result becomes 0.
  if (b) {
    printerr(s_arith_overflow);
    help(s_arith_overflow_help1, s_arith_overflow_help2);
    error();
    if (l >= lvl_glue) {
      deleteglueref(e);
      e = zero_glue_spec;
      // The caller will release the result like any other, so the shared zero specification needs
      // a reference of its own.
      add_glue_ref(e);
    } else {
      e = 0;
    }
  }
  // Gives the surrounding calculation its own flag back; the overflows in here have been dealt
  // with.
  aritherror = a;
  curval = e;
  curvallevel = l;
}

}  // namespace xryl
