// End-to-end cases of the PDF writer: documents of the format plain written as PDF straight
// from the engine, checked with qpdf and the PDF utilities (pdftotext, pdffonts,
// pdftoppm), against the same document written as a page file and drawn by xryl-render.
// Skipped when the build writes no PDF, the format has no real faces, or a tool is missing.
#include <gtest/gtest.h>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "plaindoc.h"
#include "runcase.h"

using namespace runcase;

namespace {

const std::string qpdf = "/usr/bin/qpdf", pdftotext = "/usr/bin/pdftotext", pdffonts = "/usr/bin/pdffonts",
                  pdftoppm = "/usr/bin/pdftoppm";

#define NEED(tool) \
  if (!file_exists(tool)) GTEST_SKIP() << tool << " is not installed"

std::map<std::string, std::string> env_for(const std::string& dir, const std::map<std::string, std::string>& extra = {}) {
  std::map<std::string, std::string> e = isolated_env(dir, {{"MKRYLGLY", ""}, {"SOURCE_DATE_EPOCH", ""}});
  for (const auto& [k, v] : extra) e[k] = v;
  return e;
}

Result typeset(const std::string& dir, const std::string& doc, std::vector<std::string> args = {"-output-format=pdf"},
               const std::map<std::string, std::string>& env = {}) {
  write_file(dir + "/doc.ryl", doc);
  args.insert(args.begin(), "-interaction=nonstopmode");
  args.push_back("doc");
  return run(bin("xvirryl"), args, dir, env_for(dir, env));
}

// Skips unless the build writes PDF with the format's real faces (the build's own facts).
#define NEED_PDF()                                                                           \
  do {                                                                                       \
    if (!plaindoc::build_made_faces()) GTEST_SKIP() << "the plain format has no real faces"; \
    if (!plaindoc::build_writes_pdf()) GTEST_SKIP() << "this build writes no PDF";           \
  } while (0)

Result tool(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
  return run(program, args, dir, env_for(dir));
}

// qpdf's verdict on a file: empty when it is sound.
std::string qpdf_problems(const std::string& dir, const std::string& file) {
  Result r = tool(qpdf, {"--check", file}, dir);
  return r.status == 0 ? "" : r.out + r.err;
}

// The file with its streams uncompressed, for looking into.
std::string uncompressed(const std::string& dir, const std::string& file) {
  tool(qpdf, {"--qdf", "--object-streams=disable", file, "plain.pdf"}, dir);
  return read_file(dir + "/plain.pdf");
}

// The terminal's text with the line breaks of long lines taken out.
std::string unwrapped(const std::string& s) {
  std::string t;
  for (char c : s)
    if (c != '\n') t += c;
  return t;
}

struct Word {
  std::string text;
  double x, y;
};

// pdftotext -bbox: every word of page 1 with its top left corner.
std::vector<Word> words(const std::string& dir, const std::string& file) {
  tool(pdftotext, {"-bbox", "-f", "1", "-l", "1", file, "words.html"}, dir);
  std::string html = read_file(dir + "/words.html");
  std::vector<Word> out;
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    auto attr = [&](const char* name) {
      size_t p = html.find(std::string(name) + "=\"", at);
      return std::atof(html.c_str() + p + std::strlen(name) + 2);
    };
    size_t gt = html.find('>', at), end = html.find("</word>", gt);
    out.push_back({html.substr(gt + 1, end - gt - 1), attr("xMin"), attr("yMin")});
  }
  return out;
}

// Pixels of page 1 at dpi, as RGB triples (pdftoppm's PPM).
struct Image {
  int w = 0, h = 0;
  std::string rgb;
  const unsigned char* at(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(rgb.data()) + (size_t(y) * size_t(w) + size_t(x)) * 3;
  }
};
Image raster(const std::string& dir, const std::string& file, int dpi) {
  tool(pdftoppm, {"-r", std::to_string(dpi), "-f", "1", "-l", "1", "-singlefile", file, "page"}, dir);
  std::string p = read_file(dir + "/page.ppm");
  Image im;
  size_t pos = 0;
  auto field = [&]() {
    while (pos < p.size() && std::isspace(static_cast<unsigned char>(p[pos]))) pos++;
    size_t s = pos;
    while (pos < p.size() && !std::isspace(static_cast<unsigned char>(p[pos]))) pos++;
    return p.substr(s, pos - s);
  };
  if (field() != "P6") return im;
  im.w = std::stoi(field());
  im.h = std::stoi(field());
  field();
  im.rgb = p.substr(pos + 1);
  if (im.rgb.size() < size_t(im.w) * size_t(im.h) * 3) im.w = im.h = 0;
  return im;
}

const std::string sample =
    "\\section{Introduction}\n"
    "The office offers fine fluffy waffles, and a first flight of stairs. "
    "Text set in one paragraph long enough to break into lines, with words of every "
    "width and a second line, and a third one too, for the positions to be compared "
    "across a justified paragraph set by the engine.\\endpar\n"
    "\\hbox{\\it Italic \\bf bold \\tt mono} \\vrule width 2cm height 4pt\\endpar\\bye\n";

TEST(PdfRun, SameWordsAtTheSamePlacesAsThePageFileDrawn) {
  NEED_PDF();
  NEED(pdftotext);
  NEED(qpdf);
  if (!file_exists(bin("xryl-render"))) GTEST_SKIP() << "xryl-render was not built";
  const std::string dir = fresh_dir();
  Result direct = typeset(dir, sample);
  ASSERT_EQ(direct.status, 0) << direct.out;
  ASSERT_FALSE(file_exists(dir + "/doc.dvi"));
  EXPECT_TRUE(has(direct.out, "Output written on doc.pdf (1 page, ")) << direct.out;
  Result dvi = typeset(dir, sample, {"-output-format=dvi"});
  ASSERT_EQ(dvi.status, 0) << dvi.out;
  ASSERT_EQ(tool(bin("xryl-render"), {"doc.dvi", "-o", "drawn.pdf"}, dir).status, 0);
  EXPECT_EQ(qpdf_problems(dir, "doc.pdf"), "");

  std::vector<Word> a = words(dir, "doc.pdf"), b = words(dir, "drawn.pdf");
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 40u);
  // The renderer writes its PDF with the engine's writer: each word within two thousandths
  // of a big point (each side rounds its positions to a thousandth).
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_EQ(a[i].text, b[i].text);
    EXPECT_NEAR(a[i].x, b[i].x, 0.002) << a[i].text;
    EXPECT_NEAR(a[i].y, b[i].y, 0.002) << a[i].text;
  }
  // The page's reference point is 1in from the top and left edges: the heading's first
  // letter starts there.
  EXPECT_NEAR(a[0].x, 72.0, 0.01);
}

TEST(PdfRun, FontsAreSubsetsWithTextMapsAndLigaturesReadAsLetters) {
  NEED_PDF();
  NEED(pdftotext);
  NEED(pdffonts);
  const std::string dir = fresh_dir();
  ASSERT_EQ(typeset(dir, sample).status, 0);
  Result f = tool(pdffonts, {"doc.pdf"}, dir);
  // A line per face used, by the font file's own name: plain's four faces are made
  // from DejaVu's serif faces and its mono face.
  int lines = 0;
  for (const char* face : {"DejaVuSerif ", "DejaVuSerif-Bold ", "DejaVuSerif-Italic ", "DejaVuSansMono "}) {
    std::string l = line_containing(f.out, std::string("+") + face);
    ASSERT_NE(l, "") << face << "\n" << f.out;
    EXPECT_TRUE(has(l, "yes yes yes")) << l;  // embedded, a subset, with a text map
    lines++;
  }
  EXPECT_EQ(lines, 4);
  std::string text = tool(pdftotext, {"doc.pdf", "-"}, dir).out;
  EXPECT_TRUE(has(text, "The office offers fine fluffy waffles, and a first flight of stairs.")) << text;
  EXPECT_TRUE(has(text, "Italic bold mono")) << text;
}

TEST(PdfRun, TwoRunsGiveTheSameBytesWithTheDateFromTheEnvironment) {
  NEED_PDF();
  const std::string dir = fresh_dir();
  ASSERT_EQ(typeset(dir, sample, {"-output-format=pdf"}, {{"SOURCE_DATE_EPOCH", "1700000000"}}).status, 0);
  const std::string first = read_file(dir + "/doc.pdf");
  ASSERT_EQ(typeset(dir, sample, {"-output-format=pdf"}, {{"SOURCE_DATE_EPOCH", "1700000000"}}).status, 0);
  EXPECT_TRUE(first == read_file(dir + "/doc.pdf"));
  // 1700000000 seconds after 1970 is 14 November 2023, 22:13:20 UTC.
  EXPECT_TRUE(has(first, "/CreationDate (D:20231114221320Z)"));
  EXPECT_FALSE(dir_has_name_containing(dir, "doc.pdf."));  // no temporary is left
}

// How the run chooses its file: the option, the configuration value, the document's
// parameter before the first page; a change after it is an error and the file stays PDF.
TEST(PdfRun, OutputFormatChoices) {
  NEED_PDF();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string doc;
    const char* made;
    const char* message;  // "" when the run is clean
  };
  const std::vector<Case> cases = {
      {"default", {}, {}, "x\\bye\n", "doc.dvi", ""},
      {"option", {"-output-format=pdf"}, {}, "x\\bye\n", "doc.pdf", ""},
      {"configuration", {}, {{"output_format", "pdf"}}, "x\\bye\n", "doc.pdf", ""},
      {"option over configuration", {"-output-format=dvi"}, {{"output_format", "pdf"}}, "x\\bye\n", "doc.dvi", ""},
      {"parameter", {}, {}, "\\outputformat=1 \\message{[\\the\\outputformat]}x\\bye\n", "doc.pdf", "[1]"},
      {"change after the first page", {"-output-format=pdf"}, {},
       "x\\pagebreak\\outputformat=0 y\\bye\n", "doc.pdf",
       "! The output format cannot change once a page has shipped."},
      {"bad value", {}, {}, "\\outputformat=2 x\\bye\n", "doc.dvi",
       "! The output format is 0 (DVI) or 1 (PDF) (2)."},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    Result r = typeset(dir, c.doc, c.args, c.env);
    EXPECT_TRUE(file_exists(dir + "/" + c.made)) << c.name << "\n" << r.out;
    EXPECT_FALSE(file_exists(dir + "/" + (std::string(c.made) == "doc.pdf" ? "doc.dvi" : "doc.pdf"))) << c.name;
    if (std::string(c.message).empty()) {
      EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    } else {
      EXPECT_TRUE(has(r.out, c.message)) << c.name << "\n" << r.out;
    }
  }
  // Under its own name the program writes PDF: the shipped configuration says so for it.
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", "x\\bye\n");
  Result r = run(bin("xryl"), {"-interaction=nonstopmode", "&plain", "doc"}, dir, env_for(dir));
  EXPECT_TRUE(file_exists(dir + "/doc.pdf")) << r.out;
  EXPECT_FALSE(file_exists(dir + "/doc.dvi"));
}

// The document written as PDF (doc.pdf) and, when the renderer was built, as a page file
// drawn by it (drawn.pdf): the files a case checks alike.
std::vector<std::string> both_ways(const std::string& dir, const std::string& doc) {
  std::vector<std::string> files;
  Result r = typeset(dir, doc);
  EXPECT_EQ(r.status, 0) << r.out;
  files.push_back("doc.pdf");
  if (!file_exists(bin("xryl-render"))) return files;
  r = typeset(dir, doc, {"-output-format=dvi"});
  EXPECT_EQ(r.status, 0) << r.out;
  Result d = tool(bin("xryl-render"), {"doc.dvi", "-o", "drawn.pdf"}, dir);
  EXPECT_EQ(d.status, 0) << d.err;
  files.push_back("drawn.pdf");
  return files;
}

// A PNG of one colour, written with stored (uncompressed) deflate blocks, so that the
// test needs no compressor: w by h pixels of RGB, at dpi when dpi is positive.
std::string png_file(int w, int h, unsigned char r, unsigned char g, unsigned char b, int dpi) {
  auto crc = [](const std::string& s) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : s) {
      c ^= ch;
      for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  auto be32 = [](uint32_t v) {
    std::string s(4, 0);
    for (int i = 0; i < 4; i++) s[size_t(i)] = char(v >> (24 - 8 * i));
    return s;
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    return be32(uint32_t(data.size())) + type + data + be32(crc(type + data));
  };
  std::string raw;
  for (int y = 0; y < h; y++) {
    raw += char(0);  // no filter
    for (int x = 0; x < w; x++) raw += std::string{char(r), char(g), char(b)};
  }
  std::string z = "\x78\x01";
  uint32_t a = 1, bsum = 0;
  for (unsigned char ch : raw) a = (a + ch) % 65521, bsum = (bsum + a) % 65521;
  for (size_t at = 0; at < raw.size(); at += 65535) {
    const size_t n = std::min(raw.size() - at, size_t(65535));
    z += char(at + n == raw.size() ? 1 : 0);
    z += char(n & 255);
    z += char(n >> 8);
    z += char(~n & 255);
    z += char((~n >> 8) & 255);
    z += raw.substr(at, n);
  }
  z += be32((bsum << 16) | a);
  std::string ihdr = be32(uint32_t(w)) + be32(uint32_t(h)) + std::string{8, 2, 0, 0, 0};
  std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr);
  if (dpi > 0) {
    const uint32_t per_metre = uint32_t(std::lround(dpi / 0.0254));
    png += chunk("pHYs", be32(per_metre) + be32(per_metre) + std::string(1, 1));
  }
  return png + chunk("IDAT", z) + chunk("IEND", "");
}

// Pixels of the image near an RGB colour.
int pixels_like(const Image& im, int r, int g, int b) {
  int n = 0;
  for (int y = 0; y < im.h; y++)
    for (int x = 0; x < im.w; x++) {
      const unsigned char* p = im.at(x, y);
      if (std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40) n++;
    }
  return n;
}

TEST(PdfRun, LinksDestinationsAndOutlineEntries) {
  NEED_PDF();
  NEED(qpdf);
  const std::string dir = fresh_dir();
  for (const std::string& file :
       both_ways(dir,
                 "\\special{dest top}\\special{outline 1 First part}\n"
                 "Text \\hbox{\\special{link uri https://example.org/a}Site} and "
                 "\\hbox{\\special{link dest top}Back}.\\endpar\n"
                 "\\special{outline 2 A subsection}\\special{outline 2 Caf\xC3\xA9}\\special{outline 1 Second}x\\bye\n")) {
    EXPECT_EQ(qpdf_problems(dir, file), "") << file;
    const std::string u = uncompressed(dir, file);
    // An older cairo leaves the renderer's links out (it says so).
    if (file == "doc.pdf" || has(u, "/Link")) {
      EXPECT_TRUE(has(u, "/URI (https://example.org/a)")) << file;
      EXPECT_EQ(occurrences(u, "/Subtype /Link"), 2) << file;
    }
    EXPECT_TRUE(has(u, "/Dests") || has(u, "/Dest (top)") || has(u, "/D (top)")) << file;
    for (const char* title : {"/Title (First part)", "/Title (A subsection)", "/Title (Second)",
                              "/Title <feff00430061006600e9>"})  // beyond ASCII: UTF-16 (qpdf shows lower case)
      EXPECT_TRUE(has(u, title)) << file << " " << title;
  }
  // The direct file's outline: two top entries; the first holds the two subsections.
  EXPECT_TRUE(has(uncompressed(dir, "doc.pdf"), "/Count 2"));
}

TEST(PdfRun, ColourAppliesAndPops) {
  NEED_PDF();
  NEED(pdftoppm);
  const std::string dir = fresh_dir();
  for (const std::string& file :
       both_ways(dir, "\\noindent\\special{color push rgb 1 0 0}\\vrule width 1in height 1in"
                      "\\special{color push gray 0.5}\\vrule width 1in height 1in\\special{color pop}"
                      "\\vrule width 1in height 1in\\special{color pop}\\vrule width 1in height 1in\\endpar\n"
                      "Words in \\color{blue}{blue} and black.\\bye\n")) {
    Image im = raster(dir, file, 72);
    ASSERT_GT(im.w, 0);
    const int square = 72 * 72;  // one inch square at 72 dpi
    EXPECT_NEAR(pixels_like(im, 255, 0, 0), 2 * square, square / 10) << file;  // red, and red again after the pop
    EXPECT_NEAR(pixels_like(im, 128, 128, 128), square, square / 10) << file;  // the grey pushed over it
    EXPECT_NEAR(pixels_like(im, 0, 0, 0), square, square / 5) << file;  // black after the last pop (and the text)
    int bluish = 0;  // plain's \color on a word: its pixels, smoothed at the edges
    for (int y = 0; y < im.h; y++)
      for (int x = 0; x < im.w; x++) {
        const unsigned char* p = im.at(x, y);
        if (p[2] > p[0] + 60 && p[2] > p[1] + 60) bluish++;
      }
    EXPECT_GT(bluish, 20) << file;
  }
}

TEST(PdfRun, ImagesAtTheirGivenSizeWithTheAspectKept) {
  NEED_PDF();
  NEED(pdftoppm);
  const std::string dir = fresh_dir();
  write_file(dir + "/blue.png", png_file(10, 10, 0, 0, 255, 0));
  bool jpeg = file_exists(bin("testjpeg"));
  if (jpeg) {
    ASSERT_EQ(tool(bin("testjpeg"), {"green.jpg", "20", "10", "0", "200", "0", "72"}, dir).status, 0);
  }
  // A PNG at its own resolution: 144 pixels an inch makes 144 pixels one inch wide.
  write_file(dir + "/red.png", png_file(144, 72, 255, 0, 0, 144));
  // Each image's lower left corner is the current point: kerns keep them apart.
  std::string doc = "\\noindent\\special{image blue.png width 1in}\\kern1.5in\\special{image red.png}";
  if (jpeg) doc += "\\kern1.5in\\special{image green.jpg height 0.5in}";
  for (const std::string& file : both_ways(dir, doc + "\\bye\n")) {
    Image im = raster(dir, file, 72);
    ASSERT_GT(im.w, 0);
    EXPECT_NEAR(pixels_like(im, 0, 0, 255), 72 * 72, 72 * 4) << file;
    EXPECT_NEAR(pixels_like(im, 255, 0, 0), 72 * 36, 72 * 4) << file;
    if (jpeg) {
      EXPECT_NEAR(pixels_like(im, 0, 200, 0), 72 * 36, 72 * 4) << file;  // 20 by 10 pixels, half an inch high
      EXPECT_TRUE(has(read_file(dir + "/" + file), "/DCTDecode")) << file;  // the JPEG passed through
    }
    if (file_exists(qpdf)) {
      EXPECT_EQ(qpdf_problems(dir, file), "") << file;
    }
  }
}

// Bad specials: each gets its message with the line it came from, and the page is still
// written (without that item) into a sound file.
TEST(PdfRun, BadSpecialsAreReportedAndThePageStillWritten) {
  NEED_PDF();
  struct Case {
    const char* special;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"image missing.png", "! Special of doc.ryl:2 left out: the image missing.png cannot be read: No such file or directory"},
      {"image notes.png", "! Special of doc.ryl:2 left out: the image notes.png is neither PNG nor JPEG"},
      {"image broken.png", "! Special of doc.ryl:2 left out: the PNG image broken.png is damaged"},
      {"image blue.png width 1in height", "! Special of doc.ryl:2 left out: the image's height is not a positive dimension"},
      {"color push rgb 1 0", "! Special of doc.ryl:2 left out: the colour model rgb takes 3 values"},
      {"color push mauve", "! Special of doc.ryl:2 left out: the colour \"mauve\" has no name we know"},
      {"color pop", "! Special of doc.ryl:2 left out: no colour was pushed"},
      {"link web https://x", "! Special of doc.ryl:2 left out: a link special is \"link uri URL\" or \"link dest NAME\""},
      {"outline x Title", "! Special of doc.ryl:2 left out: an outline special is \"outline LEVEL TITLE\""},
      {"frobnicate 3", "Warning: special of doc.ryl:2 not understood, left out: frobnicate 3"},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    write_file(dir + "/notes.png", "not a picture\n");
    write_file(dir + "/blue.png", png_file(4, 4, 0, 0, 255, 0));
    write_file(dir + "/broken.png", png_file(4, 4, 0, 0, 255, 0).substr(0, 60));
    Result r = typeset(dir, "Before.\n\\special{" + std::string(c.special) + "}After.\\bye\n");
    EXPECT_TRUE(has(unwrapped(r.out), c.message)) << c.special << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "Output written on doc.pdf (1 page, ")) << c.special;
    if (file_exists(qpdf)) {
      EXPECT_EQ(qpdf_problems(dir, "doc.pdf"), "") << c.special;
    }
    if (file_exists(pdftotext)) {
      EXPECT_TRUE(has(tool(pdftotext, {"doc.pdf", "-"}, dir).out, "Before. After.")) << c.special;
    }
  }
}

// A special's place is the file and line it was written on, though it ships later from
// another file; with FILE:LINE errors the place begins the message.
TEST(PdfRun, BadSpecialsNameTheirFileAndLine) {
  NEED_PDF();
  struct Case {
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {{}, "! Special of part.ryl:3 left out: no colour was pushed in \"color pop\""},
      {{"-file-line-error"}, "part.ryl:3: Special left out: no colour was pushed in \"color pop\""},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir();
    write_file(dir + "/part.ryl", "%\n%\n\\setbox1=\\hbox{\\special{color pop}}\\endinput\n");
    std::vector<std::string> args = c.options;
    args.push_back("-output-format=pdf");
    Result r = typeset(dir, "\\input part\n\n\n\n\\box1 Text.\\bye\n", args);
    EXPECT_TRUE(has(unwrapped(r.out), c.message)) << r.out;
    EXPECT_TRUE(has(r.out, "Output written on doc.pdf (1 page, ")) << r.out;
  }
}

// plain's commands: a link in a box, images measured by the engine (a 20 by 10 pixel
// image with no resolution is 20bp by 10bp: 20.075pt and 10.0375pt), an outline entry
// for each section.
TEST(PdfRun, PlainCommandsForLinksImagesAndSections) {
  NEED_PDF();
  NEED(qpdf);
  const std::string dir = fresh_dir();
  write_file(dir + "/blue.png", png_file(20, 10, 0, 0, 255, 0));
  Result r = typeset(dir,
                     "\\message{[\\imagewidth{blue.png},\\imageheight{blue.png},"
                     "\\imagewidth height 0.5in {blue.png},\\imageheight width 1in {blue.png}]}\n"
                     "\\section{Intro}\nSee \\href{https://example.org/x}{the site}.\n"
                     "\\setbox1=\\hbox{\\image height 0.5in {blue.png}}\\message{[\\the\\boxwidth1,\\the\\boxheight1]}\n"
                     "\\image width 1in height 2in {blue.png}\\section{Second}\\message{\\imagewidth{none.png}}\\bye\n");
  // Half an inch is 36.135pt, read as 2368143sp, so the width is twice that, 4736286sp
  // (72.26999pt); an inch, read as 4736286sp, makes half of it, 2368143sp, high.
  EXPECT_TRUE(has(r.out, "[20.075pt,10.0375pt,72.26999pt,36.135pt]")) << r.out;
  EXPECT_TRUE(has(r.out, "[72.26999pt,36.135pt]")) << r.out;
  EXPECT_TRUE(has(unwrapped(r.out), "! Image size unknown: the image none.png cannot be read: No such file or directory.")) << r.out;
  EXPECT_EQ(qpdf_problems(dir, "doc.pdf"), "");
  const std::string u = uncompressed(dir, "doc.pdf");
  EXPECT_TRUE(has(u, "/URI (https://example.org/x)"));
  EXPECT_TRUE(has(u, "/Title (1 Intro)"));
  EXPECT_TRUE(has(u, "/Title (2 Second)"));
}

}  // namespace
