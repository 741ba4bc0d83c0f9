// End-to-end cases of xryl-render: small page files written byte by byte here, drawn into
// PDF (checked with the PDF utilities' pdfinfo, pdffonts and pdftotext) and PNG (pixels
// read back by a short decoder run under python3). Fonts are made by mkrylgly into each
// case's own cache folder. Cases skip themselves when a program they need is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "../../tools/glyformat.h"
#include "plaindoc.h"
#include "runcase.h"

using namespace runcase;

namespace {

bool have(const std::string& path) { return file_exists(path); }

#define NEED_RENDER() \
  if (!have(bin("xryl-render"))) GTEST_SKIP() << "xryl-render was not built"
#define NEED_FONTS() \
  if (!have(bin("mkrylgly"))) GTEST_SKIP() << "mkrylgly was not built"
#define NEED(tool) \
  if (!have(tool)) GTEST_SKIP() << tool << " is not installed"

const std::string pdfinfo = "/usr/bin/pdfinfo", pdffonts = "/usr/bin/pdffonts", pdftotext = "/usr/bin/pdftotext";

std::string python() {
  for (const char* p : {"/usr/bin/python3", "/usr/local/bin/python3"})
    if (have(p)) return p;
  return "";
}

// Our programs first on PATH, the metric-file cache inside dir, nothing of the caller's
// configuration.
std::map<std::string, std::string> env_for(const std::string& dir) {
  return isolated_env(dir, {{"RYLFONTMAPS", ""}, {"SOURCE_DATE_EPOCH", ""}});
}

// Sizes in scaled points.
constexpr int64_t pt = 65536;
int64_t bp(double x) { return int64_t(x * 65536.0 * 72.27 / 72.0 + 0.5); }

struct Font {
  std::string name;
  uint32_t check = 0;
  int64_t size = 10 * pt;
};

// A page file: pages of raw command bytes, every font defined on the first page and in
// the postamble, the pointers and the trailer right.
struct Doc {
  std::vector<Font> fonts;
  std::vector<std::string> pages;
  int64_t mag = 1000;

  static void put(std::string& b, int n, int64_t v) {
    for (int i = n - 1; i >= 0; i--) b += char((uint64_t(v) >> (8 * i)) & 0xff);
  }
  static std::string special(const std::string& s) {
    std::string b(1, char(239));
    b += char(s.size());
    return b + s;
  }
  static std::string rule(int64_t height, int64_t width, bool set = false) {
    std::string b(1, char(set ? 132 : 137));
    put(b, 4, height);
    put(b, 4, width);
    return b;
  }
  static std::string move(int64_t right, int64_t down) {
    std::string b;
    b += char(146); put(b, 4, right);
    b += char(160); put(b, 4, down);
    return b;
  }
  static std::string font(int k) { return std::string(1, char(171 + k)); }
  static std::string push() { return std::string(1, char(141)); }
  static std::string pop() { return std::string(1, char(142)); }

  std::string defs() const {
    std::string b;
    for (size_t k = 0; k < fonts.size(); k++) {
      b += char(243); put(b, 1, int64_t(k));
      put(b, 4, fonts[k].check); put(b, 4, fonts[k].size); put(b, 4, 10 * pt);
      put(b, 1, 0); put(b, 1, int64_t(fonts[k].name.size()));
      b += fonts[k].name;
    }
    return b;
  }
  std::string bytes() const {
    std::string b;
    b += char(247); b += char(2);
    put(b, 4, 25400000); put(b, 4, 473628672); put(b, 4, mag);
    b += char(0);
    int64_t prev = -1;
    for (size_t p = 0; p < pages.size(); p++) {
      int64_t at = int64_t(b.size());
      b += char(139);
      for (int i = 0; i < 10; i++) put(b, 4, i == 0 ? int64_t(p + 1) : 0);
      put(b, 4, prev);
      prev = at;
      if (p == 0) b += defs();
      b += pages[p];
      b += char(140);
    }
    int64_t post = int64_t(b.size());
    b += char(248); put(b, 4, prev);
    put(b, 4, 25400000); put(b, 4, 473628672); put(b, 4, mag);
    put(b, 4, 100 * pt); put(b, 4, 100 * pt); put(b, 2, 8); put(b, 2, int64_t(pages.size()));
    b += defs();
    b += char(249); put(b, 4, post); b += char(2);
    b += std::string(4 + (4 - b.size() % 4) % 4, char(223));
    return b;
  }
};

// Makes the metric file and glyph map of a font in dir's cache; its check sum, or 0.
uint32_t make_font(const std::string& dir, const std::string& name) {
  Result r = run(bin("seekwell"), {"find", "--kind", "gly", "--must-exist", name}, dir, env_for(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  std::string bytes = read_file(dir + "/cache/xryl/" + name + ".gly");
  glyformat::Gly g;
  glyformat::Fault f;
  EXPECT_TRUE(glyformat::read_gly(std::vector<uint8_t>(bytes.begin(), bytes.end()), g, f)) << f.reason;
  return g.header.empty() ? 0 : g.header[0];
}

Result render(const std::string& dir, const Doc& d, std::vector<std::string> args,
              std::map<std::string, std::string> extra = {}) {
  write_file(dir + "/doc.dvi", d.bytes());
  args.insert(args.begin(), "doc.dvi");
  auto env = env_for(dir);
  for (auto& [k, v] : extra) env[k] = v;
  return run(bin("xryl-render"), args, dir, env);
}

// A PNG read back as one darkness-free value a pixel (the least of red, green and blue).
struct Gray {
  int w = 0, h = 0;
  std::string px;
  int at(int x, int y) const { return (unsigned char)px[size_t(y) * size_t(w) + size_t(x)]; }
};

const char* png_decoder = R"(import sys, zlib, struct
d = open(sys.argv[1], 'rb').read()
assert d[:8] == b'\x89PNG\r\n\x1a\n'
p = 8; idat = b''
while p < len(d):
    n, = struct.unpack('>I', d[p:p+4]); t = d[p+4:p+8]; c = d[p+8:p+8+n]; p += 12 + n
    if t == b'IHDR': w, h, depth, ct = struct.unpack('>IIBB', c[:10])
    elif t == b'IDAT': idat += c
assert depth == 8 and ct in (2, 6)
bpp = 3 if ct == 2 else 4
raw = zlib.decompress(idat); stride = w * bpp; prev = bytearray(stride); out = bytearray(); i = 0
for y in range(h):
    f = raw[i]; line = bytearray(raw[i+1:i+1+stride]); i += 1 + stride
    for x in range(stride):
        a = line[x-bpp] if x >= bpp else 0; b = prev[x]; c = prev[x-bpp] if x >= bpp else 0
        if f == 1: line[x] = (line[x] + a) & 255
        elif f == 2: line[x] = (line[x] + b) & 255
        elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
        elif f == 4:
            pa = abs(b - c); pb = abs(a - c); pc = abs(a + b - 2 * c)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    out += bytes(min(line[x*bpp:x*bpp+3]) for x in range(w)); prev = line
open(sys.argv[2], 'wb').write(out)
print(w, h)
)";

Gray read_png(const std::string& dir, const std::string& png) {
  write_file(dir + "/png.py", png_decoder);
  Result r = run(python(), {"png.py", png, "gray.bin"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  Gray g;
  std::sscanf(r.out.c_str(), "%d %d", &g.w, &g.h);
  g.px = read_file(dir + "/gray.bin");
  EXPECT_EQ(g.px.size(), size_t(g.w) * size_t(g.h));
  return g;
}

// How many pixels differ from a black rectangle (columns x0 to x1 - 1, rows y0 to y1 - 1)
// on white; the first few are reported.
int pixels_off_the_rectangle(const Gray& g, int x0, int x1, int y0, int y1) {
  int wrong = 0;
  for (int y = 0; y < g.h; y++)
    for (int x = 0; x < g.w; x++) {
      bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
      if (g.at(x, y) != (inside ? 0 : 255) && wrong++ < 10)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << g.at(x, y);
    }
  return wrong;
}

// The line of text beginning at key, runs of spaces squeezed to one in both.
std::string line_of(const std::string& text, const std::string& key) {
  std::string t;
  for (char c : text)
    if (c != ' ' || t.empty() || t.back() != ' ') t += c;
  size_t at = t.find(key);
  if (at == std::string::npos) return "";
  return t.substr(at, t.find('\n', at) - at);
}

}  // namespace

TEST(RenderRun, PdfHasThePagesPaperEmbeddedFontsAndText) {
  NEED_RENDER();
  NEED_FONTS();
  NEED(pdfinfo);
  std::string dir = fresh_dir();
  Doc d;
  d.fonts.push_back({"DejaVuSerif", make_font(dir, "DejaVuSerif")});
  // 6in by 4in from the first page on; two unknown specials of one kind warn once.
  d.pages.push_back(Doc::special("papersize=6in,4in") + Doc::special("frobnicate 1") + Doc::move(0, 20 * pt) +
                    Doc::font(0) + "Hello" + Doc::special("frobnicate 2"));
  d.pages.push_back(Doc::move(0, 20 * pt) + Doc::font(0) + "World");
  d.pages.push_back(Doc::special("papersize=100mm,5cm") + Doc::move(0, 20 * pt) + Doc::font(0) + "Third");
  Result r = render(dir, d, {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "xryl-render: special \"frobnicate\" is not known; skipped\n");
  ASSERT_TRUE(file_exists(dir + "/doc.pdf"));

  Result info = run(pdfinfo, {"-f", "1", "-l", "3", "doc.pdf"}, dir);
  EXPECT_NE(info.out.find("Pages:           3\n"), std::string::npos) << info.out;
  EXPECT_EQ(line_of(info.out, "Page 1 size:"), "Page 1 size: 432 x 288 pts");
  EXPECT_EQ(line_of(info.out, "Page 2 size:"), "Page 2 size: 432 x 288 pts");
  EXPECT_EQ(line_of(info.out, "Page 3 size:"), "Page 3 size: 283.465 x 141.732 pts");

  Result fonts = run(pdffonts, {"doc.pdf"}, dir);
  std::string f = line_of(fonts.out, "+DejaVuSerif");  // a subset carries a six-letter tag
  EXPECT_NE(f, "") << fonts.out;
  EXPECT_NE(f.find("yes yes yes"), std::string::npos) << f;  // embedded, subset, searchable

  Result text = run(pdftotext, {"doc.pdf", "-"}, dir);
  EXPECT_NE(text.out.find("Hello"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Third"), std::string::npos) << text.out;

  // Only the pages asked for; the paper of page 3 still comes from its own special.
  r = render(dir, d, {"--pages", "2-3", "-o", "part.pdf"});
  EXPECT_EQ(r.status, 0) << r.err;
  info = run(pdfinfo, {"-f", "1", "-l", "2", "part.pdf"}, dir);
  EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
  EXPECT_EQ(line_of(info.out, "Page 2 size:"), "Page 2 size: 283.465 x 141.732 pts");
}

// Each refused paper size is ignored (the page stays A4) with its own reason: not two
// dimensions, a side not above zero, or a side of 200in (14400bp) or more.
TEST(RenderRun, PaperIsA4WithoutASpecialAndABadSpecialIsIgnored) {
  NEED_RENDER();
  NEED(pdfinfo);
  const std::string not_two = "is not \"papersize=W,H\" with two dimensions",
                    not_positive = "gives a width or height that is not above zero",
                    too_large = "is larger than 200in a side, the most a page may measure";
  struct Case { const char* special; std::string why; };
  const Case cases[] = {
      {"papersize=wide,tall", not_two},   {"papersize=5in", not_two},
      {"papersize=0pt,5in", not_positive}, {"papersize=5in,-3in", not_positive},
      {"papersize=200in,1in", too_large}, {"papersize=1in,14400bp", too_large},
      {"papersize=250in,250in", too_large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.special);
    std::string dir = fresh_dir();
    Doc d;
    d.pages.push_back(Doc::special(c.special) + Doc::rule(pt, pt));
    Result r = render(dir, d, {"-o", "out.pdf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "xryl-render: papersize special \"" + std::string(c.special) + "\" " + c.why + "; ignored\n");
    Result info = run(pdfinfo, {"out.pdf"}, dir);
    EXPECT_EQ(line_of(info.out, "Page size:"), "Page size: 595.276 x 841.89 pts (A4)");
  }
  // Just below the bound is a paper size: 199in is 14328bp.
  std::string dir = fresh_dir();
  Doc d;
  d.pages.push_back(Doc::special("papersize=199in,2in") + Doc::rule(pt, pt));
  Result r = render(dir, d, {"-o", "out.pdf"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(line_of(run(pdfinfo, {"out.pdf"}, dir).out, "Page size:"), "Page size: 14328 x 144 pts");
}

// A page image is bounded before anything is drawn: 150in square at the default 150 dpi is
// 22500 pixels a side, 506250000 in all; 199in at 300 dpi is 59700 pixels wide. Either is
// refused, naming the page and its size, and no image is written; a lower resolution works.
TEST(RenderRun, APageImageTooLargeIsRefusedBeforeDrawing) {
  NEED_RENDER();
  struct Case { const char* special; std::vector<std::string> args; std::string why; };
  const Case cases[] = {
      {"papersize=150in,150in", {}, "would be an image of 22500 by 22500 pixels at 150 dpi, more "
                                    "than 150000000 in all; ask for fewer with --dpi"},
      {"papersize=199in,10in", {"--dpi", "300"}, "would be an image of 59700 by 3000 pixels at 300 "
                                                 "dpi, more than 32767 a side; ask for fewer with --dpi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.special);
    std::string dir = fresh_dir();
    Doc d;
    d.pages.push_back(Doc::rule(pt, pt));
    d.pages.push_back(Doc::special(c.special) + Doc::rule(pt, pt));
    std::vector<std::string> args = {"--png", "png"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = render(dir, d, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "xryl-render: page 2 " + c.why + "\n");
    EXPECT_FALSE(file_exists(dir + "/png/doc-1.png"));
  }
  std::string dir = fresh_dir();
  Doc d;
  d.pages.push_back(Doc::special("papersize=150in,150in") + Doc::rule(pt, pt));
  Result r = render(dir, d, {"--png", "png", "--dpi", "10"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(file_exists(dir + "/png/doc-1.png"));
}

// The output goes through a temporary no one can plant beforehand: a link waiting at the
// name the process id would predict is left alone, and the PDF is a file of its own.
TEST(RenderRun, OutputIsWrittenThroughAnUnpredictableTemporary) {
  NEED_RENDER();
  std::string dir = fresh_dir();
  Doc d;
  d.pages.push_back(Doc::rule(pt, pt));
  write_file(dir + "/doc.dvi", d.bytes());
  write_file(dir + "/victim", "untouched");
  // The shell's process id is the renderer's after exec.
  Result r = run("/bin/sh", {"-c", "ln -s victim doc.pdf.tmp$$ && exec \"$0\" doc.dvi", bin("xryl-render")},
                 dir, env_for(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/victim"), "untouched");
  struct stat st;
  ASSERT_EQ(lstat((dir + "/doc.pdf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(read_file(dir + "/doc.pdf").compare(0, 5, "%PDF-"), 0);
}

TEST(RenderRun, ARuleSetsExactlyItsPixelsAt72Dpi) {
  NEED_RENDER();
  if (python().empty()) GTEST_SKIP() << "python3 is not installed";
  std::string dir = fresh_dir();
  // A 10bp by 5bp rule whose reference point is 18bp right of and 12bp below the origin,
  // one inch in: columns 90-99, rows 79-83. A set rule inside a push moves nothing after.
  Doc d;
  d.pages.push_back(Doc::special("papersize=200bp,100bp") + Doc::move(bp(18), bp(12)) + Doc::push() +
                    Doc::rule(bp(5), bp(10), true) + Doc::pop() + Doc::rule(-pt, bp(50)));
  Result r = render(dir, d, {"--png", "out", "--dpi", "72"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(file_exists(dir + "/doc.pdf"));  // a PNG only was asked for
  Gray g = read_png(dir, "out/doc-1.png");
  ASSERT_EQ(g.w, 200);
  ASSERT_EQ(g.h, 100);
  EXPECT_EQ(pixels_off_the_rectangle(g, 90, 100, 79, 84), 0);
}

TEST(RenderRun, TwoRendersAreIdenticalAndTheDateComesFromTheEnvironment) {
  NEED_RENDER();
  NEED_FONTS();
  std::string dir = fresh_dir();
  Doc d;
  d.fonts.push_back({"DejaVuSerif", make_font(dir, "DejaVuSerif")});
  d.pages.push_back(Doc::move(pt, 20 * pt) + Doc::font(0) + "Same bytes" + Doc::rule(pt, 30 * pt));
  d.pages.push_back(Doc::move(pt, 20 * pt) + Doc::font(0) + "every time");
  ASSERT_EQ(render(dir, d, {"-o", "a.pdf", "--png", "a"}).status, 0);
  ASSERT_EQ(render(dir, d, {"-o", "b.pdf", "--png", "b"}).status, 0);
  EXPECT_EQ(read_file(dir + "/a.pdf"), read_file(dir + "/b.pdf"));
  for (const char* p : {"/doc-1.png", "/doc-2.png"}) {
    EXPECT_FALSE(read_file(dir + "/a" + p).empty());
    EXPECT_EQ(read_file(dir + "/a" + p), read_file(dir + "/b" + p)) << p;
  }
  ASSERT_EQ(render(dir, d, {"-o", "c.pdf"}, {{"SOURCE_DATE_EPOCH", "1700000000"}}).status, 0);
  ASSERT_EQ(render(dir, d, {"-o", "e.pdf"}, {{"SOURCE_DATE_EPOCH", "1700000000"}}).status, 0);
  std::string c = read_file(dir + "/c.pdf");
  EXPECT_NE(c.find("20231114221320"), std::string::npos);  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(c, read_file(dir + "/e.pdf"));
}

TEST(RenderRun, AFontThatCannotBeUsedIsNamedAndDrawnAsBoxes) {
  NEED_RENDER();
  NEED_FONTS();
  if (python().empty()) GTEST_SKIP() << "python3 is not installed";
  struct Case { const char* name; std::string font; bool wrong_check; bool drop_map; const char* says; };
  const Case cases[] = {
      {"no metric file", "NoSuchFontAnywhere", false, false, "no metric file"},
      {"check sum differs", "DejaVuSerif", true, false, "check sum"},
      {"no glyph map", "DejaVuSerif", false, true, "glyph map"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string dir = fresh_dir();
    uint32_t check = k.font == "DejaVuSerif" ? make_font(dir, "DejaVuSerif") : 0;
    if (k.wrong_check) check ^= 0x1234;
    if (k.drop_map) std::remove((dir + "/cache/xryl/DejaVuSerif.glm").c_str());
    Doc d;
    d.fonts.push_back({k.font, check, 40 * pt});
    // 'H' with its reference point 18bp right and 40bp below the origin: the box's left
    // edge is column 90, its middle row near 98.
    d.pages.push_back(Doc::special("papersize=200bp,150bp") + Doc::move(bp(18), bp(40)) + Doc::font(0) + "H");
    Result r = render(dir, d, {"--png", ".", "--dpi", "72", "-o", "boxes.pdf"});
    EXPECT_EQ(r.status, 1);
    std::string warning = line_of(r.err, "xryl-render: font " + k.font);
    EXPECT_NE(warning.find(k.says), std::string::npos) << r.err;
    EXPECT_NE(warning.find("boxes"), std::string::npos) << r.err;
    auto outlined = [](const Gray& g) {
      ASSERT_EQ(g.w, 200);
      int edge = 255;
      for (int x = 89; x <= 91; x++) edge = std::min(edge, g.at(x, 98));
      EXPECT_LT(edge, 200) << "no left edge of a box";
      int top = 255;  // a drawn H has nothing between its stems near its top
      for (int y = 80; y <= 88; y++) top = std::min(top, g.at(100, y));
      EXPECT_LT(top, 200) << "no top edge of a box";
      EXPECT_EQ(g.at(100, 98), 255) << "the box is filled";
    };
    outlined(read_png(dir, "doc-1.png"));
    // The PDF draws the same box, as a rasteriser shows it.
    if (!have("/usr/bin/pdftoppm")) continue;
    ASSERT_EQ(run("/usr/bin/pdftoppm", {"-r", "72", "-gray", "-singlefile", "boxes.pdf", "boxes"}, dir).status, 0);
    const std::string pgm = read_file(dir + "/boxes.pgm");
    Gray p;
    int max = 0, used = 0;
    ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &p.w, &p.h, &max, &used), 3);
    p.px = pgm.substr(size_t(used) + 1);
    outlined(p);
  }
}

TEST(RenderRun, TheJobNameFindsItsPageFileAndThePngFolderIsMadeWithItsParents) {
  NEED_RENDER();
  Doc d;
  d.pages.push_back(Doc::rule(pt, pt));
  std::string dir = fresh_dir();
  write_file(dir + "/doc.dvi", d.bytes());
  Result r = run(bin("xryl-render"), {"doc"}, dir, env_for(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(file_exists(dir + "/doc.pdf"));
  r = run(bin("xryl-render"), {"doc", "--png", "out/deep/pages"}, dir, env_for(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(file_exists(dir + "/out/deep/pages/doc-1.png"));
  // A file named exactly as given wins over the name with .dvi added.
  write_file(dir + "/doc", "hello");
  r = run(bin("xryl-render"), {"doc"}, dir, env_for(dir));
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.err, "doc: byte 0:")) << r.err;
  // A folder that cannot be made (its parent is a file) is refused before anything is drawn.
  r = run(bin("xryl-render"), {"doc.dvi", "--png", "doc/pages"}, dir, env_for(dir));
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.err, "cannot make the folder doc/pages")) << r.err;
}

TEST(RenderRun, ABadPageFileIsRefusedWithItsOffset) {
  NEED_RENDER();
  Doc d;
  d.pages.push_back(Doc::rule(pt, pt));
  std::string good = d.bytes();
  struct Case { const char* name; std::string bytes; const char* err; };
  const Case cases[] = {
      // The rule is at 60, after the 15-byte preamble and the 45-byte begin-page.
      {"truncated inside a rule", good.substr(0, 65), "doc.dvi: byte 60: file ends inside put-rule\n"},
      {"truncated before the postamble", good.substr(0, 70), "doc.dvi: byte 70: file ends before the postamble\n"},
      {"not a page file", "hello", "doc.dvi: byte 0: file does not begin with a preamble\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = fresh_dir();
    write_file(dir + "/doc.dvi", c.bytes);
    Result r = run(bin("xryl-render"), {"doc.dvi", "--png", "png"}, dir, env_for(dir));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(file_exists(dir + "/doc.pdf"));
    EXPECT_FALSE(file_exists(dir + "/png/doc-1.png"));
  }
  std::string dir = fresh_dir();
  write_file(dir + "/doc.dvi", good);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"doc.dvi", "--pages", "2-3"}, {"doc.dvi", "--pages", "3-1"}, {"doc.dvi", "--dpi", "0"}, {"doc.dvi", "-x"}}) {
    Result r = run(bin("xryl-render"), args, dir, env_for(dir));
    EXPECT_EQ(r.status, 2) << args[1] << " " << args.back();
    EXPECT_FALSE(file_exists(dir + "/doc.pdf"));
  }
}

// The program xryl writes PDF: given that PDF, or a job whose page file is missing beside
// it, the renderer says how to have a page file written, and writes nothing.
TEST(RenderRun, APdfGivenForAPageFileGetsTheWayToPngPages) {
  NEED_RENDER();
  const std::string how = "xryl-render: for PNG pages, write the page file with xryl -output-format=dvi doc, "
                          "then run xryl-render doc --png FOLDER\n";
  struct Case { const char* arg; std::string says; };
  const Case cases[] = {
      {"doc.pdf", "xryl-render: doc.pdf is a PDF; xryl-render draws page files (.dvi)\n"},
      {"doc", "xryl-render: there is no doc.dvi; doc.pdf is a PDF; xryl-render draws page files (.dvi)\n"},
      {"doc.dvi", "xryl-render: there is no doc.dvi; doc.pdf is a PDF; xryl-render draws page files (.dvi)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    std::string dir = fresh_dir();
    write_file(dir + "/doc.pdf", "%PDF-1.7\n%%EOF\n");
    Result r = run(bin("xryl-render"), {c.arg, "--png", "png"}, dir, env_for(dir));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.says + how);
    EXPECT_FALSE(file_exists(dir + "/png"));
    EXPECT_EQ(read_file(dir + "/doc.pdf"), "%PDF-1.7\n%%EOF\n");
  }
}

// A magnification of 2000 doubles every size and position in the page, but not the
// one-inch origin nor the paper: the 10bp by 5bp rule 18bp right of and 12bp below the
// origin becomes 20bp by 10bp at 36bp and 24bp, so columns 108-127 and rows 86-95.
TEST(RenderRun, AMagnificationScalesThePageButNotTheOriginOrThePaper) {
  NEED_RENDER();
  if (python().empty()) GTEST_SKIP() << "python3 is not installed";
  std::string dir = fresh_dir();
  Doc d;
  d.mag = 2000;
  d.pages.push_back(Doc::special("papersize=200bp,100bp") + Doc::move(bp(18), bp(12)) +
                    Doc::rule(bp(5), bp(10)));
  Result r = render(dir, d, {"--png", ".", "--dpi", "72"});
  ASSERT_EQ(r.status, 0) << r.err;
  Gray g = read_png(dir, "doc-1.png");
  ASSERT_EQ(g.w, 200);
  ASSERT_EQ(g.h, 100);
  EXPECT_EQ(pixels_off_the_rectangle(g, 108, 128, 86, 96), 0);
}

// Characters a font lacks are told once for the font, however many there are and on
// however many pages; the render then ends with status 1.
TEST(RenderRun, MissingCharactersAreToldOncePerFont) {
  NEED_RENDER();
  NEED_FONTS();
  std::string dir = fresh_dir();
  Doc d;
  d.fonts.push_back({"DejaVuSerif", make_font(dir, "DejaVuSerif")});
  d.pages.push_back(Doc::move(pt, 20 * pt) + Doc::font(0) + "A\x01" + "B\x02");
  d.pages.push_back(Doc::move(pt, 20 * pt) + Doc::font(0) + "\x01" + "C");
  Result r = render(dir, d, {"-o", "doc.pdf"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(occurrences(r.err, "xryl-render: font DejaVuSerif has no character "), 1) << r.err;
  EXPECT_TRUE(has(r.err, "xryl-render: font DejaVuSerif has no character 1 (and perhaps others)\n"))
      << r.err;
}

// A page image places each glyph to a quarter of a pixel, as a rasteriser of the PDF does:
// at 80 dpi the ink of each column of a line of text differs from pdftoppm's drawing of the
// PDF the engine writes by less than a fifth of all the line's ink. (Glyphs put on whole
// pixels, as the drawing library does, differ by about a quarter: "squar e".)
TEST(RenderRun, PageImagesPlaceGlyphsAsARasteriserOfThePdfDoes) {
  NEED_RENDER();
  NEED("/usr/bin/pdftoppm");
  NEED("/usr/bin/pdffonts");
  if (python().empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", "\\noindent square square square square square square square square square\\bye\n");
  Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "-output-format=pdf", "doc"}, dir, env_for(dir));
  if (!plaindoc::build_writes_pdf()) GTEST_SKIP() << "this build writes no PDF";
  if (!plaindoc::build_made_faces()) GTEST_SKIP() << "the plain format has no real faces";
  ASSERT_TRUE(file_exists(dir + "/doc.pdf")) << r.out;
  r = run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir, env_for(dir));
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(run(bin("xryl-render"), {"doc.dvi", "--png", "png", "--dpi", "80"}, dir, env_for(dir)).status, 0);
  ASSERT_EQ(run("/usr/bin/pdftoppm", {"-r", "80", "-gray", "-singlefile", "doc.pdf", "ref"}, dir).status, 0);
  Gray ours = read_png(dir, "png/doc-1.png");
  std::string pgm = read_file(dir + "/ref.pgm");
  int w = 0, h = 0, max = 0, used = 0;
  ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &used), 3);
  const std::string ref = pgm.substr(size_t(used) + 1);
  ASSERT_EQ(w, ours.w);
  ASSERT_EQ(h, ours.h);
  // The rows of the line of text: from the first row with ink in the top third to the first
  // blank row after it.
  auto ink = [&](int x, int y) { return 255 - (unsigned char)ref[size_t(y) * size_t(w) + size_t(x)]; };
  int top = 0;
  for (bool found = false; top < h / 3 && !found; top += found ? 0 : 1)
    for (int x = 0; x < w && !found; x++) found = ink(x, top) > 0;
  int bottom = top;
  for (bool any = true; bottom < h && any; bottom += any ? 1 : 0) {
    any = false;
    for (int x = 0; x < w && !any; x++) any = ink(x, bottom) > 0;
  }
  ASSERT_GT(bottom, top);
  long diff = 0, total = 0;
  for (int x = 0; x < w; x++) {
    long a = 0, b = 0;
    for (int y = top; y < bottom; y++) a += 255 - ours.at(x, y), b += ink(x, y);
    diff += std::labs(a - b);
    total += b;
  }
  ASSERT_GT(total, 0);
  EXPECT_LT(double(diff) / double(total), 0.2) << diff << " of " << total;
}

