// Tests of the scanners: integers, dimensions and units, glue, keywords, internal
// quantities and the expressions, with the errors and their replacement values.
#include "scan_fixture.h"
#include "memory/savestack.h"
#include "typeset/pack.h"

using namespace std::string_literals;

namespace scantest {

// One row of the tables below: the text to feed, the value expected in curval and the expected
// error count. Where a loop calls SetUp for each row the count starts at zero; the register test
// keeps one state, so its rows hold running totals.
struct Case {
  const char* input;
  int32_t value;
  int errors;  // how many errors the scan reports
};

using Scanning = ScanFixture;

// Signs before a number multiply, so two minus signs cancel. '777 is octal: 7*64 + 7*8 + 7 = 511.
// The largest value is 2147483647 in each base; a larger number is replaced by it with one error,
// while input with no digit at all gives 0 with one error.
TEST_F(Scanning, Integers) {
  const Case cases[] = {
      {"123 ", 123, 0},
      {"-+-65 ", 65, 0},
      {"- -65 ", 65, 0},
      {"-65 ", -65, 0},
      {"'777 ", 511, 0},
      {"'17777777777 ", 2147483647, 0},
      {"\"7FFFFFFF ", 2147483647, 0},
      {"\"80000000 ", 2147483647, 1},
      {"2147483647 ", 2147483647, 0},
      {"2147483648 ", 2147483647, 1},
      {"99999999999 ", 2147483647, 1},  // reported once, however many digits follow
      {"\"f", 0, 1},
      {"x", 0, 1},
  };
  for (const Case& c : cases) {
    // The framework has already called SetUp before the body; calling it again for each row gives
    // the row fresh input and a zero error count, so that one failing input cannot disturb the
    // next.
    SetUp();
    feed(c.input);
    scanint();
    EXPECT_EQ(curval, c.value) << c.input;
    EXPECT_EQ(errorcount, c.errors) << c.input;
    TearDown();
  }
  // The framework runs TearDown once more after the body, so the state that the last row tore down
  // has to be built again first.
  SetUp();
}

// A constant that is not one character is replaced by the code of the digit '0', which is 48, and
// not by the number zero.
TEST_F(Scanning, CharacterConstants) {
  const Case cases[] = {
      {"`a ", 'a', 0},     {"- -`A ", 65, 0},    {"-`A ", -65, 0},
      {"`\\a x", 'a', 0}, {"`\\% ", '%', 0},    {"`~ ", '~', 0},  // active character
      {"`{ ", '{', 0},     {"`} ", '}', 0},      {"`\\ab ", '0', 1},  // not one character
  };
  for (const Case& c : cases) {
    SetUp();
    feed(c.input);
    scanint();
    EXPECT_EQ(curval, c.value) << c.input;
    EXPECT_EQ(errorcount, c.errors) << c.input;
    EXPECT_EQ(alignstate, 1000000) << c.input;  // a brace read as a code does not count
    TearDown();
  }
  SetUp();
  // After a code, one optional space goes; a name that is too long is read again.
  feed("`a  x");
  scanint();
  EXPECT_EQ(rest(), tokens("x"));
  feed("`\\ab x");
  scanint();
  EXPECT_EQ(rest(), tokens("\\ab x"));
}

TEST_F(Scanning, RegistersAboveTheCompatibilityLimit) {
  define("count", cmd_register, register_int);
  feed("\\count300 ");
  scanint();
  EXPECT_EQ(curval, 0);
  EXPECT_EQ(errorcount, 1);  // only 0 .. 255 here
  set_register_limit(true);
  findsaelement(kind_int, 300, true);
  // findsaelement leaves the element for register 300 in curptr, so this assignment has to follow
  // it before anything else moves curptr.
  int_value(curptr) = 77;
  const Case cases[] = {{"\\count300 ", 77, 1}, {"\\count301 ", 0, 1},
                        {"\\count32768 ", 0, 2}};
  // The rows share one state because they need the raised limit and the value stored above.
  // Register 301 was not given a value here and reads as 0 without an error; 32768 is out of range
  // even now and raises the total from 1 to 2.
  for (const Case& c : cases) {
    feed(c.input);
    scanint();
    EXPECT_EQ(curval, c.value) << c.input;
    EXPECT_EQ(errorcount, c.errors) << c.input;  // counted from the one above
  }
}

TEST_F(Scanning, AnIntegerFromADimension) {
  define("dimenpar", cmd_assign_dimen, dimen_base + line_width);
  dimen_par(line_width) = 98304;  // 1.5pt
  feed("-\\dimenpar ");
  scanint();
  // A dimension used as an integer yields its number of scaled points, 1.5 * 65536 = 98304, and
  // the sign read before it still applies.
  EXPECT_EQ(curval, -98304);
  EXPECT_EQ(errorcount, 0);
}

TEST_F(Scanning, AMissingHexDigitIsReadAgain) {
  // The lower-case f is not accepted as a hexadecimal digit, so the quote mark is followed by no
  // digit.
  feed("\"f");
  scanint();
  EXPECT_EQ(curval, 0);
  EXPECT_TRUE(shows("A number is missing here"));
  EXPECT_EQ(rest(), tokens("f"));
}

TEST_F(Scanning, OneSpaceAfterANumberIsAbsorbed) {
  feedtokens(tokens("12  x"));  // two space tokens, as a macro body can hold
  scanint();
  // One blank is absorbed as the end of the number; the second must survive, which shows that the
  // scanner does not skip blanks in a run.
  EXPECT_EQ(rest(), tokens(" x"));
}

// Results are cut to whole scaled points: an inch is 72.27pt, so 1.5in is 108.405pt or
// 7104430.08sp, stored as 7104430. The limit is 1073741823, one less than 16384 * 65536, which is
// why 16384pt is replaced by it with an error while 16383.99998pt passes.
TEST_F(Scanning, DimensionsInEveryUnit) {
  // 1.5 of each unit, converted as the unit ratio and the rounding of the fraction give.
  const Case cases[] = {
      {"1.5pt", 98304, 0},       {"1,5pt", 98304, 0},      {"1.5PT", 98304, 0},
      {"1in", 4736286, 0},       {"1.5in", 7104430, 0},    {"1.5pc", 1179648, 0},
      {"1cm", 1864679, 0},       {"1.5cm", 2797019, 0},    {"1.5mm", 279701, 0},
      {"1.5bp", 98672, 0},       {"1.5dd", 105186, 0},     {"1.5cc", 1262233, 0},
      {"1sp", 1, 0},             {"1.7sp", 1, 0},          {"-.5pt", -32768, 0},
      {"16383.99998pt", 1073741823, 0},
      {"16384pt", 1073741823, 1},
      {"1.000000000000000019pt", 65536, 0},  // digits beyond 17 do not count
      {"3xyz", 3 * 65536, 1},                // no unit: points
  };
  for (const Case& c : cases) {
    SetUp();
    feed(std::string(c.input) + " ");
    scannormaldimen();
    EXPECT_EQ(curval, c.value) << c.input;
    EXPECT_EQ(errorcount, c.errors) << c.input;
    TearDown();
  }
  SetUp();
}

TEST_F(Scanning, TrueUnitsUndoTheMagnification) {
  int_par(magnification) = 2000;
  feed("2.5truept ");
  scannormaldimen();
  // At magnification 2000 everything is doubled later, so a true length is stored divided by 2:
  // 2.5pt becomes 1.25pt, or 81920sp.
  EXPECT_EQ(curval, 81920);  // 1.25pt
  EXPECT_EQ(magset, 2000);
  // The largest magnification with a large value: no overflow, just the scaled result.
  SetUp();
  int_par(magnification) = 32768;
  feed("16383.99998truept ");
  scannormaldimen();
  // The intermediate product 1073741823 * 1000 does not fit in 32 bits, so a plain multiplication
  // before the division would go wrong here.
  EXPECT_EQ(curval, 32767999);  // 16383.99998pt / 32.768
  EXPECT_EQ(errorcount, 0);
}

TEST_F(Scanning, MagnificationOutOfRangeOrChanged) {
  for (int bad : {0, 40000}) {
    SetUp();
    int_par(magnification) = bad;
    preparemag();
    EXPECT_EQ(int_par(magnification), 1000);
    EXPECT_EQ(errorcount, 1);
    TearDown();
  }
  SetUp();
  // The first call fixes the magnification in force; the later change to 2000 is then an error,
  // and the parameter goes back to 1000.
  preparemag();
  int_par(magnification) = 2000;
  preparemag();
  EXPECT_EQ(int_par(magnification), 1000);
  EXPECT_EQ(errorcount, 1);
}

TEST_F(Scanning, FontRelativeUnits) {
  // The units em and ex are read from the current font, so these values matter only while
  // null_font is the current one.
  font_param(null_font, quad_code) = 10 * 65536;  // quad
  font_param(null_font, x_height_code) = 4 * 65536;  // x-height
  feed("2.5em ");
  scannormaldimen();
  EXPECT_EQ(curval, 25 * 65536);
  feed("2ex ");
  scannormaldimen();
  EXPECT_EQ(curval, 8 * 65536);
}

TEST_F(Scanning, AnInternalUnitMultiplies) {
  define("dimenpar", cmd_assign_dimen, dimen_base + line_width);
  dimen_par(line_width) = 2 * 65536;
  // An internal dimension may stand where a unit is expected, and the number before it is a
  // factor: 1.5 * 2pt = 3pt.
  feed("1.5\\dimenpar ");
  scannormaldimen();
  EXPECT_EQ(curval, 3 * 65536);
}

TEST_F(Scanning, GlueWithInfiniteOrders) {
  feed("1pt plus 2fil minus 3fill\\relax");
  scannormalglue();
  pointer g = curval;
  EXPECT_EQ(width(g), 65536);
  // The amount of an infinite stretch is stored as if it were in points, 2 * 65536 for 2fil; the
  // order is kept apart from it.
  EXPECT_EQ(stretch(g), 2 * 65536);
  EXPECT_EQ(stretch_order(g), fil);
  EXPECT_EQ(shrink(g), 3 * 65536);
  EXPECT_EQ(shrink_order(g), fill);
  deleteglueref(g);

  // Each further l raises the order by one, and neither blanks between the letters nor their case
  // matter.
  feed("0pt plus 1fil L l\\relax");
  scannormalglue();
  EXPECT_EQ(stretch_order(curval), filll);
  EXPECT_EQ(errorcount, 0);
  deleteglueref(curval);

  // One l too many is reported, and the order stays at filll.
  feed("0pt plus 1fillll\\relax");
  scannormalglue();
  EXPECT_EQ(stretch_order(curval), filll);
  EXPECT_EQ(errorcount, 1);
  deleteglueref(curval);
}

TEST_F(Scanning, MathGlueNeedsMathUnits) {
  feed("3mu plus 1mu\\relax");
  scanmuglue();
  EXPECT_EQ(width(curval), 3 * 65536);
  EXPECT_EQ(stretch(curval), 65536);
  deleteglueref(curval);
  // Drains the \relax left over from the first glue, so that the last check sees only what the
  // second input leaves.
  rest();
  feed("3pt\\relax");
  scanmuglue();
  EXPECT_EQ(errorcount, 1);  // mu assumed; the p and t stay
  EXPECT_EQ(width(curval), 3 * 65536);
  deleteglueref(curval);
  EXPECT_EQ(rest(), tokens("pt\\relax"));
}

TEST_F(Scanning, KeywordCutShortIsPutBackInOrder) {
  feed(" plx");
  EXPECT_FALSE(scankeyword(s_kw_plus));
  // The blank skipped before the word is not given back, even when the match fails.
  EXPECT_EQ(rest(), tokens("plx"));
  feed("  Plus!");
  EXPECT_TRUE(scankeyword(s_kw_plus));
  EXPECT_EQ(rest(), tokens("!"));
}

TEST_F(Scanning, RangeScannersReplaceByZero) {
  struct R {
    void (*scan)();
    const char* input;
    int32_t value;
  };
  const R cases[] = {
      {scaneightbitint, "255", 255},         {scaneightbitint, "256", 0},
      {scancharnum, "-1", 0},                {scanfourbitint, "16", 0},
      {scanfifteenbitint, "32767", 32767},   {scanfifteenbitint, "32768", 0},
      {scantwentysevenbitint, "134217728", 0}, {scanregisternum, "256", 0},
  };
  for (const R& c : cases) {
    SetUp();
    feed(std::string(c.input) + " ");
    c.scan();
    EXPECT_EQ(curval, c.value) << c.input;
    // Zero doubles as the mark of a refused value, so a row whose legal result is zero would not
    // fit this table.
    EXPECT_EQ(errorcount, c.value == 0 ? 1 : 0) << c.input;
    TearDown();
  }
  SetUp();
}

TEST_F(Scanning, MissingLeftBraceIsAssumed) {
  feed("x");
  const int before = alignstate;
  scanleftbrace();
  EXPECT_EQ(curcmd, cmd_left_brace);
  // The assumed brace is counted as if it had been read, so that a later right brace balances it.
  EXPECT_EQ(alignstate, before + 1);
  EXPECT_EQ(errorcount, 1);
  EXPECT_EQ(rest(), tokens("x"));
}

TEST_F(Scanning, RuleSpecificationsLastValueWins) {
  // scanrulespec learns the kind of rule from curcmd, which decides the dimensions that apply when
  // no keyword gives them.
  curcmd = cmd_vrule;
  feed("height 2pt width 1pt height 3pt\\relax");
  const pointer r = scanrulespec();
  EXPECT_EQ(width(r), 65536);
  EXPECT_EQ(height(r), 3 * 65536);
  EXPECT_TRUE(is_running(depth(r)));
  // The \relax that ended the first specification is still waiting, so this scan finds no keyword
  // and the defaults of a horizontal rule show.
  curcmd = cmd_hrule;
  const pointer h = scanrulespec();
  EXPECT_EQ(height(h), default_rule);
  EXPECT_EQ(depth(h), 0);
  EXPECT_TRUE(is_running(width(h)));
}

TEST_F(Scanning, InternalQuantitiesAndCoercion) {
  define("skippar", cmd_assign_glue, glue_base + interword_glue);
  define("count", cmd_register, register_int);
  const pointer g = newspec(zero_glue_spec);
  width(g) = 5 * 65536;
  stretch(g) = 65536;
  glue_par(interword_glue) = g;
  count(7) = 42;
  feed("\\skippar");
  // Expands and reads the next token into curcmd and curchr, from which scansomethinginternal
  // takes the quantity.
  getxtoken();
  scansomethinginternal(lvl_int, false);  // glue to its width, used as an integer
  EXPECT_EQ(curval, 5 * 65536);
  EXPECT_EQ(curvallevel, lvl_int);
  feed("\\skippar");
  getxtoken();
  scansomethinginternal(lvl_glue, true);  // negated: a new specification
  // The parameter still points to g, so negating in place would change the parameter itself.
  EXPECT_NE(curval, g);
  EXPECT_EQ(width(curval), -5 * 65536);
  EXPECT_EQ(stretch(curval), -65536);
  feed("\\count7 ");
  scanint();
  EXPECT_EQ(curval, 42);
  feed("\\relax");
  getxtoken();
  scansomethinginternal(lvl_int, false);  // not a quantity
  EXPECT_EQ(curval, 0);
  EXPECT_EQ(errorcount, 1);
}

TEST_F(Scanning, LastNodeTypeOfTheCurrentList) {
  mode() = horizontal_mode;
  // With head and tail on the same node the list is empty, for which the answer is -1.
  head() = tail() = getavail();
  curchr = last_node_type_code;
  curcmd = cmd_last_item;
  scansomethinginternal(lvl_int, false);
  EXPECT_EQ(curval, -1);
  link(head()) = newpenalty(10);
  tail() = link(head());
  curchr = last_node_type_code;
  curcmd = cmd_last_item;
  scansomethinginternal(lvl_int, false);
  EXPECT_EQ(curval, 13);
  curchr = last_penalty_code;
  curcmd = cmd_last_item;
  scansomethinginternal(lvl_int, false);
  EXPECT_EQ(curval, 10);
}

// Expressions: the level is chosen in curvallevel before the scan.
TEST_F(Scanning, Expressions) {
  struct E {
    int level;
    const char* input;
    int32_t value;
    int errors;
  };
  // A product followed by a division is rounded once: 7*11/3 is 77/3 = 25.67, so 26, whereas
  // rounding 11/3 first would give 28. Halves go away from zero, overflow and division by zero
  // give 0, and a missing parenthesis is reported but keeps the value.
  const E cases[] = {
      {lvl_int, "7*11/3", 26, 0},  {lvl_int, "7/2", 4, 0},       {lvl_int, "-7/2", -4, 0},
      {lvl_int, "1+2*3", 7, 0},    {lvl_int, "(1+2)*3", 9, 0},   {lvl_int, "2*(3-5)/4", -1, 0},
      {lvl_int, "10-3-2", 5, 0},   {lvl_int, "2147483647+1", 0, 1},
      {lvl_int, "5/0", 0, 1},      {lvl_int, "(1+2", 3, 1},
      {lvl_dimen, "1pt*3/4", 49152, 0},
      {lvl_dimen, "1pt*(1+2)", 3 * 65536, 0},
      {lvl_dimen, "16383pt+1pt", 0, 1},
  };
  for (const E& c : cases) {
    SetUp();
    feed(std::string(c.input) + "\\relax");
    curvallevel = c.level;
    scanexpr();
    EXPECT_EQ(curval, c.value) << c.input;
    EXPECT_EQ(curvallevel, c.level) << c.input;
    EXPECT_EQ(errorcount, c.errors) << c.input;
    TearDown();
  }
  SetUp();
}

TEST_F(Scanning, GlueExpressionsTakeTheHigherOrder) {
  feed("1pt plus 1fil + 2pt plus 3pt minus 1pt\\relax");
  curvallevel = lvl_glue;
  scanexpr();
  EXPECT_EQ(width(curval), 3 * 65536);
  // The 3pt of the second term is dropped, since finite stretch does not count beside 1fil; the
  // shrink is unaffected.
  EXPECT_EQ(stretch(curval), 65536);
  EXPECT_EQ(stretch_order(curval), fil);
  EXPECT_EQ(shrink(curval), 65536);
  EXPECT_EQ(shrink_order(curval), normal);
  deleteglueref(curval);
  feed("(1pt plus 2pt)*3/2\\relax");
  curvallevel = lvl_glue;
  scanexpr();
  EXPECT_EQ(width(curval), 98304);
  EXPECT_EQ(stretch(curval), 3 * 65536);
  deleteglueref(curval);
}

TEST(ExpressionArithmetic, RoundingAndOverflow) {
  // No fixture resets this flag, so it is cleared by hand before each check that expects it to be
  // set, and at the end for later tests.
  aritherror = false;
  EXPECT_EQ(quotient(7, 2), 4);
  EXPECT_EQ(quotient(-7, 2), -4);
  EXPECT_EQ(quotient(5, -3), -2);
  EXPECT_EQ(fract(7, 11, 3, max_integer), 26);
  EXPECT_EQ(fract(-65536, 3, 4, max_dimen), -49152);
  // The product is far beyond 32 bits but the quotient fits, so this must not count as overflow.
  EXPECT_EQ(fract(max_integer, max_integer, max_integer, max_integer), max_integer);
  EXPECT_FALSE(aritherror);
  EXPECT_EQ(fract(max_integer, 2, 1, max_integer), 0);
  EXPECT_TRUE(aritherror);
  aritherror = false;
  EXPECT_EQ(addorsub(max_integer, 1, max_integer, false), 0);
  EXPECT_TRUE(aritherror);
  aritherror = false;
  EXPECT_EQ(addorsub(-max_integer, 1, max_integer, true), 0);
  EXPECT_TRUE(aritherror);
  aritherror = false;
}

// A box specification leaves its mode and size under a new group, the caller's word on top
// of them when it asked for three words, and the left brace read.
TEST_F(Scanning, BoxSpecifications) {
  struct SpecCase {
    const char* input;
    int mode;
    scaled size;
  } cases[] = {
      {"to 10pt{", exactly, 10 * 65536},
      {"spread -2pt{", additional, -2 * 65536},
      {"{", additional, 0},
  };
  for (const SpecCase& c : cases) {
    for (bool three : {false, true}) {
      SetUp();
      if (three) {
        saved(0) = 4711;  // the caller's context word
        // scanspec takes it from the top and puts it back below its own two words
      }
      // Taken before the scan, because scanspec moves saveptr as it stores its words and opens the
      // group.
      const int base = saveptr;
      feed(c.input);
      scanspec(hbox_group, three);
      EXPECT_EQ(curgroup, hbox_group) << c.input;
      EXPECT_EQ(curlevel, level_one + 1) << c.input;
      // Without a context word the mode is at base and the size at base + 1; with one, the context
      // is at base and the other two move up by one.
      const int at = base + (three ? 1 : 0);
      EXPECT_EQ(savestack[at].hh.rh, c.mode) << c.input;
      EXPECT_EQ(savestack[at + 1].hh.rh, c.size) << c.input;
      if (three) {
        EXPECT_EQ(savestack[base].hh.rh, 4711) << c.input;
      }
      EXPECT_FALSE(left()) << c.input;  // the brace was read
      EXPECT_EQ(errorcount, 0) << c.input;
      TearDown();
    }
  }
  SetUp();
}

}  // namespace scantest
