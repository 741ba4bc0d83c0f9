// The page description file (.dvi) for our tools: one reader that walks every command,
// keeps the position registers and checks the whole structure, handing each command to
// a visitor. Header-only and standalone (standard library only); shared by xryl-pagedump
// and xryl-render.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dviformat {

constexpr long max_dimen = 1073741823;

// A font definition as the file states it.
struct FontDef {
  uint32_t check = 0;
  int32_t at = 0, design = 0;
  std::string area, name;
  bool operator==(const FontDef& o) const {
    return check == o.check && at == o.at && design == o.design && area == o.area && name == o.name;
  }
};

// The position registers; h_known is false once a character of unknown width was set.
struct Pos {
  int64_t h = 0, v = 0, w = 0, x = 0, y = 0, z = 0;
  bool h_known = true;
};

enum class Kind {
  preamble, font_def, no_op, begin_page, end_page, set_char, put_char, set_rule, put_rule,
  push, pop, move_right, move_down, select_font, special, postamble, postamble_end, trailer
};

// One command as read. Fields not used by a kind stay at their defaults.
struct Command {
  long at = 0;                // byte offset of the opcode
  Kind kind = Kind::no_op;
  const char* name = "";      // our name for the opcode: "set-char/1", "right-w", "special/1" ...
  int op = 0;                 // the opcode byte
  bool in_page = false;       // between a begin-page and its end-page
  int64_t a = 0;              // character code, font number, move amount, rule height, trailer length
  int64_t b = 0;              // rule width
  bool has_amount = false;    // a move carries its own amount
  int reg = -1;               // 0..3: the register w, x, y, z a move sets or uses
  int64_t font = -1;          // the selected font, for characters
  std::string text;           // a special's bytes, the preamble's comment
  FontDef def;                // a font definition
  int64_t count[10] = {};     // begin-page counters
  int64_t prev = 0;           // begin-page's previous-page pointer; postamble's last-page pointer
  int64_t numer = 0, denom = 0, mag = 0;           // preamble and postamble
  int64_t max_v = 0, max_h = 0, max_stack = 0, pages = 0;  // postamble
  int64_t post_pointer = 0, id = 0;                // postamble end
  Pos pos;                    // the position after a command inside a page
};

// What a reader's user sees. Commands arrive in file order, each before the checks that
// concern the fields it shows, so a listing can end with the command at fault.
struct Visitor {
  virtual ~Visitor() = default;
  // A font number defined for the first time.
  virtual void font_defined(int64_t, const FontDef&) {}
  // The width of character c of font k in the file's units; false when it is unknown.
  virtual bool char_width(int64_t, int64_t, int64_t&) { return false; }
  virtual void command(const Command&) {}
};

struct Fault {
  long offset = 0;
  std::string reason;
};

namespace detail {

class Reader {
 public:
  Reader(const std::vector<uint8_t>& f, Visitor& vis, Fault& fault) : file(f), v(vis), out(fault) {}

  // Reads the whole file; false with the first fault recorded.
  bool run() {
    if (!preamble()) return false;
    if (!pages_part()) return false;
    return postamble();
  }

 private:
  const std::vector<uint8_t>& file;
  Visitor& v;
  Fault& out;
  bool failed = false;
  long pos = 0, cmd_at = 0;
  const char* cmd_name = "";  // the command being read, for messages (static text)
  std::vector<std::pair<int64_t, FontDef>> fonts;  // in definition order; few per file
  int64_t numer = 0, denom = 0, mag = 0;
  long last_bop = -1;
  int64_t page_count = 0;
  int max_depth = 0;

  bool bad(long offset, const std::string& why) {
    if (!failed) { failed = true; out.offset = offset; out.reason = why; }
    return false;
  }
  long size() const { return long(file.size()); }

  // An n-byte big-endian number; a short file is reported at the command (then 0).
  int64_t num(int n, bool is_signed) {
    if (failed) return 0;
    if (pos + n > size()) { bad(cmd_at, std::string("file ends inside ") + cmd_name); return 0; }
    int64_t x = 0;
    for (int i = 0; i < n; i++) x = x * 256 + file[pos++];
    if (is_signed && n > 0 && x >= (int64_t(1) << (8 * n - 1))) x -= int64_t(1) << (8 * n);
    return x;
  }
  std::string text(int64_t n) {
    if (failed) return {};
    if (n < 0 || pos + n > size()) { bad(cmd_at, std::string("file ends inside ") + cmd_name); return {}; }
    std::string s(file.begin() + pos, file.begin() + pos + long(n));
    pos += long(n);
    return s;
  }
  const FontDef* font(int64_t k) const {
    for (auto& f : fonts)
      if (f.first == k) return &f.second;
    return nullptr;
  }
  static std::string str(int64_t x) { return std::to_string(x); }

  bool preamble() {
    cmd_at = 0;
    cmd_name = "the preamble";
    if (file.empty() || file[0] != 247) return bad(0, "file does not begin with a preamble");
    pos = 1;
    Command c;
    c.kind = Kind::preamble; c.op = 247; c.name = "preamble";
    int64_t id = num(1, false);
    numer = num(4, true); denom = num(4, true); mag = num(4, true);
    c.text = text(num(1, false));
    if (failed) return false;
    if (id != 2) return bad(1, "identification byte is " + str(id) + ", not 2");
    if (numer <= 0 || denom <= 0) return bad(2, "unit fraction is not positive");
    if (mag <= 0) return bad(10, "magnification is not positive");
    c.numer = numer; c.denom = denom; c.mag = mag; c.id = id;
    v.command(c);
    return true;
  }

  // The body of a font definition (after its opcode), shown before its size is checked.
  bool read_def(int op, bool in_page, Command& c) {
    static const char* names[4] = {"define-font/1", "define-font/2", "define-font/3", "define-font/4"};
    cmd_name = names[op - 243];
    c.kind = Kind::font_def; c.op = op; c.name = cmd_name; c.at = cmd_at; c.in_page = in_page;
    c.a = num(op - 242, op == 246);
    c.def.check = uint32_t(num(4, false));
    c.def.at = int32_t(num(4, true));
    c.def.design = int32_t(num(4, true));
    int64_t la = num(1, false), ln = num(1, false);
    c.def.area = text(la);
    c.def.name = text(ln);
    if (failed) return false;
    v.command(c);
    if (c.def.at <= 0 || c.def.at >= 134217728) return bad(cmd_at, "font " + str(c.a) + " has an impossible size");
    return true;
  }
  bool page_def(int op, bool in_page) {
    Command c;
    if (!read_def(op, in_page, c)) return false;
    const FontDef* old = font(c.a);
    if (old && !(*old == c.def)) return bad(cmd_at, "font " + str(c.a) + " is defined again differently");
    if (!old) { fonts.emplace_back(c.a, c.def); v.font_defined(c.a, c.def); }
    return true;
  }

  // Pages, with font definitions and no-ops between them, up to the postamble's opcode.
  bool pages_part() {
    for (;;) {
      cmd_at = pos;
      cmd_name = "a command";
      if (pos >= size()) return bad(pos, "file ends before the postamble");
      int op = file[pos++];
      if (op == 138) {
        Command c; c.at = cmd_at; c.op = op; c.kind = Kind::no_op; c.name = "no-op";
        v.command(c);
        continue;
      }
      if (op >= 243 && op <= 246) { if (!page_def(op, false)) return false; continue; }
      if (op == 248) return true;
      if (op != 139) return bad(cmd_at, "opcode " + str(op) + " outside a page");
      if (!page()) return false;
    }
  }

  bool page() {
    cmd_name = "begin-page";
    Command bop;
    bop.at = cmd_at; bop.op = 139; bop.kind = Kind::begin_page; bop.name = cmd_name;
    for (int i = 0; i < 10; i++) bop.count[i] = num(4, true);
    bop.prev = num(4, true);
    if (failed) return false;
    v.command(bop);
    if (bop.prev != last_bop)
      return bad(cmd_at, "previous-page pointer is " + str(bop.prev) + ", the previous page begins at " + str(last_bop));
    last_bop = cmd_at;
    page_count++;
    std::vector<Pos> stack;
    int64_t cur_font = -1;
    static const char* set_names[4] = {"set-char/1", "set-char/2", "set-char/3", "set-char/4"};
    static const char* put_names[4] = {"put-char/1", "put-char/2", "put-char/3", "put-char/4"};
    static const char* sel_names[4] = {"select-font/1", "select-font/2", "select-font/3", "select-font/4"};
    static const char* xxx_names[4] = {"special/1", "special/2", "special/3", "special/4"};
    // One record for every command of the page: only the fields below change, and each
    // is set again for every command (a record made afresh each time cost a tenth of a
    // renderer's time). The position registers live in it, so no command copies them.
    Command c;
    Pos& p = c.pos;
    for (;;) {
      cmd_at = pos;
      cmd_name = "a command";
      if (pos >= size()) return bad(pos, "file ends inside a page");
      int op = file[pos++];
      c.at = cmd_at; c.op = op; c.in_page = true;
      c.a = 0; c.b = 0; c.has_amount = false; c.reg = -1; c.font = -1;
      if (!c.text.empty()) c.text.clear();
      auto advance_char = [&](int64_t code) {
        if (cur_font < 0) return bad(cmd_at, "character " + str(code) + " with no font selected");
        int64_t w = 0;
        if (v.char_width(cur_font, code, w)) p.h += w;
        else p.h_known = false;
        return true;
      };
      if (op < 128) {
        c.kind = Kind::set_char; c.name = "set-char"; c.a = op; c.font = cur_font;
        if (!advance_char(op)) return false;
      } else if (op <= 131 || (op >= 133 && op <= 136)) {
        bool put = op >= 133;
        int n = op - (put ? 132 : 127);
        cmd_name = put ? put_names[n - 1] : set_names[n - 1];
        c.kind = put ? Kind::put_char : Kind::set_char; c.name = cmd_name; c.font = cur_font;
        c.a = num(n, n == 4);
        if (failed) return false;
        Pos keep = p;
        if (!advance_char(c.a)) return false;
        if (put) { p.h = keep.h; p.h_known = keep.h_known; }
      } else if (op == 132 || op == 137) {
        cmd_name = op == 132 ? "set-rule" : "put-rule";
        c.kind = op == 132 ? Kind::set_rule : Kind::put_rule; c.name = cmd_name;
        c.a = num(4, true); c.b = num(4, true);
        if (failed) return false;
        if (op == 132) p.h += c.b;
      } else if (op == 138) {
        c.kind = Kind::no_op; c.name = "no-op";
      } else if (op == 139) {
        return bad(cmd_at, "begin-page inside a page");
      } else if (op == 140) {
        if (!stack.empty()) return bad(cmd_at, "page ends with " + str(long(stack.size())) + " push levels open");
        c.kind = Kind::end_page; c.name = "end-page";
        v.command(c);
        return true;
      } else if (op == 141) {
        stack.push_back(p);
        if (int(stack.size()) > max_depth) max_depth = int(stack.size());
        c.kind = Kind::push; c.name = "push";
      } else if (op == 142) {
        if (stack.empty()) return bad(cmd_at, "pop with no push level open");
        p = stack.back();
        stack.pop_back();
        c.kind = Kind::pop; c.name = "pop";
      } else if (op >= 143 && op <= 170) {
        // Two families of fourteen: four plain moves, then w (y) used, set by 1-4 bytes,
        // then x (z) used, set by 1-4 bytes.
        int k = op - 143;
        bool down = k >= 14;
        int j = down ? k - 14 : k;
        static const char* const move_names[28] = {
            "right/1", "right/2", "right/3", "right/4", "right-w", "set-w/1", "set-w/2", "set-w/3", "set-w/4",
            "right-x", "set-x/1", "set-x/2", "set-x/3", "set-x/4",
            "down/1", "down/2", "down/3", "down/4", "down-y", "set-y/1", "set-y/2", "set-y/3", "set-y/4",
            "down-z", "set-z/1", "set-z/2", "set-z/3", "set-z/4"};
        int r = (down ? 2 : 0) + (j >= 9 ? 1 : 0);
        int64_t* regp[4] = {&p.w, &p.x, &p.y, &p.z};
        int64_t* dst = down ? &p.v : &p.h;
        c.kind = down ? Kind::move_down : Kind::move_right;
        c.name = move_names[k];
        cmd_name = c.name;
        if (j < 4) {
          c.a = num(j + 1, true);
          c.has_amount = true;
          if (failed) return false;
          *dst += c.a;
        } else if (j == 4 || j == 9) {
          c.a = *regp[r];
          *dst += c.a;
          c.reg = r;
        } else {
          c.a = num(j - (j < 9 ? 4 : 9), true);
          c.has_amount = true;
          if (failed) return false;
          *regp[r] = c.a;
          *dst += c.a;
          c.reg = r;
        }
      } else if (op >= 171 && op <= 238) {
        c.kind = Kind::select_font;
        if (op <= 234) {
          c.a = op - 171;
          c.name = "select-font";
        } else {
          cmd_name = sel_names[op - 235];
          c.name = cmd_name;
          c.a = num(op - 234, op == 238);
          if (failed) return false;
        }
        if (!font(c.a)) return bad(cmd_at, "font " + str(c.a) + " is selected before its definition");
        cur_font = c.a;
      } else if (op >= 239 && op <= 242) {
        cmd_name = xxx_names[op - 239];
        c.kind = Kind::special; c.name = cmd_name;
        int64_t n = num(op - 238, false);
        if (failed) return false;
        if (n > size()) return bad(cmd_at, std::string("file ends inside ") + cmd_name);
        c.text = text(n);
        if (failed) return false;
      } else if (op >= 243 && op <= 246) {
        if (!page_def(op, true)) return false;
        continue;
      } else {
        return bad(cmd_at, "opcode " + str(op) + " inside a page");
      }
      v.command(c);
    }
  }

  bool postamble() {
    long post_at = cmd_at;
    cmd_name = "the postamble";
    Command c;
    c.at = post_at; c.op = 248; c.kind = Kind::postamble; c.name = "postamble";
    c.prev = num(4, true);
    c.numer = num(4, true); c.denom = num(4, true); c.mag = num(4, true);
    c.max_v = num(4, true); c.max_h = num(4, true);
    c.max_stack = num(2, false); c.pages = num(2, false);
    if (failed) return false;
    v.command(c);
    if (page_count == 0) return bad(post_at, "the file has no pages");
    if (c.prev != last_bop)
      return bad(post_at + 1, "last-page pointer is " + str(c.prev) + ", the last page begins at " + str(last_bop));
    if (c.numer != numer || c.denom != denom || c.mag != mag)
      return bad(post_at + 5, "unit fraction or magnification differs from the preamble");
    if (c.max_v > max_dimen || c.max_h > max_dimen)
      return bad(post_at + 17, "maximum page size is beyond the largest dimension");
    if (c.max_stack < max_depth)
      return bad(post_at + 25, "maximum stack depth is " + str(c.max_stack) + ", the pages reach " + str(max_depth));
    if (c.pages != page_count % 65536)
      return bad(post_at + 27, "page count is " + str(c.pages) + ", the file has " + str(page_count));
    std::vector<int64_t> seen;
    for (;;) {
      cmd_at = pos;
      cmd_name = "the postamble";
      int op = int(num(1, false));
      if (failed) return false;
      if (op == 249) break;
      if (op < 243 || op > 246) return bad(cmd_at, "opcode " + str(op) + " in the postamble");
      Command d;
      if (!read_def(op, false, d)) return false;
      const FontDef* old = font(d.a);
      if (!old) return bad(cmd_at, "font " + str(d.a) + " of the postamble is not defined in the pages");
      if (!(*old == d.def)) return bad(cmd_at, "font " + str(d.a) + " of the postamble differs from its definition in the pages");
      for (int64_t k : seen)
        if (k == d.a) return bad(cmd_at, "font " + str(d.a) + " is defined twice in the postamble");
      seen.push_back(d.a);
    }
    for (auto& f : fonts) {
      bool found = false;
      for (int64_t k : seen) found = found || k == f.first;
      if (!found) return bad(cmd_at, "font " + str(f.first) + " of the pages is missing from the postamble");
    }
    cmd_name = "the postamble's end";
    Command e;
    e.at = cmd_at; e.op = 249; e.kind = Kind::postamble_end; e.name = "postamble-end";
    e.post_pointer = num(4, true);
    e.id = num(1, false);
    if (failed) return false;
    v.command(e);
    if (e.post_pointer != post_at)
      return bad(cmd_at + 1, "postamble pointer is " + str(e.post_pointer) + ", the postamble begins at " + str(post_at));
    if (e.id != 2) return bad(cmd_at + 5, "identification byte is " + str(e.id) + ", not 2");
    cmd_at = pos;
    long n = size() - pos;
    for (long i = pos; i < size(); i++)
      if (file[i] != 223) return bad(i, "trailer byte is " + str(file[i]) + ", not 223");
    Command t;
    t.at = cmd_at; t.kind = Kind::trailer; t.name = "trailer"; t.a = n;
    v.command(t);
    if (n < 4 || n > 7) return bad(cmd_at, "trailer has " + str(n) + " bytes of 223, not 4 to 7");
    if (file.size() % 4) return bad(size(), "file length " + str(size()) + " is not a multiple of 4");
    return true;
  }
};

}  // namespace detail

// Reads and checks the whole of file, handing every command to vis; false with the first
// fault (its byte offset and reason) in fault.
inline bool read_dvi(const std::vector<uint8_t>& file, Visitor& vis, Fault& fault) {
  detail::Reader r(file, vis, fault);
  return r.run();
}

}  // namespace dviformat
