// xryl-metrics: compiles our readable font descriptions into .gly metric files and decodes
// them back, so that compile(decode(f)) is f byte for byte. Relies on glyformat.h for the
// file layout and its consistency checks; uses nothing of the engine.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>
#include "glyformat.h"
#include "toolhelp.h"

using namespace glyformat;

namespace {

// ---- numbers ----

constexpr int64_t unity = 1 << 20;  // one design unit as a fix-word

// Parses a decimal "[-]d[.ddd]" into numerator and power of ten; false on bad text.
bool parse_decimal(const std::string& s, __int128& num, int& tens) {
  // Every digit goes into num and tens counts those after the point, so "1.25" gives num 125 and
  // tens 2. The value stays an exact fraction until the caller rounds it once.
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  num = 0; tens = 0;
  bool digits = false, point = false;
  for (; i < s.size(); i++) {
    // A second point falls through to the digit test below and is refused there.
    if (s[i] == '.' && !point) { point = true; continue; }
    if (s[i] < '0' || s[i] > '9') return false;
    // Tested before the multiplication: num then stays under 2^84, so that the factor 2^40 which
    // fixword applies to point values still fits in 128 bits.
    if (num > (__int128(1) << 80)) return false;  // far beyond any legal value
    num = num * 10 + (s[i] - '0');
    digits = true;
    // Trailing zeros count too. The cap keeps pow10(tens) times a design size well inside 128
    // bits.
    if (point) { if (++tens > 18) return false; }
  }
  if (neg) num = -num;
  // ".5" and "5." pass, while an empty text, a lone sign or a lone point has no digit and fails.
  return digits;
}

// k must not be negative, since the loop ends only when the count reaches zero.
__int128 pow10(int k) { __int128 r = 1; while (k--) r *= 10; return r; }

// Rounds num/den to the nearest integer, halves away from zero (den > 0).
__int128 round_div(__int128 num, __int128 den) {
  // Integer division truncates toward zero, so a negative value is negated, rounded and negated
  // back. This keeps the rounding symmetric: 3/2 gives 2 and -3/2 gives -2.
  return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

// The shortest decimal that reads back as the fix-word v (in units of 2^-20).
std::string fix_text(int32_t v) {
  // Tries ever more decimals and stops at the first count that reads back. For v = 524288 (a
  // half), k = 0 gives 1, which reads back as 1048576 and fails; k = 1 gives 5, which reads back
  // as 524288, and the result is "0.5".
  for (int k = 0; k <= 7; k++) {
    __int128 cand = round_div(__int128(v) * pow10(k), unity);
    // This must be the same rounding that Parser::fixword applies to a number without a unit, or
    // decoded text would no longer compile to the same bits.
    if (round_div(cand * unity, pow10(k)) != v) continue;
    bool neg = cand < 0;
    if (neg) cand = -cand;
    // The digits are padded to at least k + 1, so that the split below leaves a digit before the
    // point: "5" with k = 1 becomes "05" and then "0.5".
    std::string digits = std::to_string(int64_t(cand));
    while (int(digits.size()) <= k) digits = "0" + digits;
    std::string out = neg ? "-" : "";
    out += digits.substr(0, digits.size() - k);
    if (k > 0) out += "." + digits.substr(digits.size() - k);
    return out;
  }
  return "0";  // unreachable: seven decimals always suffice for 20 fraction bits
}

// Reads a whole number: decimal or 0x hex. False on bad text or outside lo..hi.
bool parse_int(const std::string& s, long lo, long hi, long& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // otherwise be taken for one of this call.
  errno = 0;
  // The prefix is skipped by hand and all else is read in base 10, so a leading zero does not mean
  // octal: "010" is ten. A bare "0x" is too short for the hex branch and fails at the x.
  long long r = (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
                    ? std::strtoll(s.c_str() + 2, &end, 16)
                    : std::strtoll(s.c_str(), &end, 10);
  // The whole text must be used up, so "12a" is refused. v is left as it was on failure.
  if (errno || *end || end == s.c_str() || r < lo || r > hi) return false;
  v = long(r);
  return true;
}

// ---- the description ----

struct Ref {              // a value written inline, or an index into an explicit table
  // Stays false when the description does not mention the field; build then picks a default that
  // depends on the table.
  bool given = false;
  // Selects which of the next two fields counts: index when true, value when false.
  bool is_index = false;
  long index = 0;
  uint32_t value = 0;
};

// An entry is made by whichever comes first, the char line or a program line in the ligtable, and
// the other one fills in the rest.
struct CharDef {
  // Zero until a char line is seen. This is how char_line finds a second description and how build
  // finds a program whose character was never described.
  int line = 0;
  Ref w, h, d, i, ext;
  int larger = -1;        // next larger character, -1 when none
  int program = -1;       // instruction index of its ligature/kern program
  int program_line = 0;
  long rem = -1;          // an explicit remainder byte for a character with no tag
};

enum class Kind { lig, kern, jump, bchar, bprogram, raw };

// One instruction as read, before it is packed into a word. Kerns and targets stay symbolic until
// build, so a jump may name a label that is defined further down.
struct Instr {
  int line = 0;
  Kind kind = Kind::raw;
  // skip is the first byte of the finished word. It holds a skip count, the stop flag or one of
  // the larger values that mark jumps and boundary entries.
  int next = 0, ligchar = 0, op = 0, skip = 0;
  Ref kern;
  std::string target;     // label name or number for jump and boundary-program
  uint32_t raw = 0;
};

// The order matters: the first four match the arrays of limits, names and references in build, and
// k < t_kern picks out the tables that start with a zero entry by default.
enum { t_width, t_height, t_depth, t_italic, t_kern, t_recipe, t_count };
// Indexed by the enum above, and used both to recognise a table statement and to write one, so the
// two must stay in step.
const char* table_word[t_count] = {"widths", "heights", "depths", "italics", "kerns", "recipe"};

// Everything one description says. The parser fills it, and build then extends its tables with the
// inline values before copying them to the metric file.
struct Desc {
  std::string file;
  bool has_ds = false;
  // ds is a fix-word counting points, so 10pt is stored as 10 * 2^20.
  uint32_t ds = 0, check = 0;
  int ds_line = 0;
  std::vector<uint32_t> extra_header;
  bool has_codes = false;
  // The defaults spell an empty range, first code one above the last, just as "codes 1 0" does.
  int bc = 1, ec = 0, codes_line = 0;
  // Kept sorted by code: build reads the lowest and highest code from its two ends and hands out
  // table indices in this order.
  std::map<int, CharDef> chars;
  // Set by the table's keyword even when no entry follows, which tells a deliberately empty table
  // from one that was not given.
  bool explicit_table[t_count] = {};
  std::vector<uint32_t> table[t_count];
  // Runs parallel to table, one source line for each entry, so every append to one needs an append
  // to the other.
  std::vector<int> table_line[t_count];
  std::vector<Instr> instrs;
  // Maps a label to the index of the instruction after it. A label just before the end of the
  // section gets the instruction count.
  std::map<std::string, int> labels;
  std::map<int, std::pair<uint32_t, int>> params;  // number -> value, line
  std::vector<uint8_t> trailing;
};

// Only the first fault is kept, since later ones may merely follow from it. Both variables are set
// by fail_at and printed by compile.
std::string error_text;
int error_line = 0;

// The result is false in every case, so that callers can record a fault and leave with one return
// statement.
bool fail_at(int line, const std::string& why) {
  if (error_text.empty()) { error_line = line; error_text = why; }
  return false;
}

// Splits a line into tokens; a token 'x' is a character, and # begins a comment unless
// it introduces a table index (#3).
std::vector<std::string> tokenize(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    // The carriage return counts as a blank, so files with CR LF line ends read the same.
    if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r') { i++; continue; }
    // Must come before the comment test and the split at blanks, so that '#' and ' ' in quotes
    // stay whole tokens.
    if (s[i] == '\'' && i + 2 < s.size() && s[i + 2] == '\'') { out.push_back(s.substr(i, 3)); i += 3; continue; }
    // "#3" is an index and "# 3" a comment. The test applies only where a token starts, so a #
    // inside a token belongs to it.
    if (s[i] == '#' && !(i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9')) break;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') j++;
    out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Reads one line at a time: compile sets line and tok and resets at, then calls statement. Only
// in_ligtable and pending_programs carry over from line to line, apart from what has been stored
// in d.
struct Parser {
  explicit Parser(Desc& desc) : d(desc) {}
  Desc& d;
  int line = 0;
  std::vector<std::string> tok;
  size_t at = 0;

  bool more() const { return at < tok.size(); }
  std::string peek() const { return more() ? tok[at] : std::string(); }
  bool bad(const std::string& why) { return fail_at(line, why); }

  bool need(std::string& s, const char* what) {
    if (!more()) return bad(std::string("missing ") + what);
    s = tok[at++];
    return true;
  }

  // A character: 'c', a decimal code or 0x hex.
  bool code(int& c, const char* what) {
    std::string s;
    if (!need(s, what)) return false;
    // The cast keeps bytes above 127 as codes 128..255 where char is signed.
    if (s.size() == 3 && s[0] == '\'' && s[2] == '\'') { c = (unsigned char)s[1]; return true; }
    long v;
    if (!parse_int(s, 0, 255, v)) return bad(std::string("bad ") + what + " \"" + s + "\" (a code 0..255 or 'c')");
    c = int(v);
    return true;
  }

  bool integer(long& v, long lo, long hi, const char* what) {
    std::string s;
    if (!need(s, what)) return false;
    if (!parse_int(s, lo, hi, v))
      return bad(std::string("bad ") + what + " \"" + s + "\" (" + std::to_string(lo) + ".." + std::to_string(hi) + ")");
    return true;
  }

  // A fix-word: design units, or points with "pt" (needs the design size); dimension
  // values must lie in -16 .. 16 design units, other values in -2048 .. 2048.
  bool fixword(uint32_t& out, const char* what, bool dimension, bool points_ok = true) {
    std::string s;
    if (!need(s, what)) return false;
    // A bare "pt" is not taken as a unit; it goes to parse_decimal whole and is refused there.
    bool pt = s.size() > 2 && s.compare(s.size() - 2, 2, "pt") == 0;
    std::string body = pt ? s.substr(0, s.size() - 2) : s;
    __int128 num;
    int tens;
    if (!parse_decimal(body, num, tens)) return bad(std::string("bad ") + what + " \"" + s + "\"");
    __int128 fix;
    if (pt) {
      if (!points_ok) return bad(std::string(what) + " takes no unit");
      if (!d.has_ds) return bad(std::string(what) + " in points needs the design size first");
      // The points divided by the design size give design units. With a 10pt design size, 5pt is 5
      // * 2^40 / (10 * 2^20) = 524288, half a unit.
      fix = round_div(num * (__int128(1) << 40), pow10(tens) * __int128(d.ds));
    } else {
      fix = round_div(num * unity, pow10(tens));
    }
    // The lower limit is allowed and the upper one is not: -16 passes and 16 fails. The wider
    // limit is 2^31, so every accepted value fits the 32-bit cast below.
    __int128 lim = dimension ? (__int128(16) << 20) : (__int128(2048) << 20);
    if (fix < -lim || fix >= lim)
      return bad(std::string(what) + " \"" + s + "\" is out of range (" + (dimension ? "-16 .. 16 design units)" : "-2048 .. 2048)"));
    out = uint32_t(int32_t(fix));
    return true;
  }

  // A dimension written inline or as #index into its table (index below limit).
  bool ref(Ref& r, const char* what, long limit) {
    if (more() && tok[at].size() > 1 && tok[at][0] == '#') {
      long v;
      // Checked only against the largest index the field can hold, not against the table, which
      // may be given later in the description.
      if (!parse_int(tok[at].substr(1), 0, limit - 1, v))
        return bad(std::string("bad ") + what + " index \"" + tok[at] + "\" (0.." + std::to_string(limit - 1) + ")");
      at++;
      r.given = true; r.is_index = true; r.index = v;
      return true;
    }
    // Only the value is recorded here; build finds or makes its table entry once all explicit
    // tables are known.
    r.given = true;
    return fixword(r.value, what, true);
  }

  // The four pieces of an extensible recipe: top/middle/bottom/repeat NAME pairs.
  bool recipe(uint32_t& out) {
    // The first three pieces default to 0, which recipe_text leaves out again. The -1 lets the
    // check after the loop see that repeat was not given.
    int piece[4] = {0, 0, 0, -1};
    static const char* key[4] = {"top", "middle", "bottom", "repeat"};
    while (more()) {
      int k = 0;
      while (k < 4 && tok[at] != key[k]) k++;
      // Any other word ends the recipe without being consumed, so a char line can go on with its
      // next field.
      if (k == 4) break;
      at++;
      if (!code(piece[k], key[k])) return false;
    }
    if (piece[3] < 0) return bad("extensible recipe needs a repeat piece");
    out = make_word(piece[0], piece[1], piece[2], piece[3]);
    return true;
  }

  bool table_kind(const std::string& w, int& k) {
    for (k = 0; k < t_count; k++)
      if (w == table_word[k]) return true;
    return false;
  }

  bool statement();
  bool instruction();
  bool char_line();
  bool in_ligtable = false;
  std::vector<std::pair<int, int>> pending_programs;  // (code, line) for the next instruction
};

bool Parser::char_line() {
  int c;
  if (!code(c, "character")) return false;
  // The reference is to the map entry itself, so whatever is set here joins the program index an
  // earlier ligtable may have stored.
  CharDef& cd = d.chars[c];  // may exist already from a program line
  if (cd.line) return bad("character " + code_text(c) + " is described twice (first on line " + std::to_string(cd.line) + ")");
  cd.line = line;
  while (more()) {
    std::string k = tok[at++];
    if (k == "width") { if (!ref(cd.w, "width", 256)) return false; }
    else if (k == "height") { if (!ref(cd.h, "height", 16)) return false; }
    else if (k == "depth") { if (!ref(cd.d, "depth", 16)) return false; }
    else if (k == "italic") { if (!ref(cd.i, "italic correction", 64)) return false; }
    else if (k == "larger") { if (!code(cd.larger, "larger character")) return false; }
    else if (k == "extensible") {
      // Set here because recipe only fills in the value and does not know of the Ref around it.
      cd.ext.given = true;
      // The index form is recognised before calling ref, since ref would read anything else as a
      // dimension and not as a recipe.
      if (more() && tok[at].size() > 1 && tok[at][0] == '#') {
        if (!ref(cd.ext, "recipe", 256)) return false;
      } else if (!recipe(cd.ext.value)) {
        return false;
      }
    } else if (k == "rem") { if (!integer(cd.rem, 0, 255, "remainder")) return false; }
    else return bad("unknown character field \"" + k + "\"");
  }
  // Both would need the same tag and remainder byte. The clash with a program is left to build,
  // because the ligtable may come after this line.
  if (cd.larger >= 0 && cd.ext.given) return bad("a character cannot have both a larger character and a recipe");
  return true;
}

bool Parser::instruction() {
  std::string w = tok[at++];
  if (w == "end") {
    // A program line names the instruction that follows it, so names still waiting here would have
    // nowhere to start.
    if (!pending_programs.empty()) return bad("program label with no instruction after it");
    in_ligtable = false;
    return true;
  }
  if (w == "program") {
    if (!more()) return bad("missing character after program");
    while (more()) {
      int c;
      if (!code(c, "character")) return false;
      // Held back until the next instruction is accepted. Several characters and several program
      // lines may thus share one starting point.
      pending_programs.push_back({c, line});
    }
    return true;
  }
  if (w == "label") {
    std::string name;
    if (!need(name, "label name")) return false;
    if (d.labels.count(name)) return bad("label \"" + name + "\" is defined twice");
    // The current count is the index the next instruction will get: a label after three
    // instructions stands for index 3.
    d.labels[name] = int(d.instrs.size());
    return true;
  }
  Instr in;
  in.line = line;
  if (w == "lig") {
    in.kind = Kind::lig;
    if (!code(in.next, "next character") || !code(in.ligchar, "ligature character")) return false;
    int kl = 0, kr = 0;
    long pass = 0;
    while (more()) {
      if (peek() == "keep-left") { kl = 1; at++; }
      else if (peek() == "keep-right") { kr = 1; at++; }
      else if (peek() == "keep-both") { kl = kr = 1; at++; }
      else if (peek() == "pass") { at++; if (!integer(pass, 0, 31, "pass count")) return false; }
      else break;
    }
    in.op = metricfile::lig_op_of(int(pass), kl != 0, kr != 0);
  } else if (w == "kern") {
    in.kind = Kind::kern;
    if (!code(in.next, "next character") || !ref(in.kern, "kern", 32768)) return false;
  } else if (w == "jump") {
    in.kind = Kind::jump;
    // The smallest value above stop_flag, which marks a jump. decode leaves it out and writes any
    // other value as an explicit skip.
    in.skip = metricfile::stop_flag + 1;
    if (!need(in.target, "jump target")) return false;
  } else if (w == "boundary-char") {
    in.kind = Kind::bchar;
    in.skip = metricfile::boundary_flag;
    // Labels and program lines may come before it, as they add no instruction.
    if (d.instrs.size() != 0) return bad("boundary-char must be the first instruction");
    if (!code(in.next, "boundary character")) return false;
  } else if (w == "boundary-program") {
    in.kind = Kind::bprogram;
    // That it comes last cannot be known here, so build checks it.
    in.skip = metricfile::boundary_flag;
    if (!need(in.target, "boundary program target")) return false;
  } else if (w == "raw") {
    long b[4];
    // The four bytes are taken as they are. decode falls back on this form for redirecting words
    // that the other keywords cannot express.
    for (long& x : b)
      if (!integer(x, 0, 255, "instruction byte")) return false;
    in.raw = make_word(int(b[0]), int(b[1]), int(b[2]), int(b[3]));
  } else {
    return bad("unknown instruction \"" + w + "\"");
  }
  if (in.kind == Kind::lig || in.kind == Kind::kern || in.kind == Kind::jump) {
    while (more()) {
      // stop and skip set the same byte, so when both are written the later one holds.
      if (peek() == "stop" && in.kind != Kind::jump) { in.skip = metricfile::stop_flag; at++; }
      else if (peek() == "skip") { long s; at++; if (!integer(s, 0, 255, "skip")) return false; in.skip = int(s); }
      else break;
    }
  }
  if (more()) return bad("unexpected \"" + peek() + "\" after the instruction");
  // Done before the instruction is stored, so that the instruction count is still the index it is
  // about to get.
  for (auto& [c, l] : pending_programs) {
    CharDef& cd = d.chars[c];
    // Reported at the program line that was held back, not at the instruction now being read.
    if (cd.program >= 0) return fail_at(l, "character " + code_text(c) + " has two programs");
    cd.program = int(d.instrs.size());
    cd.program_line = l;
  }
  pending_programs.clear();
  d.instrs.push_back(in);
  return true;
}

bool Parser::statement() {
  if (in_ligtable) return instruction();
  std::string w = tok[at++];
  int k;
  if (w == "design-size") {
    uint32_t v;
    // A reference must bind to something even when no value follows, so it falls back on the
    // keyword. The next line tests the position again, and fixword then reports the missing value.
    std::string& t = tok[at < tok.size() ? at : 0];
    if (at < tok.size() && t.size() > 2 && t.compare(t.size() - 2, 2, "pt") == 0) t.resize(t.size() - 2);
    if (!fixword(v, "design size", false, false)) return false;  // "10pt" and "10" both mean points
    // Besides being a rule of its own, this keeps the divisor for values in points from being
    // zero.
    if (int32_t(v) < unity) return bad("design size must be at least 1pt");
    d.ds = v; d.has_ds = true; d.ds_line = line;
  } else if (w == "checksum") {
    long v;
    if (!integer(v, 0, 0xffffffffL, "check sum")) return false;
    d.check = uint32_t(v);
  } else if (w == "header-word") {
    long v;
    if (!integer(v, 0, 0xffffffffL, "header word")) return false;
    d.extra_header.push_back(uint32_t(v));
  } else if (w == "codes") {
    long a, b;
    // The first code may be 256 so that an empty range can also end at 255. A first code of last
    // plus one means no characters, and anything larger is refused below.
    if (!integer(a, 0, 256, "first code") || !integer(b, 0, 255, "last code")) return false;
    if (a - 1 > b) return bad("first code is beyond the last code plus one");
    d.has_codes = true; d.bc = int(a); d.ec = int(b); d.codes_line = line;
  } else if (w == "char") {
    return char_line();
  } else if (w == "ligtable") {
    if (!d.instrs.empty() || !d.labels.empty()) return bad("only one ligtable section is allowed");
    in_ligtable = true;
  } else if (w == "param") {
    std::string n;
    if (!need(n, "parameter")) return false;
    static const char* names[7] = {"slant", "space", "stretch", "shrink", "x-height", "quad", "extra-space"};
    long num = 0;
    for (int i = 0; i < 7; i++)
      if (n == names[i]) num = i + 1;
    // The seven names stand for numbers 1 to 7, which may also be written as numbers; higher
    // parameters have only the number.
    if (num == 0 && !parse_int(n, 1, 255, num)) return bad("unknown parameter \"" + n + "\"");
    if (d.params.count(int(num))) return bad("parameter " + std::to_string(num) + " is given twice");
    uint32_t v;
    // The slant is a plain ratio, so it gets the wide range and takes no points. Every other
    // parameter is a dimension.
    if (!fixword(v, num == 1 ? "slant" : "parameter", num != 1, num != 1)) return false;
    d.params[int(num)] = {v, line};
  } else if (w == "trailing") {
    std::string hex;
    if (!need(hex, "bytes")) return false;
    if (hex.size() % 2) return bad("trailing bytes need two hex digits each");
    for (size_t i = 0; i < hex.size(); i += 2) {
      long v;
      // The prefix makes parse_int read the pair as hex, so "1f" becomes 31. Further trailing
      // lines append to the same bytes.
      if (!parse_int("0x" + hex.substr(i, 2), 0, 255, v)) return bad("bad trailing bytes");
      d.trailing.push_back(uint8_t(v));
    }
  } else if (table_kind(w, k)) {
    // Several lines with the same keyword add to one table; decode relies on this when it writes
    // eight values a line.
    d.explicit_table[k] = true;
    while (more()) {
      uint32_t v;
      if (k == t_recipe ? !recipe(v) : !fixword(v, "table entry", true)) return false;
      d.table[k].push_back(v);
      d.table_line[k].push_back(line);
      if (k == t_recipe) break;  // one recipe a line
    }
  } else {
    return bad("unknown statement \"" + w + "\"");
  }
  if (more()) return bad("unexpected \"" + peek() + "\"");
  return true;
}

// Finds v in table t from index start, appending it when absent; returns its index.
long intern(std::vector<uint32_t>& t, std::vector<int>& lines, uint32_t v, long start, int line) {
  // The first match wins, so equal values share one entry. Indices depend on the order of the
  // calls, which canonical replays and which must therefore not change on one side alone.
  for (long i = start; i < long(t.size()); i++)
    if (t[i] == v) return i;
  t.push_back(v);
  lines.push_back(line);
  return long(t.size()) - 1;
}

bool resolve_target(const Desc& d, const Instr& in, int& t) {
  // Labels are tried first, so a label named "12" hides instruction 12. Plain numbers are what
  // decode writes.
  auto it = d.labels.find(in.target);
  if (it != d.labels.end()) { t = it->second; return true; }
  long v;
  if (!parse_int(in.target, 0, 65535, v)) return fail_at(in.line, "unknown label \"" + in.target + "\"");
  t = int(v);
  return true;
}

// Builds the metric file of a parsed description; false with error_text set.
bool build(Desc& d, Gly& g, std::vector<int>& lig_lines) {
  if (!d.has_ds) return fail_at(1, "the design size is missing");
  // The check sum is word 0 and the design size word 1; decode reads them by these positions and
  // writes the rest as header-word lines.
  g.header = {d.check, d.ds};
  g.header.insert(g.header.end(), d.extra_header.begin(), d.extra_header.end());
  // A codes line wins over the range of the described characters. It can widen the range, but a
  // character outside it is a fault.
  if (d.has_codes) { g.bc = d.bc; g.ec = d.ec; }
  else if (!d.chars.empty()) { g.bc = d.chars.begin()->first; g.ec = d.chars.rbegin()->first; }
  // A character known only from a program line has no line of its own, so the program line is
  // reported.
  for (auto& [c, cd] : d.chars)
    if (c < g.bc || c > g.ec)
      return fail_at(cd.line ? cd.line : cd.program_line, "character " + code_text(c) + " is outside the codes " + std::to_string(g.bc) + ".." + std::to_string(g.ec));
  for (int k = 0; k < t_count; k++)
    if (!d.explicit_table[k] && k < t_kern) { d.table[k] = {0}; d.table_line[k] = {0}; }
  static const long limit[4] = {256, 16, 16, 64};
  static const char* what[4] = {"widths", "heights", "depths", "italic corrections"};
  // Character information, in code order, interning inline values.
  g.info.assign(g.ec - g.bc + 1, 0);
  for (auto& [c, cd] : d.chars) {
    if (!cd.line) return fail_at(cd.program_line, "character " + code_text(c) + " has a program but no char line");
    Ref* refs[4] = {&cd.w, &cd.h, &cd.d, &cd.i};
    long idx[4];
    for (int k = 0; k < 4; k++) {
      Ref& r = *refs[k];
      // An absent height, depth or italic correction takes index 0. An absent width does not: it
      // is looked up as value 0 from index 1 on, since decode treats width index 0 as no real
      // character. With the default table {0}, a second 0 is appended and index 1 used.
      if (r.is_index) idx[k] = r.index;
      else if (!r.given && k > 0) idx[k] = 0;
      else idx[k] = intern(d.table[k], d.table_line[k], r.value, k == 0 ? 1 : 0, cd.line);
      if (idx[k] >= limit[k])
        return fail_at(cd.line, "more than " + std::to_string(limit[k]) + " different " + what[k]);
    }
    int tag = tag_none, rem = cd.rem < 0 ? 0 : int(cd.rem);
    // A sum of truth values: the three uses share one tag and one remainder byte, so at most one
    // may be present.
    int tags = (cd.program >= 0) + (cd.larger >= 0) + cd.ext.given;
    if (tags > 1) return fail_at(cd.line, "character " + code_text(c) + " has a program together with a larger character or a recipe");
    if (tags && cd.rem >= 0) return fail_at(cd.line, "rem is only for a character with no program, larger character or recipe");
    if (cd.program >= 0) {
      tag = tag_lig; rem = cd.program;
      // The start must fit the single remainder byte. A jump target has two bytes, which is why a
      // jump placed early in the table can reach further.
      if (cd.program > 255)
        return fail_at(cd.program_line, "program of " + code_text(c) + " starts at instruction " + std::to_string(cd.program) + ", beyond 255; reach it through a jump");
    } else if (cd.larger >= 0) {
      tag = tag_list; rem = cd.larger;
    } else if (cd.ext.given) {
      tag = tag_ext;
      long e = cd.ext.is_index ? cd.ext.index : intern(d.table[t_recipe], d.table_line[t_recipe], cd.ext.value, 0, cd.line);
      if (e > 255) return fail_at(cd.line, "more than 256 different recipes");
      rem = int(e);
    }
    // Height and depth share the second byte, the italic index and the tag the third. Height 2
    // with depth 3 gives 2 * 16 + 3 = 35; the italic index is shifted past two bits for the tag.
    g.info[c - g.bc] = make_word(int(idx[0]), int(idx[1] * 16 + idx[2]), int(idx[3] * 4 + tag), rem);
  }
  for (int k = 0; k < 4; k++) {
    // An explicit table may be longer than any character can index, so its size needs a check
    // apart from the index limits above.
    if (long(d.table[k].size()) > 65535) return fail_at(1, std::string("too many ") + what[k]);
  }
  // Instructions.
  for (size_t i = 0; i < d.instrs.size(); i++) {
    Instr& in = d.instrs[i];
    uint32_t w = 0;
    int t = 0;
    switch (in.kind) {
      case Kind::lig: w = make_word(in.skip, in.next, in.op, in.ligchar); break;
      case Kind::kern: {
        // Inline kerns are numbered in instruction order from index 0, as no entry is set aside
        // for "none".
        long k = in.kern.is_index ? in.kern.index : intern(d.table[t_kern], d.table_line[t_kern], in.kern.value, 0, in.line);
        if (k > 32767) return fail_at(in.line, "more than 32768 different kerns");
        // The index is split over two bytes: 300 gives kern_flag + 1 and 44. The limit of 32767
        // keeps the high part at 127 or less.
        w = make_word(in.skip, in.next, int(metricfile::kern_flag + k / 256), int(k % 256));
        break;
      }
      case Kind::jump: case Kind::bprogram:
        // Resolved only now that all labels are known, so forward and backward targets work alike.
        if (!resolve_target(d, in, t)) return false;
        w = make_word(in.skip, 0, t / 256, t % 256);
        break;
      case Kind::bchar: w = make_word(metricfile::boundary_flag, in.next, 0, 0); break;
      case Kind::raw: w = in.raw; break;
    }
    if (in.kind == Kind::bprogram && i + 1 != d.instrs.size())
      return fail_at(in.line, "boundary-program must be the last instruction");
    g.lig.push_back(w);
    // Kept parallel to g.lig so that line_of can trace a fault in an instruction word to its
    // source line.
    lig_lines.push_back(in.line);
  }
  if (d.instrs.size() > 32767) return fail_at(1, "too many instructions");
  // The tables are copied only after both loops, because the characters and the kerns were still
  // adding entries to them.
  g.width = d.table[t_width]; g.height = d.table[t_height]; g.depth = d.table[t_depth];
  g.italic = d.table[t_italic]; g.kern = d.table[t_kern];
  g.recipe = d.table[t_recipe];
  // The highest number sets the count and gaps are filled with zero: a description with only
  // "param quad 1" yields six values, the first five 0.
  int np = d.params.empty() ? 0 : d.params.rbegin()->first;
  g.param.assign(np, 0);
  for (auto& [n, v] : d.params) g.param[n - 1] = v.first;
  g.trailing = d.trailing;
  return true;
}

// The source line a fault of the built file comes from.
int line_of(const Desc& d, const Fault& f, const std::vector<int>& lig_lines) {
  auto table_line = [&](int k) {
    const auto& ls = d.table_line[k];
    return f.index < int(ls.size()) && ls[f.index] ? ls[f.index] : 1;
  };
  switch (f.where) {
    case Where::charinfo: {
      auto it = d.chars.find(f.index);
      if (it == d.chars.end()) return d.codes_line ? d.codes_line : 1;
      // Chooses by the wording of the fault: a reason that mentions "program" points at the
      // program line. Rewording such reasons in the format checks would change the line reported
      // here.
      if (f.reason.find("program") != std::string::npos && it->second.program_line) return it->second.program_line;
      return it->second.line;
    }
    case Where::header: return d.ds_line;
    case Where::width: return table_line(t_width);
    case Where::height: return table_line(t_height);
    case Where::depth: return table_line(t_depth);
    case Where::italic: return table_line(t_italic);
    case Where::kern: return table_line(t_kern);
    case Where::recipe: return table_line(t_recipe);
    case Where::lig: return f.index < int(lig_lines.size()) ? lig_lines[f.index] : 1;
    case Where::param: {
      auto it = d.params.find(f.index);
      return it == d.params.end() ? 1 : it->second.second;
    }
    default: return 1;
  }
}

bool read_bytes(const char* path, std::vector<uint8_t>& out) {
  FILE* fp = std::fopen(path, "rb");
  if (!fp) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) out.insert(out.end(), buf, buf + n);
  // The loop stops both at the end of the file and on a read error, and only ferror tells them
  // apart.
  bool ok = !std::ferror(fp);
  std::fclose(fp);
  return ok;
}

// compile IN OUT: exit status 0, or 1 with "FILE:LINE: reason" and no output file.
int compile(const char* in, const char* out) {
  std::vector<uint8_t> text;
  if (!read_bytes(in, text)) {
    std::fprintf(stderr, "xryl-metrics: cannot read %s: %s\n", in, std::strerror(errno));
    return 1;
  }
  Desc d;
  d.file = in;
  Parser p(d);
  std::string s(text.begin(), text.end());
  size_t pos = 0;
  bool ok = true;
  // The bound includes the end of the text, so a last line without a newline is read. After a
  // final newline this gives one more, empty line, which has no tokens and is skipped.
  while (ok && pos <= s.size()) {
    size_t nl = s.find('\n', pos);
    if (nl == std::string::npos) nl = s.size();
    p.line++;
    p.tok = tokenize(s.substr(pos, nl - pos));
    p.at = 0;
    if (!p.tok.empty()) ok = p.statement();
    pos = nl + 1;
  }
  // The end keyword is the one thing that can be missing without any line being at fault, so it is
  // checked after the loop.
  if (ok && p.in_ligtable) ok = fail_at(p.line, "the ligtable section has no end");
  Gly g;
  std::vector<int> lig_lines;
  if (ok) ok = build(d, g, lig_lines);
  std::vector<uint8_t> bytes;
  if (ok) {
    bytes = write_gly(g);
    Gly check;
    Fault f;
    // The finished bytes are read back with the same reader decode uses, so its checks apply here
    // too. Its fault names a place in the file, which line_of turns into a source line.
    if (!read_gly(bytes, check, f)) ok = fail_at(line_of(d, f, lig_lines), f.reason);
  }
  if (!ok) {
    std::fprintf(stderr, "%s:%d: %s\n", in, error_line, error_text.c_str());
    return 1;
  }
  // Write beside the target and rename, so that a failure never leaves a partial file.
  std::string tmp = std::string(out) + ".tmp" + std::to_string(getpid());
  FILE* fp = std::fopen(tmp.c_str(), "wb");
  bool wrote = fp && std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
  // Buffered data may not reach the disk until the close, so a full disk can first show up here.
  if (fp && std::fclose(fp) != 0) wrote = false;
  if (!wrote || std::rename(tmp.c_str(), out) != 0) {
    std::fprintf(stderr, "xryl-metrics: cannot write %s: %s\n", out, std::strerror(errno));
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}

// ---- decoding ----

std::string code_word(int c) {
  // A space, the quote itself and all codes outside printable ASCII are written as numbers, which
  // Parser::code reads back to the same value.
  if (c > 32 && c < 127 && c != '\'') return std::string("'") + char(c) + "'";
  return std::to_string(c);
}

std::string hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Whether table t is exactly what the compiler builds from the inline values refs (in
// order; a negative entry is a reference written as an index, which adds nothing).
bool canonical(const std::vector<uint32_t>& t, const std::vector<long>& refs, bool starts_zero, long start) {
  // Replays intern on an empty copy and demands the same index each time. With t = {0, 5, 7} and
  // start 1, references 1, 2 pass; 2, 1 fail, because 7 would then get index 1.
  std::vector<uint32_t> sim;
  if (starts_zero) sim.push_back(0);
  for (long r : refs) {
    if (r < 0) continue;
    long j = start;
    while (j < long(sim.size()) && sim[j] != t[r]) j++;
    if (j == long(sim.size())) sim.push_back(t[r]);
    if (j != r) return false;
  }
  // Catches entries that no reference uses: they would be lost if the table were left out of the
  // description.
  return sim == t;
}

std::string recipe_text(uint32_t w) {
  std::string s;
  static const char* key[3] = {"top", "middle", "bottom"};
  for (int p = 0; p < 3; p++)
    if (byte_of(w, p)) s += std::string(key[p]) + " " + code_word(byte_of(w, p)) + " ";
  return s + "repeat " + code_word(byte_of(w, 3));
}

// Writes the shortest description that still gives the same bytes: a table is spelled out only
// when inline values would not rebuild it, and an index or a raw word appears only where nothing
// plainer would do.
int decode(const char* in) {
  std::vector<uint8_t> bytes;
  if (!read_bytes(in, bytes)) {
    std::fprintf(stderr, "xryl-metrics: cannot read %s: %s\n", in, std::strerror(errno));
    return 1;
  }
  Gly g;
  Fault f;
  if (!read_gly(bytes, g, f)) {
    std::fprintf(stderr, "%s: byte %ld: %s\n", in, f.offset, f.reason.c_str());
    return 1;
  }
  std::string o;
  o += "design-size " + fix_text(int32_t(g.header[1])) + "pt\n";
  o += "checksum " + hex32(g.header[0]) + "\n";
  for (size_t i = 2; i < g.header.size(); i++) o += "header-word " + hex32(g.header[i]) + "\n";
  // Characters worth a line: those whose information word is not all zero.
  std::vector<int> codes;
  for (int c = g.bc; c <= g.ec; c++)
    if (g.info[c - g.bc]) codes.push_back(c);
  // With no characters to write, the range counts as the empty 1..0. A codes line is needed only
  // when the file's range differs from what the char lines imply.
  int cbc = codes.empty() ? 1 : codes.front(), cec = codes.empty() ? 0 : codes.back();
  if (cbc != g.bc || cec != g.ec) o += "codes " + std::to_string(g.bc) + " " + std::to_string(g.ec) + "\n";
  // Decide for each table whether inline values rebuild it exactly.
  std::vector<long> refs[t_count];
  for (int c : codes) {
    uint32_t w = g.info[c - g.bc];
    // A word with width index 0 but other bits set has to keep that 0, which an inline width can
    // never produce. All its fields are therefore written as indices and add nothing to the
    // tables.
    bool real = ci_width(w) != 0;
    refs[t_width].push_back(real ? ci_width(w) : -1);
    refs[t_height].push_back(real && ci_height(w) ? ci_height(w) : -1);
    refs[t_depth].push_back(real && ci_depth(w) ? ci_depth(w) : -1);
    refs[t_italic].push_back(real && ci_italic(w) ? ci_italic(w) : -1);
    if (ci_tag(w) == tag_ext) refs[t_recipe].push_back(real ? ci_rem(w) : -1);
  }
  for (uint32_t w : g.lig)
    if (lk_skip(w) <= metricfile::stop_flag && metricfile::lk_is_kern(metricfile::lkword_of(w)))
      refs[t_kern].push_back(metricfile::lk_kern_index(metricfile::lkword_of(w)));
  const std::vector<uint32_t>* tabs[t_count] = {&g.width, &g.height, &g.depth, &g.italic, &g.kern, &g.recipe};
  bool inl[t_count];
  for (int k = 0; k < t_count; k++) {
    // The arguments must mirror build: the first four tables start with a zero, and the width
    // search begins at index 1.
    inl[k] = canonical(*tabs[k], refs[k], k < t_kern, k == t_width ? 1 : 0);
    // An empty table that inline values would not reproduce is written as its bare keyword, which
    // stops build from adding the default zero.
    if (inl[k] || tabs[k]->empty()) {
      if (!inl[k]) o += std::string(table_word[k]) + "\n";
      continue;
    }
    const auto& t = *tabs[k];
    // A recipe line holds exactly one entry, whereas the other tables take any number and are
    // broken after eight.
    for (size_t i = 0; i < t.size(); i += (k == t_recipe ? 1 : 8)) {
      o += table_word[k];
      if (k == t_recipe) o += " " + recipe_text(t[i]);
      else
        for (size_t j = i; j < i + 8 && j < t.size(); j++) o += " " + fix_text(int32_t(t[j]));
      o += "\n";
    }
  }
  auto field = [&](int k, const char* name, int idx, bool real, bool always) {
    // Index 0 is the default for everything but the width, so only the width is written at 0, as
    // "#0".
    if (!always && idx == 0) return std::string();
    if (!real || !inl[k]) return std::string(" ") + name + " #" + std::to_string(idx);
    return std::string(" ") + name + " " + fix_text(int32_t((*tabs[k])[idx]));
  };
  for (int c : codes) {
    uint32_t w = g.info[c - g.bc];
    bool real = ci_width(w) != 0;
    o += "char " + code_word(c);
    o += field(t_width, "width", ci_width(w), real, true);
    o += field(t_height, "height", ci_height(w), real, false);
    o += field(t_depth, "depth", ci_depth(w), real, false);
    o += field(t_italic, "italic", ci_italic(w), real, false);
    if (ci_tag(w) == tag_list) o += " larger " + code_word(ci_rem(w));
    if (ci_tag(w) == tag_ext) {
      if (real && inl[t_recipe]) o += " extensible " + recipe_text(g.recipe[ci_rem(w)]);
      else o += " extensible #" + std::to_string(ci_rem(w));
    }
    // A leftover remainder byte without a tag has no other place in the text, and dropping it
    // would change the file.
    if (ci_tag(w) == tag_none && ci_rem(w)) o += " rem " + std::to_string(ci_rem(w));
    o += "\n";
  }
  if (!g.lig.empty()) {
    o += "ligtable\n";
    int nl = int(g.lig.size());
    for (int i = 0; i < nl; i++) {
      for (int c : codes) {
        uint32_t w = g.info[c - g.bc];
        // Starting points come before their instruction, as the parser ties them to the next one
        // it reads. No labels are written; targets appear as plain numbers.
        if (ci_tag(w) == tag_lig && ci_rem(w) == i) o += "program " + code_word(c) + "\n";
      }
      uint32_t w = g.lig[i];
      const metricfile::lkword iw = metricfile::lkword_of(w);
      int skip = iw.skip;
      std::string line;
      // Each keyword is used only if compiling it rebuilds all four bytes. boundary-char leaves
      // the last two bytes 0 and so needs target 0; boundary-program and jump leave the
      // next-character byte 0. What fits none of them is written raw.
      if (metricfile::lk_redirects(iw)) {
        const bool marker = skip == metricfile::boundary_flag;
        if (i == 0 && marker && lk_target(w) == 0) line = "boundary-char " + code_word(lk_next(w));
        else if (i == nl - 1 && marker && lk_next(w) == 0) line = "boundary-program " + std::to_string(lk_target(w));
        else if (lk_next(w) == 0) line = "jump " + std::to_string(lk_target(w)) + (skip == metricfile::stop_flag + 1 ? "" : " skip " + std::to_string(skip));
        else line = "raw " + std::to_string(skip) + " " + std::to_string(lk_next(w)) + " " + std::to_string(lk_op(w)) + " " + std::to_string(lk_rem(w));
      } else {
        if (metricfile::lk_is_kern(iw)) {
          int k = metricfile::lk_kern_index(iw);
          line = "kern " + code_word(lk_next(w)) + (inl[t_kern] ? " " + fix_text(int32_t(g.kern[k])) : " #" + std::to_string(k));
        } else {
          int op = lk_op(w);
          line = "lig " + code_word(lk_next(w)) + " " + code_word(lk_rem(w));
          if (metricfile::lig_keeps_left(op)) line += " keep-left";
          if (metricfile::lig_keeps_right(op)) line += " keep-right";
          if (metricfile::lig_passes(op)) line += " pass " + std::to_string(metricfile::lig_passes(op));
        }
        // A skip of 0 is what the parser assumes, so nothing is written for it.
        if (skip == metricfile::stop_flag) line += " stop";
        else if (skip) line += " skip " + std::to_string(skip);
      }
      o += "  " + line + "\n";
    }
    o += "end\n";
  }
  static const char* names[7] = {"slant", "space", "stretch", "shrink", "x-height", "quad", "extra-space"};
  // Zero values are written too, since the highest number given decides how many parameters the
  // compiled file has.
  for (size_t i = 0; i < g.param.size(); i++)
    o += "param " + (i < 7 ? std::string(names[i]) : std::to_string(i + 1)) + " " + fix_text(int32_t(g.param[i])) + "\n";
  if (!g.trailing.empty()) {
    o += "trailing ";
    for (uint8_t b : g.trailing) { char buf[4]; std::snprintf(buf, sizeof buf, "%02x", b); o += buf; }
    o += "\n";
  }
  std::fwrite(o.data(), 1, o.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

const char* const help_text =
    "Usage: xryl-metrics compile DESCRIPTION.txt FONT.gly\n"
    "       xryl-metrics decode FONT.gly\n"
    "Turns a font description that people can read and write into the metric file (.gly)\n"
    "the engine reads, and back.\n"
    "\n"
    "  compile   writes FONT.gly from the description, checked as the engine checks it;\n"
    "            the first fault is reported as FILE:LINE: and nothing is written\n"
    "  decode    prints the description of FONT.gly; compiling it gives the same file\n"
    "  --help    this text\n"
    "\n"
    "Exit status: 0 when all went well, 1 otherwise. See man xryl-metrics.\n";

int main(int argc, char** argv) {
  if (print_help_if_asked(argc, argv, help_text)) return 0;
  // The counts include the program name: compile takes two file names and decode one. Anything
  // else prints the usage and exits with 1.
  if (argc == 4 && std::strcmp(argv[1], "compile") == 0) return compile(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "decode") == 0) return decode(argv[2]);
  std::fprintf(stderr, "usage: xryl-metrics compile IN.txt OUT.gly\n       xryl-metrics decode IN.gly\n");
  return 1;
}
