// End-to-end cases of formulas as an author meets them: the math fonts mkrylgly makes from
// STIX Math (their parameters against the font's MATH table, read here on our own), the
// formulas plain sets with them (sizes worked by hand from the fonts' metrics and the
// layout rules), pages of displays, and a font without a MATH table. Skipped when the
// format was dumped without math fonts or the generator was not built.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include "../../tools/glyformat.h"
#include "pagefile.h"
#include "plaindoc.h"
#include "runcase.h"

using namespace runcase;

namespace {

const std::string fonts = std::string(XRYL_SHARE_DIR) + "/fonts/plain/";
const std::string stix = "/usr/share/fonts/opentype/stix-word/STIXMath-Regular.otf";

Result typeset(const std::string& dir, const std::string& doc) {
  write_file(dir + "/doc.ryl", doc);
  return run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir, isolated_env(dir, {{"MKRYLGLY", ""}}));
}

#define NEED_MATH()                                      \
  if (!plaindoc::build_made_math_fonts())                \
  GTEST_SKIP() << "the plain format was dumped without math fonts"

// A metric file of the build's font folder, read at a size.
struct Metrics {
  glyformat::Gly g;
  int32_t at = 0;
  Metrics(const std::string& name, int32_t size) : at(size) {
    std::string s = read_file(fonts + name + ".gly");
    glyformat::Fault f;
    EXPECT_TRUE(glyformat::read_gly(std::vector<uint8_t>(s.begin(), s.end()), g, f)) << name << f.reason;
  }
  int32_t scaled(uint32_t w) const {
    int32_t v = 0;
    EXPECT_TRUE(glyformat::scale_fix(w, at, v));
    return v;
  }
  uint32_t info(int c) const { return g.info.at(size_t(c - g.bc)); }
  int32_t wd(int c) const { return scaled(g.width[glyformat::ci_width(info(c))]); }
  int32_t ht(int c) const { return scaled(g.height[glyformat::ci_height(info(c))]); }
  int32_t dp(int c) const { return scaled(g.depth[glyformat::ci_depth(info(c))]); }
  int32_t ic(int c) const { return scaled(g.italic[glyformat::ci_italic(info(c))]); }
  int tag(int c) const { return glyformat::ci_tag(info(c)); }
  int rem(int c) const { return glyformat::ci_rem(info(c)); }
  int32_t param(int n) const { return scaled(g.param.at(size_t(n - 1))); }
};

constexpr int32_t pt = 65536;
int32_t half(int32_t x) { return x % 2 != 0 ? (x + 1) / 2 : x / 2; }

// The numbers a document prints with \message{=[a,b,...]}, in order (the terminal's line
// breaks taken out).
std::vector<long> numbers(const std::string& out) {
  std::vector<long> v;
  size_t at = out.find("=[");
  size_t end = at == std::string::npos ? at : out.find(']', at);
  if (end == std::string::npos) return v;
  std::string inner;
  for (char c : out.substr(at + 2, end - at - 2))
    if (c != '\n') inner += c;
  for (size_t p = 0; p < inner.size();) {
    char* e = nullptr;
    long x = std::strtol(inner.c_str() + p, &e, 10);
    if (e == inner.c_str() + p) break;
    v.push_back(x);
    p = size_t(e - inner.c_str());
    if (p < inner.size() && inner[p] == ',') p++;
  }
  return v;
}

// The MATH table's constants, read from the font file itself: the four leading ones by
// their record, every value record's value by its position in the table.
struct MathConstants {
  int upem = 0;
  std::map<std::string, int> k;
};
MathConstants read_math_constants(const std::string& file) {
  MathConstants m;
  std::string f = read_file(file);
  auto u16 = [&](size_t at) { return (uint8_t(f.at(at)) << 8) | uint8_t(f.at(at + 1)); };
  auto u32 = [&](size_t at) { return (size_t(u16(at)) << 16) | size_t(u16(at + 2)); };
  auto i16 = [&](size_t at) { return int(int16_t(u16(at))); };
  size_t math = 0, head = 0;
  for (int i = 0, n = u16(4); i < n; i++) {
    size_t rec = 12 + 16 * size_t(i);
    if (f.compare(rec, 4, "MATH") == 0) math = u32(rec + 8);
    if (f.compare(rec, 4, "head") == 0) head = u32(rec + 8);
  }
  EXPECT_NE(math, 0u);
  m.upem = u16(head + 18);
  size_t c = math + size_t(u16(math + 4));
  m.k["ScriptPercentScaleDown"] = i16(c);
  m.k["ScriptScriptPercentScaleDown"] = i16(c + 2);
  m.k["DisplayOperatorMinHeight"] = u16(c + 6);
  const char* records[] = {
      "MathLeading", "AxisHeight", "AccentBaseHeight", "FlattenedAccentBaseHeight",
      "SubscriptShiftDown", "SubscriptTopMax", "SubscriptBaselineDropMin", "SuperscriptShiftUp",
      "SuperscriptShiftUpCramped", "SuperscriptBottomMin", "SuperscriptBaselineDropMax",
      "SubSuperscriptGapMin", "SuperscriptBottomMaxWithSubscript", "SpaceAfterScript",
      "UpperLimitGapMin", "UpperLimitBaselineRiseMin", "LowerLimitGapMin",
      "LowerLimitBaselineDropMin", "StackTopShiftUp", "StackTopDisplayStyleShiftUp",
      "StackBottomShiftDown", "StackBottomDisplayStyleShiftDown", "StackGapMin",
      "StackDisplayStyleGapMin", "StretchStackTopShiftUp", "StretchStackBottomShiftDown",
      "StretchStackGapAboveMin", "StretchStackGapBelowMin", "FractionNumeratorShiftUp",
      "FractionNumeratorDisplayStyleShiftUp", "FractionDenominatorShiftDown",
      "FractionDenominatorDisplayStyleShiftDown", "FractionNumeratorGapMin",
      "FractionNumDisplayStyleGapMin", "FractionRuleThickness", "FractionDenominatorGapMin",
      "FractionDenomDisplayStyleGapMin", "SkewedFractionHorizontalGap",
      "SkewedFractionVerticalGap", "OverbarVerticalGap", "OverbarRuleThickness",
      "OverbarExtraAscender", "UnderbarVerticalGap", "UnderbarRuleThickness",
      "UnderbarExtraDescender", "RadicalVerticalGap", "RadicalDisplayStyleVerticalGap",
      "RadicalRuleThickness"};
  for (size_t i = 0; i < sizeof records / sizeof *records; i++) m.k[records[i]] = i16(c + 8 + 4 * i);
  return m;
}

// A parameter as the engine reads it at 10pt: the constant in em units made a fix-word
// (rounded to 2^-20 em) and scaled down to the design size.
int32_t at_ten(double units, int upem) {
  int64_t fix = std::llround(units * 1048576.0 / upem);
  return int32_t(fix * 655360 / 1048576);
}

// Characters set in the extension font and elsewhere, with their page positions.
struct Chars : dviformat::Visitor {
  struct Set {
    std::string font;
    int code;
    int64_t h, v;
  };
  std::map<int64_t, std::string> names;
  std::vector<Set> set;
  int64_t current = -1;
  dviformat::Pos before;
  void font_defined(int64_t k, const dviformat::FontDef& d) override { names[k] = d.name; }
  void command(const dviformat::Command& c) override {
    if (c.kind == dviformat::Kind::begin_page) before = {};
    if (c.kind == dviformat::Kind::select_font) current = c.a;
    if (c.kind == dviformat::Kind::set_char) set.push_back({names[current], int(c.a), before.h, c.pos.v});
    if (c.in_page) before = c.pos;
  }
};

}  // namespace

// The symbols and extension fonts' parameters are the MATH constants of STIX Math by the
// table of docs/math.md, to the scaled point, as the engine reads them at 10pt.
TEST(MathFonts, ParametersComeFromTheMathConstants) {
  NEED_MATH();
  if (!file_exists(stix)) GTEST_SKIP() << "STIX Math is not installed";
  MathConstants m = read_math_constants(stix);
  auto k = [&](const char* n) { return double(m.k.at(n)); };
  const double em = m.upem;
  struct { int n; double v; } sy[] = {
      {6, em},
      {8, k("FractionNumeratorDisplayStyleShiftUp")},
      {9, k("FractionNumeratorShiftUp")},
      {10, k("StackTopShiftUp")},
      {11, k("FractionDenominatorDisplayStyleShiftDown")},
      {12, k("FractionDenominatorShiftDown")},
      {13, k("SuperscriptShiftUp")},
      {14, k("SuperscriptShiftUp")},
      {15, k("SuperscriptShiftUpCramped")},
      {16, k("SubscriptShiftDown")},
      {17, k("SubscriptShiftDown")},
      {18, k("SuperscriptBaselineDropMax")},
      {19, k("SubscriptBaselineDropMin")},
      {20, k("FractionNumeratorDisplayStyleShiftUp") + k("FractionDenominatorDisplayStyleShiftDown")},
      {21, k("FractionNumeratorShiftUp") + k("FractionDenominatorShiftDown")},
      {22, k("AxisHeight")},
      {23, em * k("ScriptPercentScaleDown") / 100},
      {24, em * k("ScriptScriptPercentScaleDown") / 100},
      {25, k("SpaceAfterScript")}};
  struct { int n; double v; } ex[] = {
      {6, em},
      {8, k("FractionRuleThickness")},
      {9, k("UpperLimitGapMin")},
      {10, k("LowerLimitGapMin")},
      {11, k("UpperLimitBaselineRiseMin")},
      {12, k("LowerLimitBaselineDropMin")},
      {13, 0}};
  std::string doc = "\\message{=[";
  for (auto& p : sy) doc += "\\number\\fontdimension" + std::to_string(p.n) + "\\textfont2,";
  for (auto& p : ex) doc += "\\number\\fontdimension" + std::to_string(p.n) + "\\textfont3,";
  doc += "\\number\\fontdimension5\\textfont1]}\\stop\n";
  const std::string dir = fresh_dir();
  Result r = typeset(dir, doc);
  std::vector<long> got = numbers(r.out);
  ASSERT_EQ(got.size(), std::size(sy) + std::size(ex) + 1) << r.out;
  size_t i = 0;
  for (auto& p : sy) EXPECT_EQ(got[i++], at_ten(p.v, m.upem)) << "symbols parameter " << p.n;
  for (auto& p : ex) EXPECT_EQ(got[i++], at_ten(p.v, m.upem)) << "extension parameter " << p.n;
  EXPECT_EQ(got[i], at_ten(k("AccentBaseHeight"), m.upem)) << "letters parameter 5";
}

// A fraction, scripts on scripts, a radical and a large operator with limits: each box's
// size worked from the fonts' metrics by the layout rules.
TEST(MathFonts, FormulasHaveTheSizesWorkedByHand) {
  NEED_MATH();
  const int32_t ten = 10 * pt;
  Metrics sy("STIXMath-Regular-symbols", ten), ex("STIXMath-Regular-extension", ten),
      ml("STIXMath-Regular-letters", ten);
  const int32_t script = sy.param(23), sscript = sy.param(24);
  Metrics sy7("STIXMath-Regular-symbols", script), ml7("STIXMath-Regular-letters", script);
  Metrics ml6("STIXMath-Regular-letters", sscript);
  const int32_t t = ex.param(8), axis = sy.param(22), sts = sy.param(25);
  const int32_t nulldelim = 78643;  // \emptydelimiterwidth=1.2pt
  const std::string dir = fresh_dir();
  Result r = typeset(dir,
      "\\setbox1\\hbox{$\\displaystyle{x\\over y}$}\n"
      "\\setbox2\\hbox{$x^{y^z}$}\n"
      "\\setbox3\\hbox{$\\sqrt{x}$}\n"
      "\\setbox4\\hbox{$\\displaystyle\\sum_{i=1}^n$}\n"
      "\\def\\dims#1{\\number\\boxheight#1,\\number\\boxdepth#1,\\number\\boxwidth#1,}\n"
      "\\message{=[\\dims1\\dims2\\dims3\\dims4]}\\stop\n");
  std::vector<long> got = numbers(r.out);
  ASSERT_EQ(got.size(), 12u) << r.out;

  // Display fraction: shifts num1 and denom1, raised or dropped to clear the rule by 3t.
  {
    int x = 'x', y = 'y';
    int32_t raise = sy.param(8), drop = sy.param(11), delta = half(t);
    int32_t d1 = 3 * t - ((raise - ml.dp(x)) - (axis + delta));
    int32_t d2 = 3 * t - ((axis - delta) - (ml.ht(y) - drop));
    if (d1 > 0) raise += d1;
    if (d2 > 0) drop += d2;
    EXPECT_EQ(got[0], raise + ml.ht(x)) << "fraction height";
    EXPECT_EQ(got[1], ml.dp(y) + drop) << "fraction depth";
    EXPECT_EQ(got[2], 2 * nulldelim + std::max(ml.wd(x) + ml.ic(x), ml.wd(y) + ml.ic(y))) << "fraction width";
  }
  // x^{y^z}: z in script-script size raised above y, that pair raised above x.
  {
    int x = 'x', y = 'y', z = 'z';
    int32_t rz = std::max({0, sy7.param(14), std::abs(sy7.param(5)) / 4 + ml6.dp(z)});
    int32_t yh = std::max(ml7.ht(y), rz + ml6.ht(z)), yd = std::max(ml7.dp(y), ml6.dp(z) - rz);
    int32_t ry = std::max({0, sy.param(14), std::abs(sy.param(5)) / 4 + yd});
    EXPECT_EQ(got[3], std::max(ml.ht(x), ry + yh)) << "scripts height";
    EXPECT_EQ(got[4], std::max({ml.dp(x), yd - ry, 0})) << "scripts depth";
    EXPECT_EQ(got[5], ml.wd(x) + ml.ic(x) + ml7.wd(y) + ml7.ic(y) + ml6.wd(z) + 2 * sts) << "scripts width";
  }
  // \sqrt{x}: the first radical size that covers x, its gap and rule; the rule is the
  // sign's height and a kern of it lies above.
  {
    int x = 'x';
    int32_t h = ml.ht(x), d = ml.dp(x), gap = t + std::abs(t) / 4, need = h + d + gap + t;
    int c = 0x16;
    while (ex.tag(c) == glyformat::tag_list && ex.ht(c) + ex.dp(c) < need) c = ex.rem(c);
    ASSERT_NE(ex.tag(c), glyformat::tag_ext) << "a small radicand needs no extensible sign";
    int32_t delta = ex.dp(c) - (h + d + gap);
    if (delta > 0) gap += half(delta);
    EXPECT_EQ(ex.ht(c), at_ten(66, 1000)) << "the sign's height is the rule thickness";
    EXPECT_EQ(got[6], h + gap + 2 * ex.ht(c)) << "radical height";
    EXPECT_EQ(got[7], std::max(d, ex.dp(c) - h - gap)) << "radical depth";
    EXPECT_EQ(got[8], ex.wd(c) + ex.ic(c) + ml.wd(x) + ml.ic(x)) << "radical width";
  }
  // \sum_{i=1}^n in a display: the display size, centred on the axis, limits above and
  // below at the extension font's gaps.
  {
    int op = ex.rem(0x20);
    EXPECT_EQ(op, 0x30);
    int32_t s = half(ex.ht(op) - ex.dp(op)) - axis;
    int32_t yh = ex.ht(op) - s, yd = ex.dp(op) + s, yw = ex.wd(op) + ex.ic(op);
    int n = 'n', i = 'i';
    int32_t xh = ml7.ht(n), xd = ml7.dp(n), xw = ml7.wd(n) + ml7.ic(n);
    int32_t zh = std::max({ml7.ht(i), sy7.ht('='), ml7.ht('1')});
    int32_t zd = std::max({ml7.dp(i), sy7.dp('='), ml7.dp('1')});
    int32_t zw = ml7.wd(i) + ml7.ic(i) + sy7.wd('=') + sy7.ic('=') + ml7.wd('1') + ml7.ic('1');
    int32_t raise = std::max(ex.param(11) - xd, ex.param(9));
    int32_t drop = std::max(ex.param(12) - zh, ex.param(10));
    EXPECT_EQ(got[9], yh + ex.param(13) + xh + xd + raise) << "operator height";
    EXPECT_EQ(got[10], yd + ex.param(13) + zh + zd + drop) << "operator depth";
    EXPECT_EQ(got[11], std::max({yw, xw, zw})) << "operator width";
  }
}

// \left( and \right) around a fraction taller than the font's largest parenthesis: the
// delimiters are built from their pieces, stacked as the recipe says, and the page shows
// the pieces one on the other, centred on the axis.
TEST(MathFonts, TallDelimitersAreAssembledFromPieces) {
  NEED_MATH();
  const int32_t ten = 10 * pt;
  Metrics sy("STIXMath-Regular-symbols", ten), ex("STIXMath-Regular-extension", ten),
      ml("STIXMath-Regular-letters", ten);
  const int32_t t = ex.param(8), axis = sy.param(22);
  const std::string dir = fresh_dir();
  Result r = typeset(dir,
      "\\setbox1\\hbox{$\\left({\\vrule height20pt width1pt}\\over{\\vrule depth20pt width1pt}\\right)x$}\n"
      "\\message{=[\\number\\boxheight1,\\number\\boxdepth1]}\\shipout\\box1 \\stop\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has(transcript(dir), "Missing character")) << transcript(dir);
  std::vector<long> got = numbers(r.out);
  ASSERT_EQ(got.size(), 2u) << r.out;

  // The fraction in text style: a rule of t, clearances of t.
  int32_t raise = sy.param(9), drop = sy.param(12), delta = half(t);
  int32_t d1 = t - (raise - (axis + delta)), d2 = t - ((axis - delta) + drop);
  if (d1 > 0) raise += d1;
  if (d2 > 0) drop += d2;
  int32_t fh = raise + 20 * pt, fd = 20 * pt + drop;
  // The size the delimiters must reach.
  int32_t e2 = fd + axis, e1 = std::max(fh + fd - e2, e2);
  int32_t need = std::max((e1 / 500) * 901, 2 * e1 - 5 * pt);
  // Along the chain from code 0 to the extensible form, every size falls short.
  int c = 0;
  while (ex.tag(c) == glyformat::tag_list) {
    EXPECT_LT(ex.ht(c) + ex.dp(c), need) << "size " << c;
    c = ex.rem(c);
  }
  ASSERT_EQ(ex.tag(c), glyformat::tag_ext);
  uint32_t recipe = ex.g.recipe.at(size_t(ex.rem(c)));
  int top = glyformat::byte_of(recipe, 0), mid = glyformat::byte_of(recipe, 1),
      bot = glyformat::byte_of(recipe, 2), rep = glyformat::byte_of(recipe, 3);
  ASSERT_EQ(mid, 0) << "a parenthesis has no middle piece";
  int32_t u = ex.ht(rep) + ex.dp(rep), w = 0;
  for (int p : {top, bot})
    if (p) w += ex.ht(p) + ex.dp(p);
  int n = 0;
  while (w < need) w += u, n++;
  int32_t bh = top ? ex.ht(top) : ex.ht(rep), bd = w - bh, shift = half(bh - bd) - axis;
  EXPECT_EQ(got[0], std::max(fh, bh - shift)) << "height";
  EXPECT_EQ(got[1], std::max(fd, bd + shift)) << "depth";

  // On the page: the left parenthesis's pieces top first, each below the one before, at
  // one horizontal position; the x after it on the baseline.
  Chars pages = read_pages<Chars>(dir + "/doc.dvi");
  std::vector<Chars::Set> pieces;
  int64_t base = 0;
  for (auto& s : pages.set) {
    if (s.font == "STIXMath-Regular-extension" && pieces.size() < size_t(n + 2)) pieces.push_back(s);
    if (s.font == "STIXMath-Regular-letters" && s.code == 'x') base = s.v;
  }
  std::vector<int> expect;
  if (top) expect.push_back(top);
  for (int i = 0; i < n; i++) expect.push_back(rep);
  if (bot) expect.push_back(bot);
  ASSERT_GE(pieces.size(), expect.size());
  int64_t v = base + shift - bh;
  for (size_t i = 0; i < expect.size(); i++) {
    v += ex.ht(expect[i]);
    EXPECT_EQ(pieces[i].code, expect[i]) << "piece " << i;
    EXPECT_EQ(pieces[i].v, v) << "piece " << i;
    EXPECT_EQ(pieces[i].h, pieces[0].h) << "piece " << i;
    v += ex.dp(expect[i]);
  }

  // Every glyph of it can be drawn: the renderer finds each code in the glyph maps.
  if (file_exists(bin("xryl-render"))) {
    Result png = run(bin("xryl-render"), {"doc.dvi", "--png", "png", "--dpi", "100"}, dir,
                     isolated_env(dir, {{"MKRYLGLY", ""}}));
    EXPECT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png.err, "");
    EXPECT_TRUE(file_exists(dir + "/png/doc-1.png"));
  }
}

// A page of twenty numbered displays using the commands mathematicians type: no error,
// no warning, every character found.
TEST(MathFonts, AnEquationPageSetsCleanly) {
  NEED_MATH();
  const char* displays[] = {
      "\\sum_{k=1}^n k^2 = \\frac{n(n+1)(2n+1)}{6}",
      "\\int_0^\\infty e^{-x^2}\\,dx = \\frac{\\sqrt\\pi}{2}",
      "\\prod_{p\\ \\rm prime} \\frac{1}{1-p^{-s}} = \\zeta(s)",
      "\\lim_{h\\to0} \\frac{f(x+h)-f(x)}{h} = f'(x)",
      "\\left( \\sum_{i=1}^n a_i b_i \\right)^2 \\le \\sum_{i=1}^n a_i^2 \\sum_{i=1}^n b_i^2",
      "e^{i\\pi} + 1 = 0, \\quad \\sqrt[3]{8} = 2 \\not= \\root 4\\of{8}",
      "\\binom{n}{k} = \\frac{n!}{k!\\,(n-k)!}",
      "\\nabla\\times\\vec E = -\\frac{\\partial\\vec B}{\\partial t}",
      "\\oint_{\\partial\\Omega} \\omega = \\int_\\Omega d\\omega",
      "x = \\frac{-b\\pm\\sqrt{b^2-4ac}}{2a}",
      "\\bigcup_{i\\in I} A_i \\subseteq \\bigcap_{j\\in J} B_j",
      "\\forall\\epsilon>0\\;\\exists\\delta>0: |x-y|<\\delta \\implies |f(x)-f(y)|<\\epsilon",
      "\\Gamma(z) = \\int_0^\\infty t^{z-1}e^{-t}\\,dt",
      "\\hat f(\\xi) = \\int f(x)\\, e^{-2\\pi i x\\xi}\\,dx",
      "\\left\\{ x\\in\\mathbb{R} \\mid x^2 < 2 \\right\\}",
      "\\|u+v\\| \\le \\|u\\| + \\|v\\|, \\quad \\langle u,v\\rangle \\le \\|u\\|\\,\\|v\\|",
      "\\det\\pmatrix{a&b\\cr c&d\\cr} = ad-bc",
      "\\alpha\\beta\\gamma\\delta \\ne \\Theta\\Lambda\\Sigma\\Phi\\Psi",
      "a_0 + \\frac{1}{a_1+\\frac{1}{a_2+\\frac{1}{a_3}}}",
      "\\eqalign{\\bar x &= \\frac1n\\sum_{i=1}^n x_i\\cr \\tilde y &\\approx \\dot z \\equiv \\ddot w\\cr}",
  };
  std::string doc = "Twenty displays, numbered.\n";
  int k = 0;
  for (const char* d : displays) doc += "$$" + std::string(d) + " \\eqno(" + std::to_string(++k) + ")$$\n";
  doc += "\\bye\n";
  const std::string dir = fresh_dir();
  Result r = typeset(dir, doc);
  std::string log = transcript(dir);
  EXPECT_EQ(r.status, 0) << log;
  for (const char* bad : {"\n!", "Missing character", "Overfull", "Underfull"})
    EXPECT_FALSE(has(log, bad)) << bad << "\n" << log;
}

// Asked for the math fonts of a font without a MATH table, the generator says why on
// standard error and prints nothing; a document asking for one gets the metric file's
// not-found error with its help.
TEST(MathFonts, AFontWithoutMathTableFailsCleanly) {
  if (!file_exists(bin("mkrylgly"))) GTEST_SKIP() << "mkrylgly was not built";
  const std::string dir = fresh_dir();
  Result probe = run("/usr/bin/fc-list", {":postscriptname=DejaVuSansMono"}, dir);
  if (probe.status != 0 || probe.out.empty()) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
  auto env = isolated_env(dir, {{"MKRYLGLY", "1"}, {"RYLFONTMAPS", ""}, {"MISSFONT_LOG", ""}});
  Result g = run(bin("mkrylgly"), {"DejaVuSansMono-symbols"}, dir, env);
  EXPECT_EQ(g.status, 1);
  EXPECT_EQ(g.out, "");
  EXPECT_TRUE(has(g.err, "DejaVuSansMono-symbols") && has(g.err, "no MATH table")) << g.err;
  write_file(dir + "/doc.ryl", "\\font\\sy=DejaVuSansMono-symbols \\stop\n");
  Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir, env);
  EXPECT_EQ(r.status, 1);
  std::string log = transcript(dir);
  EXPECT_TRUE(has(log, "! Font \\sy=DejaVuSansMono-symbols")) << log;
  EXPECT_FALSE(has(log, "Missing character"));
  EXPECT_FALSE(file_exists(dir + "/cache/xryl/DejaVuSansMono-symbols.gly"));
  // \usemathfont of such a font: that one error, and formulas keep their fonts.
  write_file(dir + "/doc.ryl", "\\usemathfont{DejaVuSansMono}$x^2$\\message{[\\fontname\\textfont2]}\\bye\n");
  r = run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir, env);
  log = transcript(dir);
  EXPECT_EQ(occurrences(log, "\n! "), 1) << log;
  if (plaindoc::build_made_math_fonts()) {
    EXPECT_TRUE(has(r.out, "[STIXMath-Regular-symbols]")) << r.out;
  }
}

// The three math fonts of STIX Math are made in at most 300 ms together.
TEST(MathFonts, TheThreeFontsAreMadeQuickly) {
  if (!file_exists(bin("mkrylgly"))) GTEST_SKIP() << "mkrylgly was not built";
  if (!file_exists(stix)) GTEST_SKIP() << "STIX Math is not installed";
  // The best of three tries, each into an empty cache: a machine busy with other tests
  // slows one try, but not every one.
  double best = 1e9;
  for (int attempt = 0; attempt < 3 && best > 300.0; ++attempt) {
    const std::string dir = fresh_dir();
    auto env = isolated_env(dir, {{"GLYCACHE", dir}});
    auto start = std::chrono::steady_clock::now();
    for (const char* kind : {"letters", "symbols", "extension"}) {
      Result g = run(bin("mkrylgly"), {std::string("STIXMath-Regular-") + kind}, dir, env);
      ASSERT_EQ(g.status, 0) << g.err;
      ASSERT_EQ(g.out, dir + "/STIXMath-Regular-" + kind + ".gly\n");
    }
    best = std::min(best, std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start).count());
  }
  EXPECT_LE(best, 300.0);
}

// The manual's first formula document runs as written, in plain, with no error and no
// warning.
TEST(MathFonts, TheManualsFirstExampleRunsAsWritten) {
  NEED_MATH();
  std::string manual = read_file(std::string(XRYL_SOURCE_DIR) + "/docs/math.md");
  size_t start = manual.find("```ryl\n");
  ASSERT_NE(start, std::string::npos);
  start += 7;
  std::string example = manual.substr(start, manual.find("```", start) - start);
  const std::string dir = fresh_dir();
  Result r = typeset(dir, example + "\\bye\n");
  std::string log = transcript(dir);
  EXPECT_EQ(r.status, 0) << log;
  for (const char* bad : {"\n!", "Missing character", "Overfull", "Underfull"})
    EXPECT_FALSE(has(log, bad)) << bad << "\n" << log;
  EXPECT_TRUE(file_exists(dir + "/doc.dvi"));
  // Drawn as a PDF, the formulas give their characters back: the italic alpha of the math
  // alphabets and the not-equal sign, not the codes of a text layout.
  if (file_exists(bin("xryl-render")) && file_exists("/usr/bin/pdftotext")) {
    Result pdf = run(bin("xryl-render"), {"doc.dvi", "-o", "doc.pdf"}, dir, isolated_env(dir, {{"MKRYLGLY", ""}}));
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    Result text = run("/usr/bin/pdftotext", {"doc.pdf", "-"}, dir);
    EXPECT_TRUE(has(text.out, "\xF0\x9D\x9B\xBC")) << text.out;  // U+1D6FC
    EXPECT_TRUE(has(text.out, "\xE2\x89\xA0")) << text.out;       // U+2260
  }
}

// Every code of the three math fonts, sizes and pieces of growing delimiters included, has
// its glyph in the glyph map, with the character it stands for.
TEST(MathFonts, TheGlyphMapsDrawEveryCode) {
  NEED_MATH();
  for (const char* kind : {"letters", "symbols", "extension"}) {
    const std::string name = std::string("STIXMath-Regular-") + kind;
    Metrics m(name, 10 * pt);
    std::map<int, std::string> lines;
    std::string map = read_file(fonts + name + ".glm");
    for (size_t at = 0; at < map.size();) {
      size_t end = map.find('\n', at);
      std::string l = map.substr(at, end - at);
      at = end == std::string::npos ? map.size() : end + 1;
      int code = -1, glyph = -1;
      if (l[0] != '%' && std::sscanf(l.c_str(), "%d %d", &code, &glyph) == 2) lines[code] = l;
    }
    int codes = 0;
    for (int c = m.g.bc; c <= m.g.ec; c++) {
      if (!glyformat::exists(m.g, c)) continue;
      codes++;
      ASSERT_TRUE(lines.count(c)) << name << " code " << c;
      EXPECT_TRUE(has(lines[c], " U+")) << name << ": " << lines[c];
    }
    EXPECT_EQ(size_t(codes), lines.size()) << name;
    // The radical's first size and a parenthesis's repeated piece are shifted into place.
    if (std::string(kind) == "extension") {
      EXPECT_EQ(std::count(lines[0x16].begin(), lines[0x16].end(), ' '), 4) << lines[0x16];
      EXPECT_TRUE(has(lines[0x16], "U+221A")) << lines[0x16];
    }
  }
}

// Every command the manual's list of names gives is defined in plain.
TEST(MathFonts, EveryNameTheManualListsIsDefined) {
  std::string manual = read_file(std::string(XRYL_SOURCE_DIR) + "/docs/math.md");
  size_t from = manual.find("Every name, by kind:"), to = manual.find("## Math fonts made");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
  std::string list = manual.substr(from, to - from), doc;
  int names = 0;
  for (size_t at = list.find('\\'); at != std::string::npos; at = list.find('\\', at + 1)) {
    size_t end = at + 1;
    while (end < list.size() && std::isalpha(static_cast<unsigned char>(list[end]))) end++;
    if (end == at + 1) continue;
    std::string name = list.substr(at, end - at);
    if (name == "\\of") continue;  // the word that ends \root's index, no command
    doc += "\\ifmeaning" + name + "\\undefined \\message{undefined:\\string" + name + "}\\fi\n";
    names++;
  }
  EXPECT_GT(names, 200);
  const std::string dir = fresh_dir();
  Result r = typeset(dir, doc + "\\stop\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has(r.out, "undefined:")) << r.out;
}

// A page of formulas written as PDF by the engine looks as the page file drawn by the
// renderer: the shifted glyphs (radical signs, delimiters' sizes and pieces, accents)
// land on the same pixels. Both are rasterised in grey at 100 dpi; at most a few pixels
// in a thousand may differ (the edges of glyphs anti-aliased a little differently).
TEST(MathFonts, FormulasInPdfLookAsTheDrawnPageFile) {
  NEED_MATH();
  const char* pdftoppm = "/usr/bin/pdftoppm";
  if (!file_exists(pdftoppm) || !file_exists(bin("xryl-render"))) GTEST_SKIP() << "no rasteriser or renderer";
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl",
             "$$\\sqrt{x} + \\sqrt{\\vrule height30pt depth0pt} + \\hat a + \\vec v + "
             "\\left(\\vrule height40pt depth 40pt\\right) + \\left\\{\\frac{a}{b}\\right\\} "
             "+ \\sum_{i=1}^n \\int_0^1$$\\bye\n");
  auto env = isolated_env(dir, {{"MKRYLGLY", ""}, {"SOURCE_DATE_EPOCH", ""}});
  Result pdf = run(bin("xvirryl"), {"-interaction=nonstopmode", "-output-format=pdf", "doc"}, dir, env);
  if (!plaindoc::build_writes_pdf()) GTEST_SKIP() << "this build writes no PDF";
  ASSERT_EQ(pdf.status, 0) << pdf.out;
  ASSERT_TRUE(file_exists(dir + "/doc.pdf")) << pdf.out;
  ASSERT_EQ(run(bin("xvirryl"), {"-interaction=nonstopmode", "-output-format=dvi", "doc"}, dir, env).status, 0);
  ASSERT_EQ(run(bin("xryl-render"), {"doc.dvi", "-o", "drawn.pdf"}, dir, env).status, 0);
  auto grey = [&](const std::string& file, const std::string& out) {
    run(pdftoppm, {"-r", "100", "-gray", "-singlefile", file, out}, dir, env);
    std::string p = read_file(dir + "/" + out + ".pgm");
    // "P5\nW H\n255\n" then the pixels.
    size_t at = 0;
    for (int fields = 0; fields < 4 && at < p.size(); fields++) {
      while (at < p.size() && std::isspace(static_cast<unsigned char>(p[at]))) at++;
      while (at < p.size() && !std::isspace(static_cast<unsigned char>(p[at]))) at++;
    }
    return p.substr(std::min(p.size(), at + 1));
  };
  std::string a = grey("doc.pdf", "direct"), b = grey("drawn.pdf", "drawn");
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 100000u);
  size_t differ = 0, ink = 0;
  for (size_t i = 0; i < a.size(); i++) {
    if (std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))) > 96) differ++;
    if (uint8_t(b[i]) < 128) ink++;
  }
  EXPECT_GT(ink, 500u);
  EXPECT_LT(differ, ink / 20) << differ << " of " << ink << " inked pixels differ";
}
