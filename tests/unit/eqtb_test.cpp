// The equivalents table at start: codes, parameters, levels and the fixed entries.
#include "tables_fixture.h"

namespace tables_test {
namespace {

// Each test in this group gets its own freshly started table from start(0) and only reads it.
// EqtbExtra passes 7 instead, to look at the locations above eqtb_fixed_top.
struct EqtbStart : TablesFixture {
  void SetUp() override { start(0); }
};

TEST_F(EqtbStart, CategoryCodes) {
  // Braces, '#', '&', '$' and '^' start in category 12 just like digits, and so does '\n', while
  // '\r' has 5.
  const struct { int c, cat; } cases[] = {
      {'\\', 0}, {'%', 14}, {'\r', 5}, {' ', 10}, {0, 9},  {127, 15}, {'A', 11},
      {'Z', 11}, {'a', 11}, {'z', 11}, {'0', 12}, {'{', 12}, {'@', 12}, {'[', 12},
      {'`', 12}, {255, 12}, {'\n', 12}, {'#', 12}, {'&', 12}, {'$', 12}, {'^', 12},
  };
  for (auto k : cases) EXPECT_EQ(cat_code(k.c), k.cat) << "character " << k.c;
}

TEST_F(EqtbStart, CaseSpaceFactorMathAndDelimiterCodes) {
  // A letter's math code is 0x7100 plus its character code and a digit's is 0x7000 plus it: 'A' is
  // 0x41, giving 0x7141, and '0' is 0x30, giving 0x7030. The other samples map to themselves.
  // Among these samples only '.' has a delimiter code other than -1.
  const struct { int c, lc, uc, sf, math, del; } cases[] = {
      {'A', 'a', 'A', 999, 0x7141, -1},  {'a', 'a', 'A', 1000, 0x7161, -1},
      {'Z', 'z', 'Z', 999, 0x715A, -1},  {'z', 'z', 'Z', 1000, 0x717A, -1},
      {'0', 0, 0, 1000, 0x7030, -1},     {'9', 0, 0, 1000, 0x7039, -1},
      {'.', 0, 0, 1000, '.', 0},         {'@', 0, 0, 1000, '@', -1},
      {0, 0, 0, 1000, 0, -1},            {255, 0, 0, 1000, 255, -1},
  };
  for (auto k : cases) {
    EXPECT_EQ(lc_code(k.c), k.lc) << k.c;
    EXPECT_EQ(uc_code(k.c), k.uc) << k.c;
    EXPECT_EQ(sf_code(k.c), k.sf) << k.c;
    EXPECT_EQ(math_code(k.c), k.math) << k.c;
    EXPECT_EQ(del_code(k.c), k.del) << k.c;
    // Zero means that the character has no substitution; a real one is stored as 256 * accent +
    // base.
    EXPECT_EQ(eqtb[char_sub_code_base + k.c].hh.rh, 0) << k.c;
  }
}

TEST_F(EqtbStart, ParametersAndRegisters) {
  // The loop visits every integer parameter, so one given a nonzero starting value needs its own
  // case here or the default of 0 fails.
  for (int n = 0; n < int_pars; ++n) {
    int want = 0;
    switch (n) {
      case second_pass_tolerance: want = 10000; break;
      case magnification: want = 1000; break;
      case dead_cycle_limit: want = 25; break;
      case hanging_after_lines: want = 1; break;
      case escape_character: want = 92; break;
      case end_of_line_character: want = 13; break;
      // With the minimum at 256 and the maximum at -1 the range is empty, so no character is
      // substituted until both are set.
      case substitution_min_code: want = 256; break;
      case substitution_max_code: want = -1; break;
      default: break;
    }
    EXPECT_EQ(int_par(n), want) << "integer parameter " << n;
  }
  for (int n = 0; n < 256; ++n) EXPECT_EQ(count(n), 0);
  for (int k = dimen_base; k <= eqtb_fixed_top; ++k) EXPECT_EQ(eqtb[k].hh.rh, 0) << k;
  // From int_base up the levels are read from int_region_levels, not through eq_level as in the
  // regions below.
  for (int k = int_base; k <= eqtb_fixed_top; ++k) EXPECT_EQ(int_region_levels[k], 1) << k;
}

TEST_F(EqtbStart, GlueLocationsShareTheZeroSpecification) {
  // All these locations point to one shared specification, so adding a location to this range also
  // changes the reference count expected below.
  for (int k = glue_base; k < local_base; ++k) {
    EXPECT_EQ(eq_type(k), cmd_glue_ref) << k;
    EXPECT_EQ(eq_level(k), 1) << k;
    EXPECT_EQ(equiv(k), zero_glue_spec) << k;
  }
  // One reference of its own plus one for each of the 530 glue locations.
  EXPECT_EQ(glue_ref_count(zero_glue_spec), null + 1 + 530);
}

TEST_F(EqtbStart, MeaningsByRegion) {
  // Both bounds are inclusive, hence the "- 1" wherever a row ends at the start of the next
  // region.
  const struct { int from, to, type, level; halfword equiv; } regions[] = {
      {active_base, null_cs, cmd_undefined_cs, 0, null},
      {hash_base, frozen_control_sequence - 1, cmd_undefined_cs, 0, null},
      {font_id_base, undefined_control_sequence, cmd_undefined_cs, 0, null},
      {par_shape_loc, display_widow_penalties_loc, cmd_shape_ref, 1, null},
      {token_base, box_base - 1, cmd_undefined_cs, 0, null},
      {box_base, cur_font_loc - 1, cmd_box_ref, 1, null},
      {cur_font_loc, cat_code_base - 1, cmd_data, 1, 0},
  };
  for (auto r : regions)
    for (int k = r.from; k <= r.to; ++k) {
      ASSERT_EQ(eq_type(k), r.type) << k;
      ASSERT_EQ(eq_level(k), r.level) << k;
      ASSERT_EQ(equiv(k), r.equiv) << k;
    }
  // Only type and level are uniform here; the values differ by character and are sampled in the
  // code tests above.
  for (int k = cat_code_base; k < int_base; ++k) {
    ASSERT_EQ(eq_type(k), cmd_data) << k;
    ASSERT_EQ(eq_level(k), 1) << k;
  }
}

TEST_F(EqtbStart, FrozenMarkersAndTheEmptyHash) {
  EXPECT_EQ(eq_type(frozen_dont_expand_cs), cmd_dont_expand);
  EXPECT_EQ(text(frozen_dont_expand_cs), s_dont_expand_text);
  EXPECT_EQ(text(frozen_protection_cs), s_frozen_protection_text);
  EXPECT_EQ(eq_type(frozen_protection_cs), cmd_undefined_cs);
  EXPECT_EQ(text(end_write_cs), s_end_write_text);
  EXPECT_EQ(eq_type(end_write_cs), cmd_outer_call);
  EXPECT_EQ(eq_level(end_write_cs), 1);
  EXPECT_EQ(equiv(end_write_cs), null);
  EXPECT_EQ(hashused, frozen_control_sequence);
  EXPECT_EQ(hashhigh, 0);
  EXPECT_EQ(cscount, 0);
  // The frozen entries already have texts, yet hashused still sits just past this empty range and
  // cscount is 0.
  for (int p = hash_base; p < frozen_control_sequence; ++p) {
    ASSERT_EQ(text(p), 0) << p;
    ASSERT_EQ(next(p), 0) << p;
  }
}

TEST(EqtbExtra, ExtraLocationsStartUndefined) {
  // The empty TestBody makes the fixture instantiable; as gtest does not run SetUp on an object
  // built by hand, start is called directly.
  struct F : TablesFixture {
    void TestBody() override {}
  } f;
  f.start(7);
  for (int k = eqtb_fixed_top + 1; k <= eqtbtop; ++k) {
    EXPECT_EQ(eq_type(k), cmd_undefined_cs) << k;
    EXPECT_EQ(eq_level(k), 0) << k;
    EXPECT_EQ(text(k), 0) << k;
  }
  EXPECT_EQ(int_par(escape_character), 92);  // the integer region is untouched by the extra area
}

}  // namespace
}  // namespace tables_test
