// The engine's side of the PDF page writer; see pdf.h. The file (pdfwriter.h) is written
// under a temporary name beside the final one and renamed when complete; here the walk's
// items become the writer's, the engine's fonts its fonts, and its answers messages.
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
#include <memory>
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
#include "search/seekwell.h"
#include "output/images.h"
#include "output/pdffont.h"
#include "output/pdfwriter.h"
#include "output/specials.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include <unistd.h>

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

// The file's bytes: written as they come; a failure ends the run.
struct filewriter : pdfoutput {
  std::FILE* f = nullptr;
  bool failed = false;  // a write failed: nothing more is written
  void write(const char* data, size_t n) override {
    if (failed) return;
    if (std::fwrite(data, 1, n, f) != n) {
      int e = errno;
      failed = true;
      std::fprintf(stderr, "%s: fwrite: %s\n", hostprogramname ? hostprogramname : "xryl", std::strerror(e));
      history = run_fatal;
      jumpout();
    }
  }
};

filewriter pdffile;                  // the open file, f null before the first page
std::unique_ptr<pdfwriter> writer;   // the file's writer while it is open
staged_output pdfstaged;             // the file's temporary until the run completes it
std::string outname;                 // the final name, as the transcript gives it
double conv = 0;                     // thousandths of a big point per scaled point
std::vector<pdffont*> byfont;        // engine font number to its PDF font, when known
std::vector<uint8_t> looked;         // engine font number: its PDF font was looked for
std::vector<std::string> unknown_seen;  // keywords of unknown specials already warned of

// Where an item at h, v of the page file goes, in thousandths of a big point from the
// paper's left and top edges.
inline int64_t x_of(scaled h) { return pdfnearest((double(h) + 4736286.72) * conv); }
inline int64_t down_of(scaled v) { return pdfnearest((double(v) + 4736286.72) * conv); }

std::string pooltext(str_number s) {
  std::string t;
  for (pool_pointer k = strstart[s]; k < strstart[s + 1]; ++k) t += char(strpool[k]);
  return t;
}

// Opens NAME.pdf as a staged file, as the page file is (asking for another name until
// one can be written), and writes the header.
void openfile() {
  if (jobname == 0) openlogfile();
  packjobname(s_pdf_ext);
  while (!open_staged_output(pdffile.f, pdfstaged, "wb")) promptfilename(s_dvi_subject, s_pdf_ext);
  outname.assign(nameoffile, std::strlen(nameoffile));
  writer = std::make_unique<pdfwriter>(pdffile);
  writer->start();
}

// The PDF font of engine font f (its metric file's glyph map and font file found at the
// first call); nullptr when f is not drawable, after one warning.
pdffont* pdffontof(int f) {
  if (f < int(byfont.size()) && looked[size_t(f)]) return byfont[size_t(f)];
  if (f >= int(byfont.size())) {
    byfont.resize(size_t(f) + 1, nullptr);
    looked.resize(size_t(f) + 1, 0);
  }
  looked[size_t(f)] = 1;
  const std::string name = pooltext(fontname[f]), area = pooltext(fontarea[f]);
  bool made = false;
  pdffont* p = writer->font(name, made);
  if (!made) return byfont[size_t(f)] = p->usable ? p : nullptr;
  std::string why, path;
  if (!area.empty() && access((area + name + ".gly").c_str(), R_OK) == 0) path = area + name + ".gly";
  if (path.empty()) {
    if (char* found = skw_find_file(name.c_str(), skw_gly_format, false)) {
      path = found;
      std::free(found);
    }
  }
  const font_word cs = fontcheck[f];
  const uint32_t check = uint32_t(cs.qqqq.b0) << 24 | uint32_t(cs.qqqq.b1) << 16 | uint32_t(cs.qqqq.b2) << 8 | cs.qqqq.b3;
  std::string fontfile;
  int index = 0;
  if (path.empty()) why = "its metric file was not found again";
  else if (pdfreadglyphmap(path.substr(0, path.size() - 4) + ".glm", check, *p, fontfile, index, why))
    pdfopenface(*p, fontfile, index, why);
  if (!p->usable) {
    printnl(s_pdf_font_warning);
    printtext(name);
    print(s_pdf_font_warning_because);
    printtext(why);
    if (history < run_warned) history = run_warned;
  }
  return byfont[size_t(f)] = p->usable ? p : nullptr;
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

void reset() {
  writer.reset();
  pdffile = filewriter();
  byfont.clear();
  looked.clear();
  unknown_seen.clear();
  conv = 0;
}

}  // namespace

void pdfbeginpage() {
  if (!pdffile.f && !pdffile.failed) openfile();
  if (conv == 0) {
    preparemag();
    conv = 72.0 / 72.27 / 65536.0 * 1000.0 * double(int_par(magnification)) / 1000.0;
  }
  writer->beginpage();
}

void pdfendpage() { writer->endpage(); }

void pdfchar(int f, int c, scaled h, scaled v) {
  pdffont* p = pdffontof(f);
  if (!p) return;
  const int g = p->glyph[c];
  if (g < 0) return;
  int32_t w = p->width[size_t(g)];
  if (w < 0) {
    // The width the page file moves by, relative to the font's size.
    const double em = double(charwidth(f, raw_glyph_info(f, c))) / double(fontsize[f]);
    w = int32_t(em * 1000000.0 + (em >= 0 ? 0.5 : -0.5));
    pdfuseglyph(*p, c, g, w);
  }
  // A glyph the map draws away from its reference point (a math font's accents and
  // delimiter pieces) moves by its shift at the font's size.
  if (p->dx[c] != 0 || p->dy[c] != 0) {
    h += scaled(int64_t(p->dx[c]) * fontsize[f] / p->upem);
    v -= scaled(int64_t(p->dy[c]) * fontsize[f] / p->upem);
  }
  // The size to the hundred-thousandth of a big point: the writer's pen follows the size
  // as written, and a coarser one would drift a little with every glyph.
  writer->glyph(*p, g, w, pdfnearest(double(fontsize[f]) * conv * 100.0), x_of(h), down_of(v));
}

void pdfrule(scaled h, scaled v, scaled ht, scaled wd) {
  writer->rule(x_of(h), down_of(v), x_of(h + wd), down_of(v - ht));
}

void pdfspecial(const uint8_t* text, int n, int file, int l, scaled h, scaled v) {
  specialfile = file;
  specialline = l;
  const std::string t(reinterpret_cast<const char*>(text), size_t(n));
  specials::special s = specials::parse(t.data(), t.size());
  if (s.what == specials::kind::unknown) {
    std::string key = t.substr(0, t.find_first_of(" =:"));
    if (std::find(unknown_seen.begin(), unknown_seen.end(), key) != unknown_seen.end()) return;
    unknown_seen.push_back(key);
    printnl(s_pdf_unknown_special);
    print_special_place();
    print(s_pdf_unknown_left);
    printtext(t);
    if (history < run_warned) history = run_warned;
    return;
  }
  if (s.what == specials::kind::bad) {
    special_error(t, specials::is_papersize(t.data(), t.size()) ? "the paper size " + s.why : s.why);
    return;
  }
  const pdfwriter::area a{x_of(shipbox.left), down_of(shipbox.baseline + shipbox.depth),
                          x_of(shipbox.left + shipbox.width), down_of(shipbox.baseline - shipbox.height)};
  const std::string why = writer->special(s, x_of(h), down_of(v), a);
  if (!why.empty()) special_error(t, why);
}

void pdffinish() {
  if (pdffile.failed || !writer || writer->pages() == 0) {
    if (!pdffile.failed) printnl(s_dvi_no_output);
    aclose(pdffile.f, "pdffile");
    discard_staged_output(pdffile.f, pdfstaged);
    reset();
    return;
  }
  for (const std::string& name : writer->finish(specials::source_date(std::time(nullptr)), "")) {
    printnl(s_pdf_font_warning);
    printtext(name);
    print(s_pdf_subset_failed);
    if (history < run_warned) history = run_warned;
  }
  const int64_t bytes = writer->bytes();
  const size_t pages = writer->pages();
  const int e = commit_staged_output(pdffile.f, pdfstaged);
  if (e != 0) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", hostprogramname ? hostprogramname : "xryl", outname.c_str(),
                 std::strerror(e > 0 ? e : errno));
    if (history < run_errors) history = run_errors;
    reset();
    return;
  }
  printnl(s_dvi_output_written);
  printtext(outname);
  print(s_dvi_open_paren);
  printint(int(pages));
  print(pages != 1 ? s_dvi_pages : s_dvi_page);
  print(s_dvi_comma);
  printint(int(bytes));
  print(s_dvi_bytes);
  reset();
}

}  // namespace xryl
