// The chief loop: the character loop against the fixture fonts (ligatures of every
// operation, kerns, boundary programs, the hyphen discretionary, missing characters),
// interword glue and the space factor, the dispatch errors over every illegal pair,
// command tracing, the end of the job and the nest's overflow.
#include <fstream>
#include <iterator>
#include "../../tools/glyformat.h"
#include "control/maincontrol.h"
#include "control/nest.h"
#include "expand_fixture.h"
#include "memory/arith.h"
#include "output/dvi.h"
#include "typeset/pagebuilder.h"

using namespace std::string_literals;

using namespace expand_test;

namespace {

struct ChiefFixture : ExpandFixture {
  void SetUp() override {
    ExpandFixture::SetUp();
    typesetting_setup();
    // Every paragraph here is one line, every job one page, and the output routine keeps
    // the page in box 9 for the cases to look at.
    dimen_par(line_width) = 1000 * 65536;
    dimen_par(page_height) = 1000 * 65536;
    equiv(output_routine_loc) = tokenlist("{\\global\\setbox9\\box255 \\deadcycles=0}");
    cancelboundary = false;
    int_par(default_hyphen_character) = '-';
    cat_code('$') = cmd_math_shift;
    cat_code('^') = cmd_sup_mark;
    cat_code('_') = cmd_sub_mark;
    text_font = loadfont("xrtext");
    ligs_font = loadfont("xrligs");
    cur_font() = text_font;
  }
  int text_font = 0, ligs_font = 0;

  // Starts a table case from a clean state.
  void fresh() {
    TearDown();
    SetUp();
  }

  // Loads share/rylzo/fonts/NAME.gly at its design size into the font tables.
  int loadfont(const std::string& name) {
    std::ifstream in(std::string(XRYL_SHARE_DIR) + "/fonts/" + name + ".gly", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    glyformat::Gly g;
    glyformat::Fault fault;
    EXPECT_TRUE(glyformat::read_gly(bytes, g, fault)) << name << ": " << fault.reason;
    const int f = ++fontptr;
    const scaled size = static_cast<scaled>(g.header[1] >> 4);
    auto bytesof = [](uint32_t w) {
      font_word q;
      q.qqqq.b0 = uint8_t(w >> 24);
      q.qqqq.b1 = uint8_t(w >> 16);
      q.qqqq.b2 = uint8_t(w >> 8);
      q.qqqq.b3 = uint8_t(w);
      return q;
    };
    auto scaledof = [size](uint32_t w) {
      int32_t v = 0;
      glyformat::scale_fix(w, size, v);
      return v;
    };
    int k = fmemptr;
    charbase[f] = k - g.bc;
    for (uint32_t w : g.info) fontinfo[k++] = bytesof(w);
    widthbase[f] = k;
    for (auto* t : {&g.width, &g.height, &g.depth, &g.italic})
      for (uint32_t w : *t) fontinfo[k++].sc = scaledof(w);
    ligkernbase[f] = k;
    for (uint32_t w : g.lig) fontinfo[k++] = bytesof(w);
    kernbase[f] = k - 32768;
    for (uint32_t w : g.kern) fontinfo[k++].sc = scaledof(w);
    parambase[f] = k - 1;
    for (size_t n = 0; n < std::max<size_t>(g.param.size(), 7); ++n)
      fontinfo[k++].sc = n >= g.param.size() ? 0 : n == 0 ? int32_t(g.param[0] >> 4) : scaledof(g.param[n]);
    fmemptr = k;
    fontbc[f] = static_cast<uint8_t>(g.bc);
    fontec[f] = static_cast<uint8_t>(g.ec);
    const int label = glyformat::boundary_label(g);
    bcharlabel[f] = label < 0 ? non_address : ligkernbase[f] + label;
    fontbchar[f] = fontfalsebchar[f] = glyformat::boundary_char(g);
    if (glyformat::exists(g, fontbchar[f])) fontfalsebchar[f] = not_a_char;
    hyphenchar[f] = int_par(default_hyphen_character);
    fontglue[f] = null;
    return f;
  }

  scaled param(int f, int n) { return fontinfo[parambase[f] + n].sc; }
  // The kern of font f's kern table that the description gave as d design units.
  scaled kernvalue(int f, double d) {
    const double want = d * 10 * 65536;  // both fixture fonts are 10pt fonts
    for (int i = kernbase[f] + 32768; i < parambase[f] + 1; ++i)
      if (fontinfo[i].sc - want < 2 && want - fontinfo[i].sc < 2) return fontinfo[i].sc;
    ADD_FAILURE() << "no kern of " << d;
    return 0;
  }

  // Runs the chief loop over text followed by the stop command.
  int runjob(const std::string& text) {
    openfile(text + "\\stop\n");
    return maincontrol();
  }

  // A list in brief: characters as themselves, a ligature as [c:components], a kern as
  // <width in sp>, glue as _, an empty discretionary as |, a box as B, a math node as M.
  std::string brief(pointer p) {
    std::string s;
    for (; p != null; p = link(p)) {
      if (is_char_node(p)) {
        s += static_cast<char>(character(p));
        continue;
      }
      switch (type(p)) {
        case ligature_node:
          s += "[" + std::string(1, static_cast<char>(character(lig_char(p)))) + ":" +
               brief(lig_ptr(p)) + "]";
          break;
        case kern_node: s += "<" + std::to_string(width(p)) + ">"; break;
        case glue_node: s += "_"; break;
        case disc_node: s += "|"; break;
        case hlist_node: s += "B"; break;
        case math_node: s += "M"; break;
        default: s += "?"; break;
      }
    }
    return s;
  }
  // The material of the last box of the page (a paragraph's last line, or a box), without
  // the penalty and glue that end a paragraph; the job's closing empty box is passed over.
  pointer finished() {
    const pointer page = equiv(box_base + 9);
    if (page == null) return null;
    pointer b = null;
    for (pointer p = list_ptr(page); p != null; p = link(p))
      if (!is_char_node(p) && type(p) == hlist_node && list_ptr(p) != null) b = p;
    if (b == null) return null;
    pointer prev = null;
    for (pointer p = list_ptr(b); p != null; prev = p, p = link(p)) {
      const pointer n = link(p);
      if (!is_char_node(p) && type(p) == penalty_node && n != null && !is_char_node(n) &&
          type(n) == glue_node && subtype(n) == last_line_fill_glue + 1) {
        if (prev == null) list_ptr(b) = null;
        else link(prev) = null;
        flushnodelist(p);
        break;
      }
    }
    return list_ptr(b);
  }
  // The last paragraph, without its indentation box.
  std::string paragraph() {
    pointer p = finished();
    if (p != null && !is_char_node(p) && type(p) == hlist_node) p = link(p);
    return brief(p);
  }
  // The first node of the last paragraph of the given type, or null.
  pointer find(quarterword t) {
    for (pointer p = finished(); p != null; p = link(p))
      if (!is_char_node(p) && type(p) == t) return p;
    return null;
  }
  std::string prim(int cmd, int chr) {
    const int k = findprimitive(cmd, chr);
    const str_number s = primitive_defs[k].name;
    return "\\" + (s < 256 ? std::string(1, char(s)) : pooltext(s));
  }
};

// A fresh glue specification of width w with one reference.
pointer spec(scaled w) {
  const pointer g = newspec(zero_glue_spec);
  width(g) = w;
  return g;
}

std::string k(scaled w) { return "<" + std::to_string(w) + ">"; }

TEST_F(ChiefFixture, LigaturesAndKernsOfTheTextFont) {
  const scaled av = kernvalue(text_font, -0.11);  // A followed by V
  struct Case {
    const char* name;
    std::string text, want;
  } cases[] = {
      {"fi", "fi", "[\x0c:fi]"},
      {"fl", "fl", "[\x0d:fl]"},
      {"ff", "ff", "[\x0b:ff]"},
      {"ffi through ff", "ffi", "[\x0e:ffi]"},
      {"ffl through ff", "ffl", "[\x0f:ffl]"},
      {"no program for the pair", "ab", "ab"},
      {"kern pair", "oAV", "oA" + k(av) + "V"},
  };
  for (auto& c : cases) {
    fresh();
    runjob(c.text + "\\relax");
    EXPECT_EQ(paragraph(), c.want) << c.name;
  }
  EXPECT_LT(av, 0);
}

TEST_F(ChiefFixture, BoundaryProgramsAndTheNoBoundaryCommand) {
  const scaled left = kernvalue(text_font, -0.01);  // the left boundary's kern before A
  const scaled fend = kernvalue(text_font, 0.02);   // f before the boundary character
  struct Case {
    const char* name;
    std::string text, want;
  } cases[] = {
      {"left boundary before A", "A\\relax", k(left) + "A"},
      {"right boundary after f", "of o", "of" + k(fend) + "_o"},
      {"right boundary suppressed", "of\\noboundary\\relax", "of"},
      {"left boundary cancelled for one word", "\\noboundary A A\\relax",
       "A_" + k(left) + "A"},
      {"no boundary before a non-character keeps the next word's", "\\noboundary\\relax A\\relax",
       k(left) + "A"},
  };
  for (auto& c : cases) {
    fresh();
    runjob("\\indent " + c.text);
    EXPECT_EQ(paragraph(), c.want) << c.name;
  }
}

TEST_F(ChiefFixture, EveryLigatureOperation) {
  auto kv = [&](int) { return k(kernvalue(ligs_font, 0.1)); };
  struct Case {
    int op;
    std::string text, want;
  } cases[] = {
      {0, "ab", "[X:ab]"},
      {1, "cd", "[Y:c]" + kv(0) + "d"},   // Y's program is consulted with d
      {2, "ef", "e" + kv(1) + "[Z:f]"},   // e's program runs again with Z
      {3, "gh", "g[W:]h"},
      {5, "ij", "[V:i]j"},                 // V passed over: no kern with j
      {6, "kl", "k[U:l]"},                 // k passed over: no kern with U
      {7, "mn", "m[T:]" + kv(4) + "n"},   // T's program still meets n
      {11, "op", "o[S:]p"},               // both passed: S never meets p
  };
  for (auto& c : cases) {
    fresh();
    cur_font() = ligs_font;
    runjob(c.text + "\\relax");
    EXPECT_EQ(paragraph(), c.want) << "operation " << c.op;
  }
}

TEST_F(ChiefFixture, HyphenCharacterGetsADiscretionaryOnlyInAParagraph) {
  runjob("\\hbox{a-b}");
  EXPECT_EQ(brief(finished()), "a-b");  // the box: restricted, no discretionary
  fresh();
  runjob("a-b\\relax");
  EXPECT_EQ(paragraph(), "a-|b");
}

TEST_F(ChiefFixture, MissingCharacterIsReportedAndLeftOut) {
  int_par(trace_missing_chars) = 1;
  runjob("a\\char64 b\\relax");
  EXPECT_EQ(paragraph(), "ab");
  EXPECT_TRUE(printed("Missing character: no @ in font "s)) << output();
  fresh();
  int_par(trace_missing_chars) = 0;
  runjob("a\\char64 b\\relax");
  EXPECT_EQ(paragraph(), "ab");
  EXPECT_FALSE(printed("Missing character: no @ in font "s));
}

// Glue of the space after text, by the rules for the space factor.
TEST_F(ChiefFixture, InterwordGlueFollowsTheSpaceFactor) {
  const scaled space = param(text_font, 2), st = param(text_font, 3), sh = param(text_font, 4),
               extra = param(text_font, 7);
  struct Case {
    const char* name;
    std::string text;
    int sf;  // the space factor the space sees
  } cases[] = {
      {"after a lower-case letter", "a b", 1000},
      {"after an upper-case letter (999)", "A b", 999},
      {"a code of 0 leaves it", "A) b", 999},
      {"3000 after 999 gives 1000", "A. b", 1000},
      {"3000 after 1000 gives 3000", "a. b", 3000},
      {"a second 3000", "A.. b", 3000},
  };
  for (auto& c : cases) {
    fresh();
    sf_code(')') = 0;
    sf_code('.') = 3000;
    runjob(c.text + "\\relax");
    const pointer g = find(glue_node);
    ASSERT_NE(g, null) << c.name;
    const pointer s = glue_ptr(g);
    EXPECT_EQ(width(s), space + (c.sf >= 2000 ? extra : 0)) << c.name;
    EXPECT_EQ(stretch(s), xnoverd(st, c.sf, 1000)) << c.name;
    EXPECT_EQ(shrink(s), xnoverd(sh, 1000, c.sf)) << c.name;
    if (c.sf == 1000)
      EXPECT_EQ(s, fontglue[text_font]) << c.name;  // the cached glue itself
    else
      EXPECT_NE(s, fontglue[text_font]) << c.name;
  }
}

TEST_F(ChiefFixture, ParameterGlueTakesPrecedence) {
  // A non-zero sentence glue is used unchanged at a space factor of 2000 or more.
  const pointer sentence = spec(5 * 65536);
  glue_par(sentence_end_glue) = sentence;
  sf_code('.') = 3000;
  runjob("a. b\\relax");
  pointer g = find(glue_node);
  ASSERT_NE(g, null);
  EXPECT_EQ(glue_ptr(g), sentence);
  EXPECT_EQ(subtype(g), sentence_end_glue + 1);
  // A non-zero interword glue replaces the font's space.
  fresh();
  const pointer word = spec(7 * 65536);
  glue_par(interword_glue) = word;
  runjob("a b\\relax");
  g = find(glue_node);
  ASSERT_NE(g, null);
  EXPECT_EQ(glue_ptr(g), word);
  EXPECT_EQ(subtype(g), interword_glue + 1);
}

TEST_F(ChiefFixture, CachedFontGlueIsSharedUntilTheFontChangesIt) {
  runjob("a b c\\ d\\relax");
  const pointer cached = fontglue[text_font];
  ASSERT_NE(cached, null);
  int shared = 0;
  for (pointer p = finished(); p != null; p = link(p))
    if (!is_char_node(p) && type(p) == glue_node) {
      EXPECT_EQ(glue_ptr(p), cached);
      ++shared;
    }
  EXPECT_EQ(shared, 3);
  EXPECT_EQ(glue_ref_count(cached), null + 3);  // the cache and the three glue nodes
  // A space parameter assignment drops the cache; the next space is built afresh.
  fontinfo[parambase[text_font] + space_code].sc = 123456;
  deleteglueref(cached);
  fontglue[text_font] = null;
  runjob("a b\\relax");
  EXPECT_EQ(width(glue_ptr(find(glue_node))), 123456);
}

TEST_F(ChiefFixture, SpacesOutsideParagraphsAppendNothing) {
  runjob("   \\relax  $ $ a\\relax");
  // Only the space after the formula, in the paragraph, became glue; the formula left its
  // two math boundaries.
  EXPECT_EQ(paragraph(), "MM_a");
  EXPECT_EQ(link(contribution_head()), null);
}

struct Illegal {
  int inmode;  // vertical_mode, horizontal_mode or -math_mode
  int cmd, chr;
};

TEST_F(ChiefFixture, EveryIllegalPairIsReportedAndIgnored) {
  const Illegal cases[] = {
      {vertical_mode, cmd_mac_param, '#'},      {vertical_mode, cmd_vmove, 0},
      {vertical_mode, cmd_vadjust, 0},          {vertical_mode, cmd_ital_corr, 0},
      {vertical_mode, cmd_eq_no, 0},            {vertical_mode, cmd_last_item, 0},
      {horizontal_mode, cmd_mac_param, '#'},    {horizontal_mode, cmd_hmove, 0},
      {horizontal_mode, cmd_eq_no, 0},          {horizontal_mode, cmd_last_item, 0},
      {-math_mode, cmd_mac_param, '#'},         {-math_mode, cmd_hmove, 0},
      {-math_mode, cmd_last_item, 0},
      // privileged commands of math, in an in-line formula
      {-math_mode, cmd_eq_no, 0},               {-math_mode, cmd_halign, 0},
  };
  for (const Illegal& c : cases) {
    fresh();
    const std::string tok = c.cmd == cmd_mac_param ? "#" : prim(c.cmd, c.chr);
    const std::string into = c.inmode == vertical_mode ? "" : c.inmode == horizontal_mode ? "a" : "a$";
    const std::string modename = c.inmode == vertical_mode ? "vertical mode"
                                 : c.inmode == horizontal_mode ? "horizontal mode"
                                                               : "math mode";
    const std::string shown = c.cmd == cmd_mac_param ? "" : tok;
    runjob(into + tok + (c.inmode == -math_mode ? "$" : "") + "\\relax");
    const std::string out = output();
    EXPECT_NE(out.find("! Command "s), std::string::npos) << tok << "\n" << out;
    EXPECT_NE(out.find(shown + " is not allowed in "s + modename), std::string::npos)
        << tok << " in " << modename << "\n"
        << out;
    EXPECT_EQ(history, run_errors) << tok;
    if (c.inmode == horizontal_mode) {
      EXPECT_EQ(paragraph(), "a") << tok;
    }
  }
}

TEST_F(ChiefFixture, MathOnlyCommandOutsideMathOpensAFormula) {
  int_par(trace_command_execution) = 1;
  runjob("^\\relax");
  const std::string out = output();
  EXPECT_NE(out.find("! Missing math shift inserted"s), std::string::npos) << out;
  // The inserted math shift starts a paragraph, is read again to open the formula, in
  // which the superscript character is finally carried out.
  const size_t par = out.find("{vertical mode: ");
  const size_t formula = out.find("{horizontal mode: ");
  const size_t sup = out.find("{math mode: ");
  EXPECT_NE(par, std::string::npos) << out;
  EXPECT_LT(par, formula) << out;
  EXPECT_LT(formula, sup) << out;
}

TEST_F(ChiefFixture, CommandTracingAnnouncesEachModeOnce) {
  int_par(trace_command_execution) = 1;
  runjob("\\relax\\relax a\\relax");
  const std::string relax = "\\relax"s;
  const std::string out = output();
  const std::string want = "{vertical mode: " + relax + "}\n{" + relax + "}\n";
  EXPECT_NE(out.find(want), std::string::npos) << out;
  EXPECT_NE(out.find("{horizontal mode: "), std::string::npos) << out;
  EXPECT_NE(out.find("}\n{" + relax + "}\n"), std::string::npos) << out;
  EXPECT_NE(out.find("{vertical mode: \\stop}"s), std::string::npos) << out;
}

TEST_F(ChiefFixture, StopEndsOnlyAnEmptyOuterJob) {
  equiv(output_routine_loc) = null;  // the forced page goes out through the default output
  // Inside a vertical box's list (internal vertical mode) the stop command is illegal.
  pushnest();
  mode() = -vertical_mode;
  prev_depth() = depth_ignored;
  EXPECT_FALSE(itsallover());
  EXPECT_NE(output().find(" is not allowed in internal vertical mode"s), std::string::npos);
  popnest();
  // With material waiting, the page is forced out and the stop command is read again.
  tail_append(newpenalty(0));
  curcmd = cmd_stop;
  curchr = stop_code;
  curtok = cs_token_flag + make("stop"s);
  EXPECT_FALSE(itsallover());
  getnext();
  EXPECT_EQ(curcmd, cmd_stop);  // it comes back
  EXPECT_EQ(head(), tail());    // box, fill glue and penalty went to the page builder
  EXPECT_TRUE(itsallover());
  deadcycles = 1;
  EXPECT_FALSE(itsallover());
  // The dump command's modifier is what the loop returns.
  deadcycles = 0;
  openfile("\\dumpformat\n"s);
  EXPECT_EQ(maincontrol(), dump_code);
}

TEST_F(ChiefFixture, EveryJobTokensComeFirst) {
  const pointer r = getavail();
  token_ref_count(r) = null;
  const pointer t = getavail();
  info(t) = 256 * cmd_letter + 'o';
  link(r) = t;
  equiv(every_job_loc) = r;
  runjob("b\\relax");
  EXPECT_EQ(paragraph(), "ob");
}

TEST_F(ChiefFixture, NormMinClampsToTheHyphenationRange) {
  EXPECT_EQ(normmin(0), 1);
  EXPECT_EQ(normmin(-4), 1);
  EXPECT_EQ(normmin(5), 5);
  EXPECT_EQ(normmin(63), 63);
  EXPECT_EQ(normmin(70), 63);
}

TEST_F(ChiefFixture, DisabledDirectionCommandIsRefused) {
  int_par(bidi_state) = 0;
  curcmd = cmd_valign;
  curchr = begin_ltr_code;
  EXPECT_FALSE(Xrylenabled(int_par(bidi_state) > 0, curcmd, curchr));
  EXPECT_NE(output().find(" needs an extended feature that is switched off"s), std::string::npos);
  EXPECT_TRUE(Xrylenabled(true, curcmd, curchr));
}

TEST_F(ChiefFixture, NestKeepsTheEnclosingListsAndStopsAtItsSize) {
  line = 17;
  pushnest();
  mode() = horizontal_mode;
  EXPECT_EQ(nestptr, 1);
  EXPECT_EQ(nest[0].mode, vertical_mode);
  EXPECT_EQ(nest[0].head, contribution_head());
  EXPECT_EQ(head(), tail());
  EXPECT_EQ(mode_line(), 17);
  EXPECT_EQ(link(head()), null);
  const int used = dynused;
  popnest();
  EXPECT_EQ(dynused, used - 1);
  EXPECT_EQ(mode(), vertical_mode);
  EXPECT_EQ(tail(), contribution_head());
  EXPECT_EXIT(
      {
        termout = stderr;
        for (int n = 0; n <= nestsize; ++n) pushnest();
      },
      ::testing::ExitedWithCode(1), "semantic nest size=40");
}

}  // namespace
