// Assignments and the other prefixed commands: everything with a command code from the
// token-register command to the interaction command. Relies on the scanners and token-list
// builders, the save stack (eqdefine and friends), the sparse arrays and the arithmetic.
#include "control/prefixed.h"
#include <cstdlib>
#include "control/showcmds.h"
#include "control/nest.h"
#include "frame/utf8input.h"
#include "files/fonts.h"
#include "input/scanning.h"
#include "typeset/pagebuilder.h"
#include "input/toklists.h"
#include "control/maincontrol.h"
#include "output/dvi.h"
#include "output/pdf.h"
#include "frame/run.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/arith.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/savestack.h"
#include "memory/sparse.h"
#include "search/ryl-make.h"
#include "strings/display.h"
#include "strings/error.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/hyphenate.h"
#include "typeset/pagebuilder.h"
#include "typeset/trie.h"

namespace xryl {

// Carries out assignments. prefixedcommand adds the prefixes into one number, a, then switches on
// curcmd to a case or helper that scans the operands and stores the result through define,
// worddefine or sadefine, which pick the local or global form from a. The scanners report through
// the shared curcmd, curchr, curcs and curval, so a target has to be copied to a local before the
// next scan. Once the assignment is done, a saved aftertoken goes back into the input.
// doassignments runs prefixedcommand repeatedly with setboxallowed off.
halfword aftertoken = 0;
bool setboxallowed = true;

extern bool logopened;  // the transcript is open (printing owns the flag)

namespace {

constexpr int max_non_prefixed_command = cmd_last_item;  // 70: the last non-assignment
constexpr int other_equals_token = 12 * 256 + '=';
constexpr int left_brace_token = 1 * 256;
constexpr int right_brace_token = 2 * 256;
constexpr int last_fixed_low_word = 19;  // register modifiers above this are sparse entries

inline bool extended() { return Xrylmode == 1; }
// A comparison is enough because prefixedcommand takes prefix_protected out of a first, which
// leaves prefix_global as the highest bit.
inline bool is_global(int a) { return a >= prefix_global; }

// The definers, local or global by the prefix set a.
void define(int a, int p, int t, halfword e) {
  if (is_global(a)) geqdefine(p, t, e);
  else eqdefine(p, t, e);
}
// For values that fill a whole word, such as integers and dimensions; define stores a type and a
// halfword instead.
void worddefine(int a, int p, int32_t w) {
  if (is_global(a)) geqworddefine(p, w);
  else eqworddefine(p, w);
}
// A token-list or glue target: a sparse entry when e, else an equivalents location.
void sadefine(int a, bool e, pointer p, int t, halfword v) {
  // The type t matters only for an equivalents location; a sparse entry is given just the value.
  if (!e) define(a, p, t, v);
  else if (is_global(a)) gsadef(p, v);
  else sadef(p, v);
}

// Register arithmetic wraps by design; doing it unsigned keeps it defined.
inline int32_t wrapadd(int32_t x, int32_t y) {
  // For example, 2147483647 plus 1 gives -2147483648, and aritherror is not touched.
  return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
}

// A shape node of s words: stops with the main-memory overflow before allocating when s
// cannot fit (s is computed in 64 bits, so a huge line count cannot wrap it).
pointer getshapenode(int64_t s) {
  if (s > int64_t{memmax} - memmin + 1 || s > max_halfword)
    overflow(s_main_memory_size, memmax + 1 - memmin);
  return getnode(static_cast<int32_t>(s));
}

// The token-list assignments: to a register (sparse above 255) or a parameter.
void assigntoks(int a) {
  // Scanning a register number overwrites curcs, so the command's own name is kept here and put
  // back before scantoks runs.
  pointer q = curcs;
  bool e = false;
  if (curcmd == cmd_toks_register) {
    // Zero means that the register number is still to be read. Any other value is a sparse entry,
    // stored as the modifier by a shorthand definition.
    if (curchr == 0) {
      scanregisternum();
      if (curval > 255) {
        // The target is created if it does not exist yet; the lookup on the right-hand side passes
        // false and accepts null instead.
        findsaelement(kind_toks, curval, true);
        curchr = curptr;
        e = true;
      } else {
        curchr = toks_base + curval;
      }
    } else {
      e = true;
    }
  }
  const pointer p = curchr;
  scanoptionalequals();
  do getxtoken(); while (curcmd == cmd_spacer || curcmd == cmd_relax);
  if (curcmd == cmd_toks_register || curcmd == cmd_assign_toks) {
    // Copy the value of another register or parameter, sharing its list.
    if (curcmd == cmd_toks_register) {
      if (curchr == 0) {
        scanregisternum();
        if (curval < 256) {
          q = equiv(toks_base + curval);
        } else {
          findsaelement(kind_toks, curval, false);
          q = curptr == null ? null : value_ptr(curptr);
        }
      } else {
        q = value_ptr(curchr);
      }
    } else {
      q = equiv(curchr);
    }
    if (q == null) {
      sadefine(a, e, p, cmd_undefined_cs, null);
    } else {
      // Both places now point to one list, so its reference count must grow before the pointer is
      // stored.
      add_token_ref(q);
      sadefine(a, e, p, cmd_call, q);
    }
    return;
  }
  // The token was not a register or parameter, so it belongs to the text that scantoks is about to
  // read.
  backinput();
  curcs = q;
  q = scantoks(false, false);
  // defref is the head node in front of the tokens. With nothing after it the text is empty, so
  // null is stored and the lone head is freed.
  if (link(defref) == null) {
    sadefine(a, e, p, cmd_undefined_cs, null);
    freeavail(defref);
    return;
  }
  // scantoks returned the last node in q, so the right brace is hung there first. q is then reused
  // for the left brace, which goes between the head and the old first token.
  if (!e && p == output_routine_loc) {
    // The output routine is kept in braces so that it runs as a group.
    link(q) = getavail();
    q = link(q);
    info(q) = right_brace_token + '}';
    q = getavail();
    info(q) = left_brace_token + '{';
    link(q) = link(defref);
    link(defref) = q;
  }
  sadefine(a, e, p, cmd_call, defref);
}

// The shorthand definitions: character substitution, or a name for a character, a math
// character or a register.
void shorthanddef(int a) {
  if (curchr == char_sub_def_code) {
    scancharnum();
    const int c = curval;
    scanoptionalequals();
    scancharnum();
    const int x = curval;
    scancharnum();
    const int y = curval;
    if (int_par(trace_substitution_definitions) > 0) {
      begindiagnostic();
      printnl(s_as_new_substitution);
      print(c);
      print(s_as_substitution_eq);
      print(x);
      printchar(' ');
      print(y);
      enddiagnostic(false);
    }
    // Two character codes share one halfword: 65 and 94 give 65 * 256 + 94 = 16734.
    define(a, char_sub_code_base + c, cmd_data, x * 256 + y);
    // The two limits widen to take in c: with 60 to 90, defining 100 raises the upper limit to
    // 100. They are set with the same a as the entry itself.
    if (c < int_par(substitution_min_code)) worddefine(a, int_base + substitution_min_code, c);
    if (c > int_par(substitution_max_code)) worddefine(a, int_base + substitution_max_code, c);
    return;
  }
  const int n = curchr;
  getrtoken();
  const pointer p = curcs;
  // A number that runs straight into this same name therefore ends there, instead of the old
  // meaning being expanded or an undefined name reported.
  define(a, p, cmd_relax, relax_code);  // defined while its value is scanned
  scanoptionalequals();
  switch (n) {
    case char_def_code:
      scancharnum();
      define(a, p, cmd_char_given, curval);
      return;
    case math_char_def_code:
      scanfifteenbitint();
      define(a, p, cmd_math_given, curval);
      return;
    default:
      break;
  }
  scanregisternum();
  if (curval > 255) {
    // The count, dimension, skip and mu-skip codes are taken to run in the same order as their
    // kinds, so a subtraction maps them; token registers are mapped apart.
    const int kind = n == toks_def_code ? kind_toks : n - count_def_code;
    findsaelement(kind, curval, true);
    // The new name keeps a pointer to the entry, so it must hold a reference of its own.
    add_sa_ref(curptr);
    define(a, p, kind == kind_toks ? cmd_toks_register : cmd_register, curptr);
    return;
  }
  switch (n) {
    // A name for a low register becomes an ordinary parameter assignment: register 5 is stored as
    // count_base + 5, and later uses need not scan a number.
    case count_def_code: define(a, p, cmd_assign_int, count_base + curval); break;
    case dimen_def_code: define(a, p, cmd_assign_dimen, scaled_base + curval); break;
    case skip_def_code: define(a, p, cmd_assign_glue, skip_base + curval); break;
    case mu_skip_def_code: define(a, p, cmd_assign_mu_glue, mu_skip_base + curval); break;
    default: define(a, p, cmd_assign_toks, toks_base + curval); break;
  }
}

// The code tables, each with its range check; a bad value is reported and becomes 0.
void defcode(int a) {
  // The limit starts at 255 and is replaced for the tables with another range.
  int32_t n = 255;
  if (curchr == cat_code_base) n = 15;
  else if (curchr == math_code_base) n = 0x8000;
  else if (curchr == sf_code_base) n = 0x7FFF;
  else if (curchr == del_code_base) n = 0xFFFFFF;
  int p = curchr;
  scancharnum();
  p += curval;
  scanoptionalequals();
  scanint();
  // p already includes the character code, so this relies on the delimiter codes lying above the
  // other tables. Only they may be negative. A category code of 16 exceeds 15, is reported and is
  // stored as 0.
  if ((curval < 0 && p < del_code_base) || curval > n) {
    printerr(s_as_invalid_code);
    printint(curval);
    print(p < del_code_base ? s_as_code_range : s_as_code_limit);
    printint(n);
    help(s_as_invalid_code_help);
    error();
    curval = 0;
  }
  // Delimiter codes can need more than a halfword, hence the full-word definer.
  if (p < del_code_base) define(a, p, cmd_data, curval);
  else worddefine(a, p, curval);
}

// The paragraph shape and the penalty arrays of extended mode.
void setshape(int a) {
  const int q = curchr;
  scanoptionalequals();
  scanint();
  const int32_t n = curval;
  // A count of zero or less leaves p null, which clears the shape or array.
  pointer p = null;
  if (n > 0 && q > par_shape_loc) {
    // The node is sized in pairs so that its length is 2 * info + 1, as for a paragraph shape.
    // Three penalties give 2 pairs and 5 words: info, the count, then the values at p + 2 to p +
    // 4.
    const int32_t pairs = n / 2 + 1;
    p = getshapenode(2 * int64_t{pairs} + 1);
    info(p) = pairs;
    intval(p + 1) = n;
    for (int64_t j = p + 2; j <= p + int64_t{n} + 1; ++j) {
      scanint();
      intval(static_cast<pointer>(j)) = curval;
    }
    // An even count leaves one word over: four penalties take 7 words and fill up to p + 5, so p +
    // 6 is cleared.
    if (n % 2 == 0) intval(p + n + 2) = 0;
  } else if (n > 0) {
    // Two lines take 5 words: info, then an indentation and a width for line one at p + 1 and p +
    // 2, and for line two at p + 3 and p + 4.
    p = getshapenode(2 * int64_t{n} + 1);
    info(p) = n;
    for (int32_t j = 1; j <= n; ++j) {
      scannormaldimen();
      intval(p + 2 * j - 1) = curval;  // indentation
      scannormaldimen();
      intval(p + 2 * j) = curval;  // line width
    }
  }
  define(a, q, cmd_shape_ref, p);
}

}  // namespace

void getrtoken() {
  for (;;) {
    do gettoken(); while (curtok == space_token);
    // curcs is 0 for a plain character. Names above eqtb_size_fixed, up to eqtbtop, are accepted;
    // the gap between frozen_control_sequence and eqtb_size_fixed is not.
    if (curcs != 0 && curcs <= eqtbtop &&
        !(curcs > frozen_control_sequence && curcs <= eqtb_size_fixed))
      return;
    printerr(s_as_missing_cs);
    help(s_as_missing_cs_help1, s_as_missing_cs_help2, s_as_missing_cs_help3,
         s_as_missing_cs_help4, s_as_missing_cs_help5);
    // A character is put back first, so it is read again after the inserted name; a refused
    // control sequence is dropped. The loop then picks up the inserted name and accepts it as the
    // one to define.
    if (curcs == 0) backinput();
    curtok = cs_token_flag + frozen_protection_cs;
    inserror();
  }
}

void trapzeroglue() {
  if (width(curval) == 0 && stretch(curval) == 0 && shrink(curval) == 0) {
    // The reference is added before the old one is released, so the shared glue's count cannot
    // fall to zero when curval is already zero_glue_spec.
    add_glue_ref(zero_glue_spec);
    deleteglueref(curval);
    curval = zero_glue_spec;
  }
}

void prefixedcommand() {
  int a = 0;
  while (curcmd == cmd_prefix) {
    // A repeated prefix must not be added twice: bits 1 and 4 followed by another 4 stay 5, where
    // a plain sum would give 9 and disturb the tests below.
    if ((a & curchr) == 0) a += curchr;
    do getxtoken(); while (curcmd == cmd_spacer || curcmd == cmd_relax);
    // This command takes no prefix, so the prefixes read so far are dropped and backerror returns
    // the command to the input.
    if (curcmd <= max_non_prefixed_command) {
      printerr(s_as_prefix_bad);
      printcmdchr(curcmd, curchr);
      printchar('\'');
      help(s_as_prefix_bad_help);
      backerror();
      return;
    }
    if (extended() && int_par(trace_command_execution) > 2) showcurcmdchr();
  }
  bool protect = false;
  // The protected bit is moved to its own flag so that the later comparisons with prefix_global
  // and the use of a % 4 hold.
  if (a >= prefix_protected) {
    protect = true;
    a -= prefix_protected;
  }
  // The two low bits and the protected flag affect only macro definitions. For other commands they
  // are reported, and the assignment still goes ahead without them.
  if (curcmd != cmd_def && (a % 4 != 0 || protect)) {
    printerr(s_as_prefixes_bad);
    printcmdchr(curcmd, curchr);
    printchar('\'');
    help(s_as_prefixes_bad_help);
    error();
  }
  // A positive parameter forces the assignment global, a negative one forces it local, and zero
  // leaves the prefixes to decide.
  if (int_par(global_definition_mode) > 0) {
    if (a < prefix_global) a += prefix_global;
  } else if (int_par(global_definition_mode) < 0) {
    if (a >= prefix_global) a -= prefix_global;
  }

  switch (curcmd) {
    case cmd_set_font:
      define(a, cur_font_loc, cmd_data, curchr);
      break;
    case cmd_def: {
      // The command's built-in globalness is added here, after the parameter was applied, so a
      // negative parameter has to be tested again or it would be undone.
      if ((curchr & def_global_bit) != 0 && a < prefix_global &&
          int_par(global_definition_mode) >= 0)
        a += prefix_global;
      const bool e = curchr >= def_expand_bit;
      getrtoken();
      const pointer p = curcs;
      scantoks(true, e);
      // The mark goes in as the first token after the head, so it travels with the macro's list.
      if (protect) {
        const pointer q = getavail();
        info(q) = protected_token;
        link(q) = link(defref);
        link(defref) = q;
      }
      // The low bits choose among four consecutive call commands: a = 5 gives cmd_call + 1,
      // defined globally.
      define(a, p, cmd_call + a % 4, defref);
      break;
    }
    case cmd_let: {
      const int n = curchr;
      getrtoken();
      const pointer p = curcs;
      if (n == let_code) {
        // Tokens are read unexpanded, since the meaning of the token itself is wanted. After an
        // equals sign one space is dropped, so a second space token can be the one copied.
        do gettoken(); while (curcmd == cmd_spacer);
        if (curtok == other_equals_token) {
          gettoken();
          if (curcmd == cmd_spacer) gettoken();
        }
      } else {
        // With A and B next in the input, q holds A while curcmd and curchr describe B. B is put
        // back, then A, and the definition below takes B's meaning although both are still to be
        // read.
        gettoken();
        const halfword q = curtok;
        gettoken();
        backinput();
        curtok = q;
        backinput();  // q is read first, then the token whose meaning is taken
      }
      // The new name shares the macro's list or the sparse entry, so that object gains a
      // reference. Small register modifiers are plain kinds, not pointers, and need none.
      if (curcmd >= cmd_call) add_token_ref(curchr);
      else if ((curcmd == cmd_register || curcmd == cmd_toks_register) &&
               (curchr < 0 || curchr > last_fixed_low_word))
        add_sa_ref(curchr);
      define(a, p, curcmd, curchr);
      break;
    }
    case cmd_shorthand_def:
      shorthanddef(a);
      break;
    case cmd_read_to_cs: {
      const int j = curchr;
      scanint();
      const int32_t n = curval;
      if (!scankeyword(s_as_kw_to)) {
        printerr(s_as_missing_to);
        help(s_as_missing_to_help1, s_as_missing_to_help2);
        error();
      }
      getrtoken();
      const pointer p = curcs;
      // readtoks leaves the finished token list in curval, which the definition then stores as a
      // macro without parameters or prefixes.
      readtoks(n, p, j);
      define(a, p, cmd_call, curval);
      break;
    }
    case cmd_toks_register:
    case cmd_assign_toks:
      assigntoks(a);
      break;
    case cmd_assign_int: {
      const int p = curchr;
      scanoptionalequals();
      scanint();
      worddefine(a, p, curval);
      break;
    }
    case cmd_assign_dimen: {
      const int p = curchr;
      scanoptionalequals();
      scannormaldimen();
      worddefine(a, p, curval);
      break;
    }
    case cmd_assign_glue:
    case cmd_assign_mu_glue: {
      const int p = curchr;
      const int n = curcmd;
      scanoptionalequals();
      // Mu glue is scanned in its own units, so the command is remembered in n before scanning
      // changes curcmd.
      scanglue(n == cmd_assign_mu_glue ? mu_val : glue_val);
      trapzeroglue();
      define(a, p, cmd_glue_ref, curval);
      break;
    }
    case cmd_def_code:
      defcode(a);
      break;
    case cmd_def_family: {
      int p = curchr;
      scanfourbitint();
      p += curval;
      scanoptionalequals();
      scanfontident();
      define(a, p, cmd_data, curval);
      break;
    }
    case cmd_register:
    case cmd_advance:
    case cmd_multiply:
    case cmd_divide:
      doregistercommand(a);
      break;
    case cmd_set_box: {
      scanregisternum();
      // The destination travels as one number, a flag for local or global plus the register.
      // scanbox gets it because the box may not be complete until its group ends.
      const int32_t n = (is_global(a) ? global_box_flag : box_flag) + curval;
      scanoptionalequals();
      if (setboxallowed) {
        scanbox(n);
      } else {
        printerr(s_as_improper);
        printesc(s_prim_setbox);
        help(s_as_improper_help1, s_as_improper_help2);
        error();
      }
      break;
    }
    // These five routines are not given a, so a global prefix or the global parameter makes no
    // difference to them.
    case cmd_set_aux: alteraux(); break;
    case cmd_set_prev_graf: alterprevgraf(); break;
    case cmd_set_page_dimen: alterpagesofar(); break;
    case cmd_set_page_int: alterinteger(); break;
    case cmd_set_box_dimen: alterboxdimen(); break;
    case cmd_set_shape: setshape(a); break;
    case cmd_hyph_data:
      if (curchr != hyph_exceptions_code) {
        if (iniversion) {
          if (curchr == hyph_compound_code) newcompoundlevel();
          else newpatterns(curchr == hyph_prepared_code);
          break;
        }
        printerr(s_as_patterns_ini);
        help(s_as_patterns_ini_help1, s_as_patterns_ini_help2);
        error();
        // The compound-level command's numbers are read as ordinary text.
        if (curchr != hyph_compound_code) do gettoken(); while (curcmd != cmd_right_brace);
        // Returning here bypasses the end of the function, so a saved aftertoken keeps waiting for
        // a later assignment.
        return;
      }
      newhyphexceptions();
      break;
    case cmd_assign_font_dimen: {
      findfontdimen(true);
      // findfontdimen leaves an index into fontinfo in curval, and the next scan would overwrite
      // it. The value is written directly, so the end of a group does not restore it.
      const int32_t k = curval;
      scanoptionalequals();
      scannormaldimen();
      fontinfo[k].sc = curval;
      break;
    }
    case cmd_assign_font_int: {
      const int n = curchr;
      scanfontident();
      const int f = curval;
      scanoptionalequals();
      scanint();
      if (n == hyphen_char_code) hyphenchar[f] = curval;
      else skewchar[f] = curval;
      break;
    }
    case cmd_def_font:
      newfont(a);
      break;
    case cmd_set_interaction:
      newinteraction();
      break;
    default:
      confusion(s_prim_global);  // dispatch sends nothing else here
  }

  if (aftertoken != 0) {
    curtok = aftertoken;
    backinput();
    // Cleared so that one saved token follows just one assignment.
    aftertoken = 0;
  }
}

void doregistercommand(int a) {
  const int q = curcmd;
  // The target is described by three values: l is its location or sparse pointer, p its kind from
  // integer to mu glue, and e tells which sort of pointer l is. Arithmetic commands first read the
  // token that names the target.
  pointer l = null;
  int p = int_val;
  bool e = false;  // the target is a sparse entry
  if (q != cmd_register) {
    getxtoken();
    if (curcmd >= cmd_assign_int && curcmd <= cmd_assign_mu_glue) {
      l = curchr;
      // The four assignment commands run in the same order as the kinds, so the difference is the
      // kind.
      p = curcmd - cmd_assign_int;
    } else if (curcmd != cmd_register) {
      printerr(s_as_cannot_use);
      printcmdchr(curcmd, curchr);
      print(s_as_after);
      printcmdchr(q, 0);
      help(s_as_cannot_use_help);
      error();
      return;
    }
  }
  if (l == null) {
    if (curchr < 0 || curchr > last_fixed_low_word) {
      l = curchr;
      // The kind sits above the low four bits of the key: a key of 35 is 2 * 16 + 3 and gives kind
      // 2, which is glue.
      p = sparse_key(l) / 16;
      e = true;
    } else {
      p = curchr;
      scanregisternum();
      if (curval > 255) {
        findsaelement(p, curval, true);
        l = curptr;
        e = true;
      } else {
        static constexpr int bases[4] = {count_base, scaled_base, skip_base, mu_skip_base};
        // Kind 1 with register 7 gives scaled_base + 7.
        l = bases[p] + curval;
      }
    }
  }

  int32_t w = 0;
  // The old value is fetched as a word for integers and dimensions, and as a pointer to the shared
  // specification s for glue.
  pointer s = null;
  if (p < glue_val) w = e ? int_value(l) : eqtb[l].hh.rh;
  else s = e ? value_ptr(l) : equiv(l);

  if (q == cmd_register) scanoptionalequals();
  else scankeyword(s_as_kw_by);

  // Reset so that an overflow left by earlier work is not blamed on this command.
  aritherror = false;
  // Relies on the command order: plain register assignment and advance come before multiply and
  // divide.
  if (q < cmd_multiply) {
    if (p < glue_val) {
      if (p == int_val) scanint();
      else scannormaldimen();
      if (q == cmd_advance) curval = wrapadd(curval, w);
    } else {
      scanglue(p);
      if (q == cmd_advance) {
        // The scanned glue may be shared, so the sum is built in a private copy and the scanned
        // reference is released.
        const pointer g = newspec(curval);
        deleteglueref(curval);
        width(g) = wrapadd(width(g), width(s));
        // A zero amount must not keep a high order, or it would outrank a real amount in the old
        // glue.
        if (stretch(g) == 0) stretch_order(g) = normal;
        // Equal orders add; otherwise the higher order wins and the lower is lost. Advancing glue
        // that stretches 1fil by glue that stretches 2pt leaves 1fil.
        if (stretch_order(g) == stretch_order(s)) {
          stretch(g) = wrapadd(stretch(g), stretch(s));
        } else if (stretch_order(g) < stretch_order(s) && stretch(s) != 0) {
          stretch(g) = stretch(s);
          stretch_order(g) = stretch_order(s);
        }
        if (shrink(g) == 0) shrink_order(g) = normal;
        if (shrink_order(g) == shrink_order(s)) {
          shrink(g) = wrapadd(shrink(g), shrink(s));
        } else if (shrink_order(g) < shrink_order(s) && shrink(s) != 0) {
          shrink(g) = shrink(s);
          shrink_order(g) = shrink_order(s);
        }
        curval = g;
      }
    }
  } else {
    scanint();
    if (p < glue_val) {
      // Integers and dimensions go through different routines because their overflow limits
      // differ.
      if (q == cmd_multiply) curval = p == int_val ? mult_integers(w, curval) : nx_plus_y(w, curval, 0);
      else curval = xovern(w, curval);
    } else {
      // Working on a copy leaves s intact for its other users and carries over the stretch and
      // shrink orders, which scaling does not change.
      const pointer g = newspec(s);
      if (q == cmd_multiply) {
        width(g) = nx_plus_y(width(s), curval, 0);
        stretch(g) = nx_plus_y(stretch(s), curval, 0);
        shrink(g) = nx_plus_y(shrink(s), curval, 0);
      } else {
        width(g) = xovern(width(s), curval);
        stretch(g) = xovern(stretch(s), curval);
        shrink(g) = xovern(shrink(s), curval);
      }
      curval = g;
    }
  }
  if (aritherror) {
    printerr(s_as_arith_overflow);
    help(s_as_arith_help1, s_as_arith_help2);
    // The new glue was never stored, so it is released here; the target still holds its old value.
    if (p >= glue_val) deleteglueref(curval);
    error();
    return;
  }
  if (p < glue_val) {
    if (!e) worddefine(a, l, curval);
    else if (is_global(a)) gsawdef(l, curval);
    else sawdef(l, curval);
  } else {
    // Runs before storing so that a result of zero shares one specification instead of keeping its
    // own.
    trapzeroglue();
    sadefine(a, e, l, cmd_glue_ref, curval);
  }
}

void alteraux() {
  // curchr names the mode this quantity belongs to. The absolute value lets the inner form of that
  // mode through as well.
  if (curchr != std::abs(mode())) {
    reportillegalcase();
    return;
  }
  const int c = curchr;
  scanoptionalequals();
  if (c == vertical_mode) {
    scannormaldimen();
    prev_depth() = curval;
    return;
  }
  scanint();
  // A space factor must lie in 1 to 32767; anything else is reported and the current value stays.
  if (curval <= 0 || curval > 32767) {
    printerr(s_as_bad_space_factor);
    help(s_as_bad_space_factor_help);
    interror(curval);
  } else {
    space_factor() = curval;
  }
}

void alterprevgraf() {
  // curlist is the working copy of the innermost level. It is written to the nest so that the
  // search and the store below see current data, and copied back at the end, or a change to the
  // innermost level would be lost.
  nest[nestptr] = curlist;
  // Searches outward for the nearest vertical list, which keeps the line count; it relies on the
  // outermost level being vertical.
  int p = nestptr;
  while (std::abs(nest[p].mode) != vertical_mode) --p;
  scanoptionalequals();
  scanint();
  if (curval < 0) {
    printerr(s_as_bad);
    printcmdchr(cmd_set_prev_graf, 0);
    help(s_as_bad_prevgraf_help);
    interror(curval);
  } else {
    nest[p].prev_graf = curval;
  }
  curlist = nest[nestptr];
}

// The modifier is the index into pagesofar and must be saved before the scan replaces curchr.
void alterpagesofar() {
  const int c = curchr;
  scanoptionalequals();
  scannormaldimen();
  pagesofar[c] = curval;
}

void alterinteger() {
  const int c = curchr;
  scanoptionalequals();
  scanint();
  if (c == set_page_dead_cycles) {
    deadcycles = curval;
  } else if (c == set_page_output_format) {
    setoutputformat(curval);
  } else if (c == set_page_interaction) {
    if (curval < batchmode || curval > errorstopmode) {
      printerr(s_as_bad_interaction);
      help(s_as_bad_interaction_help1, s_as_bad_interaction_help2);
      interror(curval);
    } else {
      // newinteraction takes its mode from curchr, so the checked value is moved there.
      curchr = curval;
      newinteraction();
    }
  } else if (c == set_unicode_input) {
    unicodeinput = curval;  // for the lines read from now on
  } else if (c == set_report_missing_chars) {
    reportmissingchars = curval;
  } else {
    insertpenalties = curval;
  }
}

void alterboxdimen() {
  // The modifier is the offset of the wanted dimension within the box node.
  const int c = curchr;
  scanregisternum();
  pointer b = null;
  if (curval < 256) {
    b = equiv(box_base + curval);
  } else {
    findsaelement(kind_box, curval, false);
    b = curptr == null ? null : value_ptr(curptr);
  }
  scanoptionalequals();
  scannormaldimen();
  // The dimension is scanned even for an empty register, so the input is consumed in both cases,
  // and is then dropped.
  if (b != null) intval(b + c) = curval;
}

void newinteraction() {
  // Ends the current line while the old selector is still in force.
  println();
  interaction = curchr;
  skw_make_ryl_discard_errors = interaction == batchmode;
  selector = interaction == batchmode ? sel_none : sel_terminal;
  // Adding 2 switches the transcript on: no output becomes transcript alone, and terminal becomes
  // terminal with transcript. This depends on the order of the selector values.
  if (logopened) selector += 2;
}

void doassignments() {
  for (;;) {
    do getxtoken(); while (curcmd == cmd_spacer || curcmd == cmd_relax);
    // The command that ended the run stays in curcmd and curchr for the caller to handle.
    if (curcmd <= max_non_prefixed_command) return;
    // Lowered just around the call, so the set-box case reports an error there but works again
    // afterwards.
    setboxallowed = false;
    prefixedcommand();
    setboxallowed = true;
  }
}

}  // namespace xryl
