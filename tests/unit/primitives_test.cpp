// The primitives: how many of each command every mode enters, the remembered and frozen
// locations, and the command printer for every primitive and for the other meanings.
#include <map>
#include "memory/cmdchr.h"
#include "tables_fixture.h"

namespace tables_test {
namespace {

// Each test starts from tables set up by start(0) and calls initprim itself, so it can set subrylp
// beforehand or add the extended set afterwards. counts() then reads back what was entered and is
// compared with the table in expected(), while the later tests look at single locations and at
// what printcmdchr makes of them.
struct Prims : TablesFixture {
  void SetUp() override { start(0); }
  // Primitives entered per command: every defined single-character or hashed location.
  std::map<int, int> counts() {
    std::map<int, int> n;
    // Single-character names have their own range, indexed by character code, so the level alone
    // shows that one is defined.
    for (int p = single_base; p < null_cs; ++p)
      if (eq_level(p) == 1) ++n[eq_type(p)];
    // A hashed location counts only if it has a name and is defined at level 1. The scan stops
    // before frozen_control_sequence so that the frozen duplicates of primitives such as \relax
    // are not counted a second time.
    for (int p = hash_base; p < frozen_control_sequence; ++p)
      if (text(p) != 0 && eq_level(p) == 1) ++n[eq_type(p)];
    return n;
  }
  static int total(const std::map<int, int>& m) {
    int t = 0;
    for (auto& [c, n] : m) t += n;
    return t;
  }
};

// The per-command counts of compatibility mode and what extended mode adds.
std::map<int, int> expected(bool extended, bool subst) {
  // Each row gives the commands that share a count, the count in compatibility mode and the number
  // extended mode adds to it. Command 70, for example, has 6 entries and gains 24, so it must show
  // 30. The compat column sums to 337 over all commands and the ext column to 66; subst adds two
  // entries to command 73 and one to command 95.
  const struct { std::vector<int> cmds; int compat, ext; } rows[] = {
      {{0, 4, 13, 15, 17, 32, 34, 35, 36, 37, 38, 39, 40, 41, 42, 44, 45, 46, 54, 55, 56,
        61, 62, 63, 64, 65, 66, 67, 71, 77, 80, 87, 88, 90, 91, 92, 98, 103, 107}, 1, 0},
      {{5, 14, 21, 22, 23, 43, 47, 48, 58, 60, 78, 79, 94}, 2, 0}, {{99}, 4, 0}, {{16}, 4, 0},
      {{18}, 1, 1}, {{19}, 4, 3}, {{20}, 7, 0}, {{24}, 2, 2}, {{25, 51, 83, 86}, 3, 0},
      {{26, 27}, 5, 0}, {{28, 29, 30}, 1, 0}, {{31, 53}, 4, 0}, {{33}, 1, 4}, {{49}, 2, 1},
      {{50}, 10, 0}, {{52, 59, 85}, 6, 0}, {{57}, 2, 0}, {{70}, 6, 24}, {{72}, 9, 1},
      {{73}, subst ? 57 : 55, 10}, {{74}, 21, 0}, {{75}, 15, 0}, {{76}, 3, 0}, {{81}, 8, 0},
      {{82}, 5, 1}, {{84}, 1, 4}, {{89}, 4, 0}, {{93}, 3, 1}, {{95}, subst ? 8 : 7, 0},
      {{96, 102}, 1, 1}, {{97, 100}, 4, 0}, {{104}, 2, 1}, {{105}, 17, 3}, {{106}, 3, 0},
      {{108}, 9, 1}, {{109}, 1, 2}, {{110}, 5, 5},
  };
  std::map<int, int> m;
  // Every compat count is at least 1, so the map holds no zero entries. It therefore equals
  // counts() only if no command outside the rows has gained a primitive, and a new primitive needs
  // its row changed as well as the totals in the tests.
  for (auto& r : rows)
    for (int c : r.cmds) m[c] = r.compat + (extended ? r.ext : 0);
  return m;
}

TEST_F(Prims, CountsPerCommand) {
  initprim();
  EXPECT_EQ(counts(), expected(false, false));
  // 327 (the classic engine and the text layer's two) with the output format parameter
  // (command 82), the two image-size commands (108), the two pattern commands (99), and
  // the input's file name (108) and error form (70), and the character commands of the
  // three other layouts (16, beside \char).
  EXPECT_EQ(total(counts()), 337);
  EXPECT_FALSE(subrylenabledp);
  // The extended names go into the same tables on top of the first set, so the second comparison
  // is cumulative: 337 + 66 = 403.
  init_extended_primitives();
  EXPECT_EQ(counts(), expected(true, false));
  EXPECT_EQ(total(counts()), 337 + 66);
  EXPECT_TRUE(nonewcontrolsequence);
}

TEST_F(Prims, CountsWithTheSubstitutionExtension) {
  // Must be set before initprim, which enters the extension's names and turns on subrylenabledp
  // only when it finds this flag set.
  subrylp = true;
  initprim();
  EXPECT_EQ(counts(), expected(false, true));
  EXPECT_EQ(total(counts()), 340);  // the three of the substitution extension too
  EXPECT_TRUE(subrylenabledp);
  const int p = find("charsubdef");
  EXPECT_EQ(eq_type(p), cmd_shorthand_def);
  EXPECT_EQ(equiv(p), char_sub_def_code);
}

TEST_F(Prims, SubstitutionAndExtendedNamesAbsentInCompatibilityMode) {
  initprim();
  // The first three names need subrylp and the last three need init_extended_primitives. Neither
  // is in force here, so each lookup must end at undefined_control_sequence.
  for (const char* name : {"charsubdef", "substitutionmaxcode", "substitutionmincode",
                           "protected", "bidistate", "unless"})
    EXPECT_EQ(find(name), undefined_control_sequence) << name;
}

TEST_F(Prims, RememberedAndFrozenLocations) {
  initprim();
  // parloc is a table location, while partoken is the same location in token form, with
  // cs_token_flag added.
  EXPECT_EQ(parloc, find("endpar"));
  EXPECT_EQ(partoken, cs_token_flag + parloc);
  EXPECT_EQ(eq_type(parloc), cmd_par_end);
  EXPECT_EQ(writeloc, find("write"));
  EXPECT_EQ(eq_type(writeloc), cmd_extension);
  EXPECT_EQ(equiv(writeloc), write_node_code);
  // Each frozen location must match the primitive of the given name in text, command and operand.
  // A change to one of these primitives in initprim has to reach its frozen copy too.
  const struct { int frozen; const char* name; int cmd, chr; } copies[] = {
      {frozen_cr_cs, "rowend", cmd_car_ret, cr_code},
      {frozen_end_group_cs, "endgroup", cmd_end_group, 0},
      {frozen_right_cs, "right", cmd_left_right, 31},
      {frozen_fi_cs, "fi", cmd_fi_or_else, fi_code},
      {frozen_relax_cs, "relax", cmd_relax, relax_code},
      {frozen_null_font_cs, "nullfont", cmd_set_font, 0},
  };
  for (auto c : copies) {
    const int p = find(c.name);
    // Compares string numbers, so the copy must share the very same pool string; the next check
    // then compares the spelling.
    EXPECT_EQ(text(c.frozen), text(p)) << c.name;
    EXPECT_EQ(str(text(c.frozen)), c.name);
    EXPECT_EQ(eq_type(c.frozen), c.cmd) << c.name;
    EXPECT_EQ(equiv(c.frozen), c.chr) << c.name;
    EXPECT_EQ(eq_level(c.frozen), 1) << c.name;
  }
  // These two have no named primitive to be compared with. They differ only in their command and
  // share one operand and one text.
  EXPECT_EQ(eq_type(frozen_end_template_cs), cmd_end_template);
  EXPECT_EQ(eq_type(frozen_endv_cs), cmd_endv);
  for (int p : {frozen_end_template_cs, frozen_endv_cs}) {
    EXPECT_EQ(equiv(p), memtop - 11);  // the fixed empty token list
    EXPECT_EQ(eq_level(p), 1);
    EXPECT_EQ(text(p), s_end_template_text);
  }
  EXPECT_EQ(find("endtemplate"), undefined_control_sequence);  // unreachable by name
}

// Every entered primitive, wherever it landed, prints as its own escaped name; the null
// font's identifier is a font selection and says so.
TEST_F(Prims, EveryPrimitivePrintsAsItsName) {
  // Turns on the extension as well as the extended set, so that the largest set of names, 340 + 66
  // = 406, goes through the printer.
  subrylp = true;
  initprim();
  init_extended_primitives();
  // Counts the checks made, so that a scan that skips locations fails instead of passing with
  // fewer comparisons.
  int seen = 0;
  auto check = [&](int p, const std::string& name) {
    ++seen;
    const std::string want = eq_type(p) == cmd_set_font ? "select font " + name : "\\" + name;
    EXPECT_EQ(printed([&] { printcmdchr(eq_type(p), equiv(p)); }), want) << name;
  };
  for (int p = single_base; p < null_cs; ++p)
    if (eq_level(p) == 1) check(p, std::string(1, static_cast<char>(p - single_base)));
  // Unlike counts(), this loop does not test the level, so a name left in the table without a
  // definition would also be checked and would upset the final total.
  for (int p = hash_base; p < frozen_control_sequence; ++p)
    if (text(p) != 0) check(p, str(text(p)));
  EXPECT_EQ(seen, 340 + 66);
}

TEST_F(Prims, OtherMeaningsInWords) {
  initprim();
  int_par(escape_character) = '\\';
  // A macro body: reference count, then the protected marker when protected.
  const pointer plain = 500, prot = 510;
  // The printer tells the two bodies apart by the first token after the reference count:
  // end_match_token at 501 gives a plain macro, protected_token at 511 adds the \protected prefix.
  link(plain) = 501;
  info(501) = end_match_token;
  link(501) = null;
  link(prot) = 511;
  info(511) = protected_token;
  link(511) = null;
  // A sparse dimension register numbered 300 (its key below 32 holds the kind times 16).
  const pointer sparse = 520;
  // 300 is 18 * 16 + 12, so the 12 added to the kind is the last base-16 digit of the register
  // number. The full number is stored in the second word, where the printer can find it.
  type(sparse) = 16 * register_dimen + 12;
  link(sparse + 1) = 300;
  // What chr means depends on cmd: a character code, a table location, a small code or a memory
  // pointer. Several commands therefore appear twice, to reach both branches. cmd_assign_glue
  // prints \glue7 for a location counted from skip_base but a parameter name for one counted from
  // glue_base, and cmd_register takes either a register kind or a pointer to a sparse register.
  // The last three rows cover an extension code with no name and command codes just outside the
  // range at either end.
  const struct { int cmd; halfword chr; const char* text; } cases[] = {
      {cmd_left_brace, '{', "group-opening character {"},
      {cmd_right_brace, '}', "group-closing character }"},
      {cmd_math_shift, '$', "math-shift character $"},
      {cmd_tab_mark, '&', "alignment tab character &"},
      {cmd_tab_mark, span_code, "\\span"},
      {cmd_mac_param, '#', "parameter character #"},
      {cmd_sup_mark, '^', "superscript character ^"},
      {cmd_sub_mark, '_', "subscript character _"},
      {cmd_endv, 0, "end of alignment entry"},
      {cmd_spacer, ' ', "space character  "},
      {cmd_letter, 'A', "letter A"},
      {cmd_other_char, '1', "other character 1"},
      {cmd_char_given, 0x41, "\\char\"41"},
      {cmd_math_given, 0x7161, "\\mathchar\"7161"},
      {cmd_relax, no_expand_flag, "\\relax"},
      {cmd_math_style, 3, "\\textstyle"},  // a cramped style
      {cmd_if_test, negated_if_offset + if_odd_code, "\\unless\\ifodd"},
      {cmd_assign_int, count_base + 5, "\\integer5"},
      {cmd_assign_int, int_base + substitution_min_code, "\\substitutionmincode"},
      {cmd_assign_dimen, scaled_base + 255, "\\dimension255"},
      {cmd_assign_glue, skip_base + 7, "\\glue7"},
      {cmd_assign_glue, glue_base + last_line_fill_glue, "\\lastlinefillglue"},
      {cmd_assign_mu_glue, mu_skip_base + 2, "\\mathglue2"},
      {cmd_assign_mu_glue, glue_base + thick_math_glue, "\\thickmathglue"},
      {cmd_assign_toks, toks_base + 9, "\\tokens9"},
      {cmd_assign_toks, err_help_loc, "\\errorhelptokens"},
      {cmd_register, register_glue, "\\glue"},
      {cmd_register, sparse, "\\dimension300"},
      {cmd_undefined_cs, null, "undefined"},
      {cmd_call, plain, "macro"},
      {cmd_long_call, plain, "\\long macro"},
      {cmd_outer_call, plain, "\\outer macro"},
      {cmd_long_outer_call, plain, "\\long\\outer macro"},
      {cmd_call, prot, "\\protected macro"},
      {cmd_long_outer_call, prot, "\\protected\\long\\outer macro"},
      {cmd_end_template, memtop - 11, "end of alignment template"},
      {cmd_dont_expand, 0, "unexpanded-token marker"},
      {cmd_glue_ref, 0, "glue reference"},
      {cmd_shape_ref, null, "shape reference"},
      {cmd_box_ref, null, "box reference"},
      {cmd_data, 0, "table value"},
      {cmd_set_font, 0, "select font nullfont"},
      {cmd_extension, 77, "[unknown command code]"},
      {max_command_code + 1, 0, "[unknown command code]"},
      {-1, 0, "[unknown command code]"},
  };
  for (auto k : cases)
    EXPECT_EQ(printed([&] { printcmdchr(k.cmd, k.chr); }), k.text) << k.cmd << "," << k.chr;
}

TEST_F(Prims, ParameterNames) {
  // int_pars, dimen_pars and glue_pars are the first numbers past the end of their tables, and -1
  // lies just below the start; such numbers must give the bracketed text instead of a name.
  // printskipparam covers ordinary and math glue alike.
  const struct { void (*f)(int); int n; const char* text; } cases[] = {
      {printparam, first_pass_tolerance, "\\firstpasstolerance"},
      {printparam, bidi_state, "\\bidistate"},
      {printparam, int_pars, "[unknown integer parameter]"},
      {printparam, -1, "[unknown integer parameter]"},
      {printlengthparam, paragraph_indent, "\\paragraphindent"},
      {printlengthparam, final_pass_stretch, "\\finalpassstretch"},
      {printlengthparam, dimen_pars, "[unknown dimension parameter]"},
      {printskipparam, interline_glue, "\\interlineglue"},
      {printskipparam, thin_math_glue, "\\thinmathglue"},
      {printskipparam, glue_pars, "[unknown glue parameter]"},
  };
  for (auto k : cases) EXPECT_EQ(printed([&] { k.f(k.n); }), k.text) << k.n;
}

}  // namespace
}  // namespace tables_test
