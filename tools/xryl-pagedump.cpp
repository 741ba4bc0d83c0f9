// xryl-pagedump: prints every command of a page description (.dvi) file, one a line with
// its offset and the position after it, and checks the file's structure. Relies on
// glyformat.h to read character widths from metric files; uses nothing of the engine.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "glyformat.h"

namespace {

constexpr long max_dimen = 1073741823;

struct FontDef {
  uint32_t check = 0;
  int32_t at = 0, design = 0;
  std::string area, name;
  bool operator==(const FontDef& o) const {
    return check == o.check && at == o.at && design == o.design && area == o.area && name == o.name;
  }
};

struct Metrics {           // widths of a font at its size, when its metric file was found
  bool found = false;
  int bc = 1, ec = 0;
  std::vector<int32_t> width;  // per code bc..ec; -1 marks a missing character
};

struct Pos { int64_t h, v, w, x, y, z; bool h_known; };

std::vector<uint8_t> file;
std::vector<std::string> font_dirs;
const char* dvi_path = "";
std::string out;           // the listing, printed only when the whole file is good
long cmd_at = 0;           // offset of the command being read
const char* cmd_name = "";
long pos = 0;

[[noreturn]] void bad(long offset, const std::string& why) {
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  std::fprintf(stderr, "%s: byte %ld: %s\n", dvi_path, offset, why.c_str());
  std::exit(1);
}

// Reads an n-byte big-endian number, signed or not; a short file is reported at the command.
int64_t num(int n, bool is_signed) {
  if (pos + n > long(file.size())) bad(cmd_at, std::string("file ends inside ") + cmd_name);
  int64_t v = 0;
  for (int i = 0; i < n; i++) v = v * 256 + file[pos++];
  if (is_signed && n > 0 && v >= (int64_t(1) << (8 * n - 1))) v -= int64_t(1) << (8 * n);
  return v;
}

std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') { q += '\\'; q += char(c); }
    else if (c >= 32 && c < 127) q += char(c);
    else { char b[8]; std::snprintf(b, sizeof b, "\\x%02x", c); q += b; }
  }
  return q + "\"";
}

std::string text(int64_t n) {
  if (pos + n > long(file.size())) bad(cmd_at, std::string("file ends inside ") + cmd_name);
  std::string s(file.begin() + pos, file.begin() + pos + n);
  pos += long(n);
  return s;
}

void line(const std::string& s) {
  out += std::to_string(cmd_at) + ": " + s + "\n";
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

}  // namespace

int main(int argc, char** argv) {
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
  dvi_path = path;
  FILE* fp = std::fopen(path, "rb");
  if (!fp) {
    std::fprintf(stderr, "xryl-pagedump: cannot read %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  for (int c; (c = std::fgetc(fp)) != EOF;) file.push_back(uint8_t(c));
  std::fclose(fp);
  {  // the metric files of the file's own folder are found too
    std::string p = path;
    size_t slash = p.rfind('/');
    font_dirs.push_back(slash == std::string::npos ? "." : p.substr(0, slash));
  }

  // Preamble.
  cmd_at = 0; cmd_name = "the preamble";
  if (file.empty() || file[0] != 247) bad(0, "file does not begin with a preamble");
  pos = 1;
  int64_t id = num(1, false), numer = num(4, true), denom = num(4, true), mag = num(4, true);
  std::string comment = text(num(1, false));
  if (id != 2) bad(1, "identification byte is " + std::to_string(id) + ", not 2");
  if (numer <= 0 || denom <= 0) bad(2, "unit fraction is not positive");
  if (mag <= 0) bad(10, "magnification is not positive");
  line("preamble id=2 num=" + std::to_string(numer) + " den=" + std::to_string(denom) +
       " mag=" + std::to_string(mag) + " comment=" + quoted(comment));

  std::map<int64_t, FontDef> fonts;      // defined in the pages
  std::map<int64_t, Metrics> metrics;
  long last_bop = -1;
  int64_t pages = 0;
  int max_depth = 0;

  // Reads the body of a font definition numbered k (after its opcode and number).
  auto read_def = [&](int64_t k, FontDef& d) {
    d.check = uint32_t(num(4, false));
    d.at = int32_t(num(4, true));
    d.design = int32_t(num(4, true));
    int64_t la = num(1, false), ln = num(1, false);
    d.area = text(la);
    d.name = text(ln);
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", d.check);
    line(std::string(cmd_name) + " " + std::to_string(k) + " check=" + buf + " at=" + std::to_string(d.at) +
         " design=" + std::to_string(d.design) + " area=" + quoted(d.area) + " name=" + quoted(d.name));
    if (d.at <= 0 || d.at >= 134217728) bad(cmd_at, "font " + std::to_string(k) + " has an impossible size");
  };
  auto page_def = [&](int op) {
    static const char* names[4] = {"define-font/1", "define-font/2", "define-font/3", "define-font/4"};
    cmd_name = names[op - 243];
    int64_t k = num(op - 242, op == 246);
    FontDef d;
    read_def(k, d);
    auto it = fonts.find(k);
    if (it != fonts.end() && !(it->second == d)) bad(cmd_at, "font " + std::to_string(k) + " is defined again differently");
    if (it == fonts.end()) { fonts[k] = d; metrics[k] = load_metrics(d); }
  };

  // Pages, with font definitions and no-ops between them, up to the postamble.
  for (;;) {
    cmd_at = pos;
    cmd_name = "a command";
    if (pos >= long(file.size())) bad(pos, "file ends before the postamble");
    int op = file[pos++];
    if (op == 138) { line("no-op"); continue; }
    if (op >= 243 && op <= 246) { page_def(op); continue; }
    if (op == 248) break;
    if (op != 139) bad(cmd_at, "opcode " + std::to_string(op) + " outside a page");
    cmd_name = "begin-page";
    std::string counts;
    for (int i = 0; i < 10; i++) counts += (i ? " " : "") + std::to_string(num(4, true));
    int64_t prev = num(4, true);
    line("begin-page [" + counts + "] previous=" + std::to_string(prev));
    if (prev != last_bop)
      bad(cmd_at, "previous-page pointer is " + std::to_string(prev) + ", the previous page begins at " + std::to_string(last_bop));
    last_bop = cmd_at;
    pages++;
    Pos p{0, 0, 0, 0, 0, 0, true};
    std::vector<Pos> stack;
    int64_t cur_font = -1;
    for (;;) {
      cmd_at = pos;
      cmd_name = "a command";
      if (pos >= long(file.size())) bad(pos, "file ends inside a page");
      op = file[pos++];
      std::string s;
      const char* reg = nullptr;  // the register to show after a move
      int64_t* regv = nullptr;
      auto advance_char = [&](int64_t c) {
        if (cur_font < 0) bad(cmd_at, "character " + std::to_string(c) + " with no font selected");
        const Metrics& m = metrics[cur_font];
        if (m.found && c >= m.bc && c <= m.ec && m.width[c - m.bc] >= 0) p.h += m.width[c - m.bc];
        else p.h_known = false;
      };
      if (op < 128) {
        s = "set-char " + std::to_string(op);
        if (op > 32 && op < 127) s += std::string(" '") + char(op) + "'";
        advance_char(op);
      } else if (op <= 131 || (op >= 133 && op <= 136)) {
        bool put = op >= 133;
        int n = op - (put ? 132 : 127);
        static const char* sn[4] = {"set-char/1", "set-char/2", "set-char/3", "set-char/4"};
        static const char* pn[4] = {"put-char/1", "put-char/2", "put-char/3", "put-char/4"};
        cmd_name = put ? pn[n - 1] : sn[n - 1];
        int64_t c = num(n, n == 4);
        s = std::string(cmd_name) + " " + std::to_string(c);
        Pos keep = p;
        advance_char(c);
        if (put) { p.h = keep.h; p.h_known = keep.h_known; }
      } else if (op == 132 || op == 137) {
        cmd_name = op == 132 ? "set-rule" : "put-rule";
        int64_t ht = num(4, true), wd = num(4, true);
        s = std::string(cmd_name) + " height=" + std::to_string(ht) + " width=" + std::to_string(wd);
        if (op == 132) p.h += wd;
      } else if (op == 138) {
        s = "no-op";
      } else if (op == 139) {
        bad(cmd_at, "begin-page inside a page");
      } else if (op == 140) {
        if (!stack.empty()) bad(cmd_at, "page ends with " + std::to_string(stack.size()) + " push levels open");
        line("end-page");
        break;
      } else if (op == 141) {
        stack.push_back(p);
        if (int(stack.size()) > max_depth) max_depth = int(stack.size());
        s = "push";
      } else if (op == 142) {
        if (stack.empty()) bad(cmd_at, "pop with no push level open");
        p = stack.back();
        stack.pop_back();
        s = "pop";
      } else if (op >= 143 && op <= 170) {
        // Four families of five: a plain move and w, x, y, z with their set forms.
        static const char* plain[2] = {"right", "down"};
        int k = op - 143;
        bool down = k >= 14;
        int j = down ? k - 14 : k;  // 0..3 plain move, 4 use w/y, 5..8 set w/y, 9 use x/z, 10..13 set x/z
        int64_t* dst = down ? &p.v : &p.h;
        static const char* rn[4] = {"w", "x", "y", "z"};
        int r = (down ? 2 : 0) + (j >= 9 ? 1 : 0);
        int64_t* regp[4] = {&p.w, &p.x, &p.y, &p.z};
        static std::string names[2][14];
        if (names[0][0].empty())
          for (int a = 0; a < 2; a++)
            for (int b = 0; b < 14; b++) {
              std::string rg = rn[(a ? 2 : 0) + (b >= 9 ? 1 : 0)];
              if (b < 4) names[a][b] = std::string(plain[a]) + "/" + std::to_string(b + 1);
              else if (b == 4 || b == 9) names[a][b] = std::string(plain[a]) + "-" + rg;
              else names[a][b] = "set-" + rg + "/" + std::to_string(b - (b < 9 ? 4 : 9));
            }
        cmd_name = names[down][j].c_str();
        s = names[down][j];
        if (j < 4) {
          int64_t a = num(j + 1, true);
          s += " " + std::to_string(a);
          *dst += a;
        } else if (j == 4 || j == 9) {
          *dst += *regp[r];
          reg = rn[r]; regv = regp[r];
        } else {
          int n = j - (j < 9 ? 4 : 9);
          int64_t a = num(n, true);
          s += " " + std::to_string(a);
          *regp[r] = a;
          *dst += a;
          reg = rn[r]; regv = regp[r];
        }
      } else if (op >= 171 && op <= 238) {
        int64_t k;
        if (op <= 234) {
          k = op - 171;
          s = "select-font " + std::to_string(k);
        } else {
          static const char* fn[4] = {"select-font/1", "select-font/2", "select-font/3", "select-font/4"};
          cmd_name = fn[op - 235];
          k = num(op - 234, op == 238);
          s = std::string(cmd_name) + " " + std::to_string(k);
        }
        if (!fonts.count(k)) bad(cmd_at, "font " + std::to_string(k) + " is selected before its definition");
        cur_font = k;
      } else if (op >= 239 && op <= 242) {
        static const char* xn[4] = {"special/1", "special/2", "special/3", "special/4"};
        cmd_name = xn[op - 239];
        int64_t n = num(op - 238, false);
        if (n > long(file.size())) bad(cmd_at, "file ends inside " + std::string(cmd_name));
        s = std::string(cmd_name) + " " + quoted(text(n));
      } else if (op >= 243 && op <= 246) {
        page_def(op);
        continue;
      } else {
        bad(cmd_at, "opcode " + std::to_string(op) + " inside a page");
      }
      s += "  h=" + (p.h_known ? std::to_string(p.h) : std::string("?")) + " v=" + std::to_string(p.v);
      if (reg) s += std::string(" ") + reg + "=" + std::to_string(*regv);
      line(s);
    }
  }

  // Postamble.
  long post_at = cmd_at;
  cmd_name = "the postamble";
  int64_t lastp = num(4, true), pn = num(4, true), pd = num(4, true), pm = num(4, true);
  int64_t maxv = num(4, true), maxh = num(4, true), maxs = num(2, false), total = num(2, false);
  line("postamble last-page=" + std::to_string(lastp) + " num=" + std::to_string(pn) + " den=" +
       std::to_string(pd) + " mag=" + std::to_string(pm) + " max-v=" + std::to_string(maxv) +
       " max-h=" + std::to_string(maxh) + " max-stack=" + std::to_string(maxs) + " pages=" + std::to_string(total));
  if (pages == 0) bad(post_at, "the file has no pages");
  if (lastp != last_bop)
    bad(post_at + 1, "last-page pointer is " + std::to_string(lastp) + ", the last page begins at " + std::to_string(last_bop));
  if (pn != numer || pd != denom || pm != mag) bad(post_at + 5, "unit fraction or magnification differs from the preamble");
  if (maxv > max_dimen || maxh > max_dimen) bad(post_at + 17, "maximum page size is beyond the largest dimension");
  if (maxs < max_depth)
    bad(post_at + 25, "maximum stack depth is " + std::to_string(maxs) + ", the pages reach " + std::to_string(max_depth));
  if (total != pages % 65536)
    bad(post_at + 27, "page count is " + std::to_string(total) + ", the file has " + std::to_string(pages));
  std::map<int64_t, FontDef> post_fonts;
  for (;;) {
    cmd_at = pos;
    cmd_name = "the postamble";
    int op = int(num(1, false));
    if (op == 249) break;
    if (op < 243 || op > 246) bad(cmd_at, "opcode " + std::to_string(op) + " in the postamble");
    static const char* names[4] = {"define-font/1", "define-font/2", "define-font/3", "define-font/4"};
    cmd_name = names[op - 243];
    int64_t k = num(op - 242, op == 246);
    FontDef d;
    read_def(k, d);
    auto it = fonts.find(k);
    if (it == fonts.end()) bad(cmd_at, "font " + std::to_string(k) + " of the postamble is not defined in the pages");
    if (!(it->second == d)) bad(cmd_at, "font " + std::to_string(k) + " of the postamble differs from its definition in the pages");
    if (post_fonts.count(k)) bad(cmd_at, "font " + std::to_string(k) + " is defined twice in the postamble");
    post_fonts[k] = d;
  }
  for (auto& [k, d] : fonts)
    if (!post_fonts.count(k)) bad(cmd_at, "font " + std::to_string(k) + " of the pages is missing from the postamble");
  cmd_name = "the postamble's end";
  int64_t q = num(4, true), id2 = num(1, false);
  line("postamble-end postamble=" + std::to_string(q) + " id=" + std::to_string(id2));
  if (q != post_at) bad(cmd_at + 1, "postamble pointer is " + std::to_string(q) + ", the postamble begins at " + std::to_string(post_at));
  if (id2 != 2) bad(cmd_at + 5, "identification byte is " + std::to_string(id2) + ", not 2");
  cmd_at = pos;
  long n = long(file.size()) - pos;
  for (long i = pos; i < long(file.size()); i++)
    if (file[i] != 223) bad(i, "trailer byte is " + std::to_string(file[i]) + ", not 223");
  line("trailer " + std::to_string(n) + " bytes of 223");
  if (n < 4 || n > 7) bad(cmd_at, "trailer has " + std::to_string(n) + " bytes of 223, not 4 to 7");
  if (file.size() % 4) bad(long(file.size()), "file length " + std::to_string(file.size()) + " is not a multiple of 4");
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
