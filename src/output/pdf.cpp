// The PDF page writer; see pdf.h. The file is written under a temporary name beside the
// final one and renamed when complete. Each page's contents are built in one buffer,
// compressed and written when the page ends; what stays for the end of the file is a few
// numbers a page (object offsets), the named destinations and the outline entries.
//
// Positions: the walk gives each item at the page file's position in scaled points, from
// the page's reference point 1in from the top and left edges. Each is converted once,
// exactly (times the magnification), to thousandths of a big point and rounded to the
// nearest; moves are differences of such rounded positions, so errors never add up.
#include "output/pdf.h"
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <algorithm>
#include "files/filenames.h"
#include "files/fonts.h"
#include "files/transcript.h"
#include "frame/host.h"
#include "frame/run.h"
#include "frame/runsteps.h"
#include "frame/lineinput.h"
#include "input/expand.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/commands.h"
#include "input/scanning.h"
#include "input/toklists.h"
#include "memory/mem.h"
#include "strings/display.h"
#include "memory/eqtb.h"
#include "output/images.h"
#include "output/pdffont.h"
#include "output/specials.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#ifdef XRYL_PDF
#include <zlib.h>
#endif

namespace xryl {

namespace {
void printtext(const std::string& s) {
  for (unsigned char c : s) printchar(c);
}
}  // namespace

int outputformat = output_dvi;
bool outputfixed = false;
enclosing_box shipbox;

bool pdfsupported() {
#ifdef XRYL_PDF
  return true;
#else
  return false;
#endif
}

void setoutputformat(int v) {
  if (outputfixed) {
    printerr(s_pdf_format_fixed);
    help(s_pdf_format_fixed_help1, s_pdf_format_fixed_help2);
    error();
  } else if (v != output_dvi && v != output_pdf) {
    printerr(s_pdf_bad_format);
    help(s_pdf_bad_format_help);
    interror(v);
  } else if (v == output_pdf && !pdfsupported()) {
    printerr(s_pdf_unsupported);
    help(s_pdf_unsupported_help);
    error();
  } else {
    outputformat = v;
  }
}

scaled measureimage(bool width, scaled other) {
  // The name is read token by token, expanded: this runs inside expansion, where the
  // token-list builder may be busy with the text around it.
  std::string file;
  do getxtoken();
  while (curcmd == cmd_spacer);
  if (curcmd != cmd_left_brace) {
    backinput();
  } else {
    for (int depth = 0;;) {
      getxtoken();
      if (curcmd == cmd_right_brace && depth == 0) break;
      if (curcmd == cmd_left_brace) depth++;
      if (curcmd == cmd_right_brace) depth--;
      if (curcs == 0 && curcmd <= cmd_other_char) file += char(xchr[curchr]);
    }
  }
  imageinfo info;
  std::string why;
  if (!readimage(file, info, why)) {
    printerr(s_pdf_image_unreadable);
    printtext(why);
    help(s_pdf_image_unreadable_help1, s_pdf_image_unreadable_help2);
    error();
    return 0;
  }
  // Big points to scaled points: 72.27/72 points of 65536.
  const double sp = 65536.0 * 72.27 / 72.0;
  double w = info.width_bp * sp, h = info.height_bp * sp;
  if (other >= 0 && width) w = w * double(other) / h;
  if (other >= 0 && !width) h = h * double(other) / w;
  const double v = width ? w : h;
  return v >= double(max_dimen) ? max_dimen : scaled(std::llround(v));
}

namespace {

// The reserved objects.
constexpr int catalog_object = 1, pages_object = 2, resources_object = 3, info_object = 4;
// Streams are compressed at zlib's level 1: on the thousand-page benchmark (939 pages of
// Nimbus Roman) level 1 took 0.76s of processor time and made 10.5 MB, level 3 0.87s and
// 9.4 MB, level 6 about 1.4s and 8.4 MB; compression is most of the writer's time.
constexpr int compression_level = 1;

std::FILE* out = nullptr;
std::string outname, tempname;      // the final name and the name written under
bool failed = false;                 // a write failed: nothing more is written
int64_t written = 0;                 // bytes written so far
std::string pending;                  // bytes not yet written
std::vector<int64_t> offsets;        // per object number: its offset, -1 while only reserved
std::vector<int> pages;              // page object numbers
std::string contents, packed;        // the page's contents, and compressed
std::vector<int> annots;             // the page's link annotations
int pageobject = 0;                  // the object of the page being written
double paperw = 210.0 * 72.0 / 25.4, paperh = 297.0 * 72.0 / 25.4;  // big points
int64_t pagetop = 0;                 // the page's height in thousandths
double pagew = 0;                    // the page's width
double conv = 0;                     // thousandths of a big point per scaled point

// The text state of the page's contents.
bool intext = false, inarray = false, instring = false;
int textfont = -1;
int64_t textsize = -1;               // hundred-thousandths of a big point
int64_t linex = 0, liney = 0;        // start of the current text line
double pen = 0;                      // where the viewer's next glyph goes, horizontally
bool pagedrawn = false;              // something is drawn on the page: its size is fixed

// Colours: the stack of pushed colours; the operators of the top one.
std::vector<std::string> colours;

struct destination {
  std::string name;
  int page;
  int64_t x, y;
};
std::vector<destination> dests;
struct outline_entry {
  std::string title;
  int level, page;
  int64_t x, y;
};
std::vector<outline_entry> outlines;
struct image_entry {
  std::string file;
  int object;          // 0 when the file could not be used
  int number;          // /Im<number>
  double w, h;         // natural size in big points
};
std::vector<image_entry> images;
std::vector<std::string> unknown_seen;  // keywords of unknown specials already warned of

void flush() {
  if (failed || pending.empty()) return;
  if (std::fwrite(pending.data(), 1, pending.size(), out) != pending.size()) {
    int e = errno;
    failed = true;
    std::fprintf(stderr, "%s: fwrite: %s\n", hostprogramname ? hostprogramname : "xryl", std::strerror(e));
    history = run_fatal;
    jumpout();
  }
  written += int64_t(pending.size());
  pending.clear();
}

inline void put(const std::string& s) {
  pending += s;
  if (pending.size() > 65536) flush();
}

// Appends n thousandths in the shortest form ("12.5", "-3", "0.007").
inline void milli(std::string& s, int64_t n) { pdfdecimal(s, n, 3); }

void integer(std::string& s, int64_t n) { pdfdecimal(s, n, 0); }

// Rounds to the nearest integer, halves away from zero (the library's call is slow, and
// every glyph needs two).
inline int64_t nearest(double x) { return x >= 0 ? int64_t(x + 0.5) : -int64_t(0.5 - x); }
inline int64_t x_of(scaled h) { return nearest((double(h) + 4736286.72) * conv); }
inline int64_t y_of(scaled v) { return pagetop - nearest((double(v) + 4736286.72) * conv); }

void begin_object(int n) {
  if (size_t(n) >= offsets.size()) offsets.resize(size_t(n) + 1, -1);
  offsets[size_t(n)] = written + int64_t(pending.size());
  put(std::to_string(n) + " 0 obj\n");
}

// A PDF text string: literal when it is printable ASCII, else UTF-16 with its mark.
std::string text_string(const std::string& s) {
  bool ascii = true;
  for (unsigned char c : s)
    if (c < 32 || c > 126) ascii = false;
  std::string t;
  if (ascii) {
    t = "(";
    for (char c : s) {
      if (c == '(' || c == ')' || c == '\\') t += '\\';
      t += c;
    }
    return t + ")";
  }
  t = "<FEFF";
  static const char hex[] = "0123456789ABCDEF";
  auto unit = [&](uint32_t u) {
    for (int sh = 12; sh >= 0; sh -= 4) t += hex[(u >> sh) & 15];
  };
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t u = n == 1 ? (c < 0x80 ? c : 0xFFFD) : c & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + size_t(k) < s.size(); k++) u = (u << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 63);
    i += size_t(n);
    if (u >= 0x10000) {
      u -= 0x10000;
      unit(0xD800 + (u >> 10));
      unit(0xDC00 + (u & 0x3FF));
    } else {
      unit(u);
    }
  }
  return t + ">";
}

std::string name_string(const std::string& s) { return text_string(s); }

// The run's date in the file's form: SOURCE_DATE_EPOCH when set, else the clock.
std::string pdf_date() {
  const time_t t = time_t(specials::source_date(std::time(nullptr)));
  struct tm tm;
  gmtime_r(&t, &tm);
  char b[40];
  std::strftime(b, sizeof b, "(D:%Y%m%d%H%M%SZ)", &tm);
  return b;
}

// Opens the file under a temporary name beside NAME.pdf (asking for another name until
// one can be written) and writes the header.
void openfile() {
  if (jobname == 0) openlogfile();
  packjobname(s_pdf_ext);
  for (;;) {
    std::string want(nameoffile, std::strlen(nameoffile));
    std::string temp = want + ".part";
    setnameoffile(temp.c_str(), temp.size());
    if (open_output(out, "wb")) {
      tempname.assign(nameoffile, std::strlen(nameoffile));
      outname = tempname.substr(0, tempname.size() - 5);
      break;
    }
    setnameoffile(want.c_str(), want.size());
    promptfilename(s_dvi_subject, s_pdf_ext);
  }
  // The header's second line marks the file as binary for programs that guess.
  put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  offsets.assign(5, -1);
}

void close_string() {
  if (instring) contents += ')';
  instring = false;
}
void close_array() {
  close_string();
  if (inarray) contents += "]TJ\n";
  inarray = false;
}
void end_text() {
  close_array();
  if (intext) contents += "ET\n";
  intext = false;
}

void put_colour(const specials::colour& c, std::string& ops) {
  ops.clear();
  for (const char* op : {"f", "s"}) {
    for (int i = 0; i < c.components; i++) {
      milli(ops, std::llround(c.v[i] * 1000));
      ops += ' ';
    }
    const bool fill = op[0] == 'f';
    ops += c.components == 1 ? (fill ? "g" : "G") : c.components == 3 ? (fill ? "rg" : "RG") : (fill ? "k" : "K");
    ops += fill ? " " : "\n";
  }
}

// Where the special being done was written: its input file's name and line.
int specialfile = 0;
int specialline = 0;

// FILE:LINE of the special, or its line alone when it came from no file (the terminal,
// or a name that is no longer a string).
void print_special_place() {
  if (specialfile > name_pseudo_traced && specialfile < strptr) {
    print(specialfile);
    printchar(':');
  } else if (specialfile >= name_pseudo && specialfile < strptr) {
    printtextname(specialfile);
    printchar(':');
  } else {
    print(s_pdf_special_line);
  }
  printint(specialline);
}

// An error about a special, with its text; the page goes on without it. With FILE:LINE
// errors the place begins the message, as every error's does.
void special_error(const std::string& text, const std::string& why) {
  if (filelineerrors) {
    printerrat(specialfile < strptr ? specialfile : 0, specialline, s_pdf_bad_special_at);
  } else {
    printerr(s_pdf_bad_special);
    print_special_place();
    print(s_pdf_bad_special_left);
  }
  printtext(why);
  print(s_pdf_bad_special_in);
  printchar('"');
  printtext(text);
  printchar('"');
  help(s_pdf_bad_special_help1, s_pdf_bad_special_help2);
  error();
}

void draw_image(const specials::special& s, scaled h, scaled v, const std::string& text) {
  image_entry* e = nullptr;
  for (image_entry& i : images)
    if (i.file == s.name) e = &i;
  if (!e) {
    images.push_back({s.name, 0, int(images.size()) + 1, 0, 0});
    e = &images.back();
    imageinfo info;
    std::string why;
    if (!readimage(s.name, info, why)) {
      special_error(text, why);
      return;
    }
    e->w = info.width_bp;
    e->h = info.height_bp;
    e->object = pdfnewobject();
    int mask = 0;
    if (!info.alpha.empty()) {
      mask = pdfnewobject();
      pdfstreamobject(mask, "/Type /XObject /Subtype /Image /Width " + std::to_string(info.pixels_w) + " /Height " +
                                std::to_string(info.pixels_h) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                      info.alpha, true);
    }
    std::string dict = "/Type /XObject /Subtype /Image /Width " + std::to_string(info.pixels_w) + " /Height " +
                       std::to_string(info.pixels_h) + " /ColorSpace " + info.colour_space +
                       " /BitsPerComponent " + std::to_string(info.bits);
    if (info.jpeg) dict += " /Filter /DCTDecode";
    if (mask) dict += " /SMask " + std::to_string(mask) + " 0 R";
    pdfstreamobject(e->object, dict, info.data, !info.jpeg);
  } else if (e->object == 0) {
    special_error(text, "the image could not be read before");
    return;
  }
  double w = s.width, ht = s.height;
  if (w < 0 && ht < 0) w = e->w, ht = e->h;
  else if (w < 0) w = ht * e->w / e->h;
  else if (ht < 0) ht = w * e->h / e->w;
  end_text();
  pagedrawn = true;
  contents += "q ";
  milli(contents, std::llround(w * 1000));
  contents += " 0 0 ";
  milli(contents, std::llround(ht * 1000));
  contents += ' ';
  milli(contents, x_of(h));
  contents += ' ';
  milli(contents, y_of(v));
  contents += " cm /Im" + std::to_string(e->number) + " Do Q\n";
}

void link(const specials::special& s) {
  const int64_t x0 = x_of(shipbox.left), x1 = x_of(shipbox.left + shipbox.width);
  const int64_t y0 = y_of(shipbox.baseline + shipbox.depth), y1 = y_of(shipbox.baseline - shipbox.height);
  std::string a = "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [";
  milli(a, std::min(x0, x1));
  a += ' ';
  milli(a, std::min(y0, y1));
  a += ' ';
  milli(a, std::max(x0, x1));
  a += ' ';
  milli(a, std::max(y0, y1));
  a += "] /A << ";
  if (s.what == specials::kind::link_uri) a += "/S /URI /URI " + text_string(s.name);
  else a += "/S /GoTo /D " + name_string(s.name);
  a += " >> >>";
  const int n = pdfnewobject();
  pdfobject(n, a);
  annots.push_back(n);
}

std::string dest_array(int page, int64_t x, int64_t y) {
  std::string d = "[" + std::to_string(page) + " 0 R /XYZ ";
  milli(d, x);
  d += ' ';
  milli(d, y);
  return d + " null]";
}

}  // namespace

int pdfnewobject() {
  offsets.push_back(-1);
  return int(offsets.size()) - 1;
}

void pdfobject(int object, const std::string& text) {
  begin_object(object);
  put(text);
  put("\nendobj\n");
}

void pdfstreamobject(int object, const std::string& dict, const std::string& data, bool compress) {
  const std::string* body = &data;
  std::string extra;
#ifdef XRYL_PDF
  if (compress) {
    uLongf n = compressBound(uLong(data.size()));
    packed.resize(n);
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &n, reinterpret_cast<const Bytef*>(data.data()),
                  uLong(data.size()), compression_level) == Z_OK) {
      packed.resize(n);
      body = &packed;
      extra = " /Filter /FlateDecode";
    }
  }
#else
  (void)compress;
#endif
  begin_object(object);
  put("<< " + dict + extra + " /Length " + std::to_string(body->size()) + " >>\nstream\n");
  put(*body);
  put("\nendstream\nendobj\n");
}

void pdfbeginpage() {
  if (!out && !failed) openfile();
  if (conv == 0) {
    preparemag();
    conv = 72.0 / 72.27 / 65536.0 * 1000.0 * double(int_par(magnification)) / 1000.0;
  }
  pageobject = pdfnewobject();
  pagetop = std::llround(paperh * 1000);
  pagew = paperw;
  contents.clear();
  annots.clear();
  intext = inarray = instring = false;
  textfont = -1;
  textsize = -1;
  pagedrawn = false;
  if (!colours.empty()) contents += colours.back();
}

void pdfendpage() {
  end_text();
  const int c = pdfnewobject();
  pdfstreamobject(c, "", contents, true);
  std::string p = "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /MediaBox [0 0 ";
  milli(p, std::llround(pagew * 1000));
  p += ' ';
  milli(p, pagetop);
  p += "] /Contents " + std::to_string(c) + " 0 R";
  if (!annots.empty()) {
    p += " /Annots [";
    for (int a : annots) p += std::to_string(a) + " 0 R ";
    p += "]";
  }
  pdfobject(pageobject, p + " >>");
  pages.push_back(pageobject);
  // The contents' pending keeps its room for the next page, but not a huge page's.
  if (contents.capacity() > (size_t(1) << 22)) std::string().swap(contents);
}

void pdfchar(int f, int c, scaled h, scaled v) {
  pdffont* p = pdffontof(f);
  if (!p) return;
  const int g = p->glyph[c];
  if (g < 0) return;
  const int32_t w = pdfuseglyph(p, f, c, g);
  // A glyph the map draws away from its reference point (a math font's accents and
  // delimiter pieces) moves by its shift at the font's size.
  if (p->dx[c] != 0 || p->dy[c] != 0) {
    h += scaled(int64_t(p->dx[c]) * fontsize[f] / p->upem);
    v -= scaled(int64_t(p->dy[c]) * fontsize[f] / p->upem);
  }
  const int64_t x = x_of(h), y = y_of(v);
  pagedrawn = true;
  // The size to the hundred-thousandth of a big point: the pen below follows the size as
  // written, and a coarser one would drift a little with every glyph.
  const int64_t size = nearest(double(fontsize[f]) * conv * 100.0);
  if (!intext) {
    contents += "BT\n";
    intext = true;
    linex = liney = 0;
    textfont = -1;
  }
  if (p->number != textfont || size != textsize) {
    close_array();
    contents += "/F";
    integer(contents, p->number);
    contents += ' ';
    pdfdecimal(contents, size, 5);
    contents += " Tf\n";
    textfont = p->number;
    textsize = size;
  }
  const double d = double(x) - pen;
  if (!inarray || y != liney || d > 100000 || d < -100000) {
    // A new line of text (or a jump too long to be worth an adjustment).
    close_array();
    milli(contents, x - linex);
    contents += ' ';
    milli(contents, y - liney);
    contents += " Td[";
    linex = x;
    liney = y;
    pen = double(x);
    inarray = true;
  } else if (d > 1.0 || d < -1.0) {
    // An adjustment in thousandths of the size, to the hundredth; the pen follows what the
    // viewer will compute from the number written.
    close_string();
    const int64_t a = nearest(-d * 1e7 / double(size));
    pdfdecimal(contents, a, 2);
    pen -= double(a) * double(size) / 1e7;
  }
  if (!instring) contents += '(';
  instring = true;
  for (int b : {g >> 8, g & 255}) {
    if (b == '(' || b == ')' || b == '\\') contents += '\\';
    if (b == '\r') {
      contents += "\\r";
      continue;
    }
    contents += char(b);
  }
  pen += double(w) * double(size) / 1e8;
}

void pdfrule(scaled h, scaled v, scaled ht, scaled wd) {
  end_text();
  pagedrawn = true;
  const int64_t x0 = x_of(h), x1 = x_of(h + wd), y0 = y_of(v), y1 = y_of(v - ht);
  milli(contents, x0);
  contents += ' ';
  milli(contents, y0);
  contents += ' ';
  milli(contents, x1 - x0);
  contents += ' ';
  milli(contents, y1 - y0);
  contents += " re f\n";
}

void pdfspecial(const uint8_t* text, int n, int file, int l, scaled h, scaled v) {
  specialfile = file;
  specialline = l;
  const std::string t(reinterpret_cast<const char*>(text), size_t(n));
  specials::special s = specials::parse(t.data(), t.size());
  switch (s.what) {
    case specials::kind::unknown: {
      std::string key = t.substr(0, t.find_first_of(" =:"));
      if (std::find(unknown_seen.begin(), unknown_seen.end(), key) != unknown_seen.end()) break;
      unknown_seen.push_back(key);
      printnl(s_pdf_unknown_special);
      print_special_place();
      print(s_pdf_unknown_left);
      printtext(t);
      if (history < run_warned) history = run_warned;
      break;
    }
    case specials::kind::bad:
      special_error(t, specials::is_papersize(t.data(), t.size()) ? "the paper size " + s.why : s.why);
      break;
    case specials::kind::papersize:
      // The page's own size when it comes first (as plain's pages have it), else the next's.
      paperw = s.width;
      paperh = s.height;
      if (!pagedrawn) {
        pagew = paperw;
        pagetop = std::llround(paperh * 1000);
      }
      break;
    case specials::kind::colour_push: {
      std::string ops;
      put_colour(s.c, ops);
      colours.push_back(ops);
      close_array();  // a colour may change inside a text object, but not inside a string
      contents += ops;
      break;
    }
    case specials::kind::colour_pop:
      if (colours.empty()) {
        special_error(t, "no colour was pushed");
        break;
      }
      colours.pop_back();
      close_array();
      contents += colours.empty() ? "0 g 0 G\n" : colours.back();
      break;
    case specials::kind::link_uri:
    case specials::kind::link_dest:
      link(s);
      break;
    case specials::kind::dest:
      for (const destination& d : dests)
        if (d.name == s.name) {
          special_error(t, "the destination " + s.name + " is defined already");
          return;
        }
      dests.push_back({s.name, pageobject, x_of(h), y_of(v)});
      break;
    case specials::kind::outline:
      outlines.push_back({s.name, s.level, pageobject, x_of(h), y_of(v)});
      break;
    case specials::kind::image:
      draw_image(s, h, v, t);
      break;
  }
}

namespace {

// The outline: entries in page order, each under the nearest earlier entry of a smaller
// level. Returns the outline root's object, 0 when there are none.
int write_outline() {
  if (outlines.empty()) return 0;
  const size_t n = outlines.size();
  const int root = pdfnewobject();
  std::vector<int> obj(n), parent(n, -1), first(n, -1), last(n, -1), prev(n, -1), next(n, -1), count(n, 0);
  for (size_t i = 0; i < n; i++) obj[i] = pdfnewobject();
  std::vector<int> stack;  // open entries, by rising level
  int top_first = -1, top_last = -1, top_count = 0;
  for (size_t i = 0; i < n; i++) {
    while (!stack.empty() && outlines[size_t(stack.back())].level >= outlines[i].level) stack.pop_back();
    const int par = stack.empty() ? -1 : stack.back();
    parent[i] = par;
    int& f = par < 0 ? top_first : first[size_t(par)];
    int& l = par < 0 ? top_last : last[size_t(par)];
    if (l >= 0) {
      next[size_t(l)] = int(i);
      prev[i] = l;
    } else {
      f = int(i);
    }
    l = int(i);
    for (int a = par; a >= 0; a = parent[size_t(a)]) count[size_t(a)]++;
    top_count++;
    stack.push_back(int(i));
  }
  for (size_t i = 0; i < n; i++) {
    const outline_entry& e = outlines[i];
    std::string d = "<< /Title " + text_string(e.title) + " /Parent " +
                    std::to_string(parent[i] < 0 ? root : obj[size_t(parent[i])]) + " 0 R /Dest " +
                    dest_array(e.page, e.x, e.y);
    if (prev[i] >= 0) d += " /Prev " + std::to_string(obj[size_t(prev[i])]) + " 0 R";
    if (next[i] >= 0) d += " /Next " + std::to_string(obj[size_t(next[i])]) + " 0 R";
    if (first[i] >= 0)
      d += " /First " + std::to_string(obj[size_t(first[i])]) + " 0 R /Last " + std::to_string(obj[size_t(last[i])]) +
           " 0 R /Count " + std::to_string(count[i]);
    pdfobject(obj[i], d + " >>");
  }
  pdfobject(root, "<< /Type /Outlines /First " + std::to_string(obj[size_t(top_first)]) + " 0 R /Last " +
                      std::to_string(obj[size_t(top_last)]) + " 0 R /Count " + std::to_string(top_count) + " >>");
  return root;
}

void reset() {
  out = nullptr;
  failed = false;
  written = 0;
  pending.clear();
  offsets.clear();
  pages.clear();
  contents.clear();
  annots.clear();
  colours.clear();
  dests.clear();
  outlines.clear();
  images.clear();
  unknown_seen.clear();
  conv = 0;
  paperw = 210.0 * 72.0 / 25.4;
  paperh = 297.0 * 72.0 / 25.4;
  pdfreleasefonts();
}

}  // namespace

void pdffinish() {
  if (failed) {
    aclose(out, "pdffile");
    if (!tempname.empty()) std::remove(tempname.c_str());
    reset();
    return;
  }
  if (pages.empty()) {
    printnl(s_dvi_no_output);
    if (out) {
      aclose(out, "pdffile");
      std::remove(tempname.c_str());
    }
    reset();
    return;
  }
  for (pdffont* p : pdffonts())
    if (p->usable) {
      p->object = pdfnewobject();
      pdfwritefont(p);
    }
  std::string r = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
  for (pdffont* p : pdffonts())
    if (p->usable) r += " /F" + std::to_string(p->number) + " " + std::to_string(p->object) + " 0 R";
  r += " >> /XObject <<";
  for (const image_entry& i : images)
    if (i.object) r += " /Im" + std::to_string(i.number) + " " + std::to_string(i.object) + " 0 R";
  pdfobject(resources_object, r + " >> >>");
  std::string k = "<< /Type /Pages /Count " + std::to_string(pages.size()) + " /Kids [";
  for (size_t i = 0; i < pages.size(); i++) k += std::to_string(pages[i]) + (i % 10 == 9 ? " 0 R\n" : " 0 R ");
  pdfobject(pages_object, k + "] >>");
  const int outline = write_outline();
  std::string c = "<< /Type /Catalog /Pages 2 0 R";
  if (outline) c += " /Outlines " + std::to_string(outline) + " 0 R /PageMode /UseOutlines";
  if (!dests.empty()) {
    std::sort(dests.begin(), dests.end(), [](const destination& a, const destination& b) { return a.name < b.name; });
    c += " /Names << /Dests << /Names [";
    for (const destination& d : dests) c += name_string(d.name) + " " + dest_array(d.page, d.x, d.y) + "\n";
    c += "] >> >>";
  }
  pdfobject(catalog_object, c + " >>");
  const std::string date = pdf_date();
  pdfobject(info_object, "<< /Producer (Xryl) /CreationDate " + date + " /ModDate " + date + " >>");
  const int64_t xref = written + int64_t(pending.size());
  put("xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n");
  char line[40];
  for (size_t i = 1; i < offsets.size(); i++) {
    // A reserved number never written (none should be) is a free entry.
    if (offsets[i] < 0) std::snprintf(line, sizeof line, "0000000000 65535 f \n");
    else std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offsets[i]));
    put(line);
  }
  put("trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
      std::to_string(xref) + "\n%%EOF\n");
  flush();
  const int64_t bytes = written;
  const int e = closefile(out);
  if (e != 0 || std::rename(tempname.c_str(), outname.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", hostprogramname ? hostprogramname : "xryl", outname.c_str(),
                 std::strerror(e > 0 ? e : errno));
    std::remove(tempname.c_str());
    if (history < run_errors) history = run_errors;
    reset();
    return;
  }
  printnl(s_dvi_output_written);
  printtext(outname);
  print(s_dvi_open_paren);
  printint(int(pages.size()));
  print(pages.size() != 1 ? s_dvi_pages : s_dvi_page);
  print(s_dvi_comma);
  printint(int(bytes));
  print(s_dvi_bytes);
  reset();
}

}  // namespace xryl
