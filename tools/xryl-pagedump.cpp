// xryl-pagedump: prints every command of a page description (.dvi) file, one a line with
// its offset and the position after it, and checks the file's structure. Relies on
// dviformat.h to read and check the file and glyformat.h to read character widths from
// metric files; uses nothing of the engine.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "dviformat.h"
#include "glyformat.h"
#include "toolhelp.h"

namespace {

using dviformat::FontDef;

struct Metrics {           // widths of a font at its size, when its metric file was found
  bool found = false;
  int bc = 1, ec = 0;
  std::vector<int32_t> width;  // per code bc..ec; -1 marks a missing character
};

std::vector<std::string> font_dirs;
std::string out;           // the listing, printed only up to a fault

std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') { q += '\\'; q += char(c); }
    else if (c >= 32 && c < 127) q += char(c);
    else { char b[8]; std::snprintf(b, sizeof b, "\\x%02x", c); q += b; }
  }
  return q + "\"";
}

// Finds and scales the widths of font d from NAME.gly in its area or the --fonts folders.
Metrics load_metrics(const FontDef& d) {
  Metrics m;
  std::vector<std::string> tries;
  if (!d.area.empty()) tries.push_back(d.area + d.name + ".gly");
  for (const std::string& dir : font_dirs) tries.push_back(dir + "/" + d.name + ".gly");
  for (const std::string& path : tries) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) continue;
    std::vector<uint8_t> bytes;
    int c;
    while ((c = std::fgetc(fp)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(fp);
    glyformat::Gly g;
    glyformat::Fault f;
    if (!glyformat::read_gly(bytes, g, f)) continue;
    m.found = true;
    m.bc = g.bc; m.ec = g.ec;
    for (int code = g.bc; code <= g.ec; code++) {
      int wi = glyformat::ci_width(g.info[code - g.bc]);
      int32_t w = -1;
      if (wi == 0 || !glyformat::scale_fix(g.width[wi], d.at, w)) w = -1;
      m.width.push_back(w);
    }
    break;
  }
  return m;
}

// Turns each command into its line of the listing, and gives the reader the widths of
// the fonts whose metric files were found.
struct Lister : dviformat::Visitor {
  std::map<int64_t, Metrics> metrics;

  void font_defined(int64_t k, const FontDef& d) override { metrics[k] = load_metrics(d); }

  bool char_width(int64_t k, int64_t c, int64_t& w) override {
    const Metrics& m = metrics[k];
    if (!m.found || c < m.bc || c > m.ec || m.width[c - m.bc] < 0) return false;
    w = m.width[c - m.bc];
    return true;
  }

  void command(const dviformat::Command& c) override {
    using dviformat::Kind;
    std::string s = c.name;
    auto n = [](int64_t x) { return std::to_string(x); };
    switch (c.kind) {
      case Kind::preamble:
        s += " id=2 num=" + n(c.numer) + " den=" + n(c.denom) + " mag=" + n(c.mag) + " comment=" + quoted(c.text);
        break;
      case Kind::font_def: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08X", c.def.check);
        s += " " + n(c.a) + " check=" + buf + " at=" + n(c.def.at) + " design=" + n(c.def.design) +
             " area=" + quoted(c.def.area) + " name=" + quoted(c.def.name);
        break;
      }
      case Kind::begin_page: {
        std::string counts;
        for (int i = 0; i < 10; i++) counts += (i ? " " : "") + n(c.count[i]);
        s += " [" + counts + "] previous=" + n(c.prev);
        break;
      }
      case Kind::set_char:
      case Kind::put_char:
        s += " " + n(c.a);
        if (c.op < 128 && c.a > 32 && c.a < 127) s += std::string(" '") + char(c.a) + "'";
        break;
      case Kind::set_rule:
      case Kind::put_rule:
        s += " height=" + n(c.a) + " width=" + n(c.b);
        break;
      case Kind::move_right:
      case Kind::move_down:
        if (c.has_amount) s += " " + n(c.a);
        break;
      case Kind::select_font:
        s += " " + n(c.a);
        break;
      case Kind::special:
        s += " " + quoted(c.text);
        break;
      case Kind::postamble:
        s += " last-page=" + n(c.prev) + " num=" + n(c.numer) + " den=" + n(c.denom) + " mag=" + n(c.mag) +
             " max-v=" + n(c.max_v) + " max-h=" + n(c.max_h) + " max-stack=" + n(c.max_stack) + " pages=" + n(c.pages);
        break;
      case Kind::postamble_end:
        s += " postamble=" + n(c.post_pointer) + " id=" + n(c.id);
        break;
      case Kind::trailer:
        s += " " + n(c.a) + " bytes of 223";
        break;
      default:
        break;
    }
    if (c.in_page && c.kind != Kind::font_def && c.kind != Kind::end_page) {
      s += "  h=" + (c.pos.h_known ? n(c.pos.h) : std::string("?")) + " v=" + n(c.pos.v);
      if (c.reg >= 0) {
        static const char* rn[4] = {"w", "x", "y", "z"};
        const int64_t regs[4] = {c.pos.w, c.pos.x, c.pos.y, c.pos.z};
        s += std::string(" ") + rn[c.reg] + "=" + n(regs[c.reg]);
      }
    }
    out += n(c.at) + ": " + s + "\n";
  }
};

}  // namespace

const char* const help_text =
    "Usage: xryl-pagedump [--fonts=FOLDER]... FILE.dvi\n"
    "Lists every command of a page file, one a line: where it stands in the file, its name,\n"
    "its arguments and the position on the page after it; and checks the whole file.\n"
    "\n"
    "  --fonts=FOLDER   look for the fonts' metric files (NAME.gly) in FOLDER too, so the\n"
    "                   widths of the characters, and the positions, are known (the page\n"
    "                   file's own folder is always looked in)\n"
    "  --help           this text\n"
    "\n"
    "A fault is reported as FILE: byte N: reason, after the commands before it.\n"
    "Exit status: 0 for a sound file, 1 otherwise. See man xryl-pagedump.\n";

int main(int argc, char** argv) {
  if (print_help_if_asked(argc, argv, help_text)) return 0;
  const char* path = nullptr;
  for (int i = 1; i < argc; i++) {
    if (std::strncmp(argv[i], "--fonts=", 8) == 0) font_dirs.push_back(argv[i] + 8);
    else if (!path) path = argv[i];
    else path = nullptr, i = argc;
  }
  if (!path) {
    std::fprintf(stderr, "usage: xryl-pagedump [--fonts=DIR]... FILE.dvi\n");
    return 1;
  }
  FILE* fp = std::fopen(path, "rb");
  if (!fp) {
    std::fprintf(stderr, "xryl-pagedump: cannot read %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  std::vector<uint8_t> file;
  for (int c; (c = std::fgetc(fp)) != EOF;) file.push_back(uint8_t(c));
  std::fclose(fp);
  {  // the metric files of the file's own folder are found too
    std::string p = path;
    size_t slash = p.rfind('/');
    font_dirs.push_back(slash == std::string::npos ? "." : p.substr(0, slash));
  }
  Lister lister;
  dviformat::Fault fault;
  bool good = dviformat::read_dvi(file, lister, fault);
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (!good) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: byte %ld: %s\n", path, fault.offset, fault.reason.c_str());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
