// Reading the specials of both page writers; see specials.h. Standalone.
#include "output/specials.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace specials {

namespace {

// Turns the text of one special into a record whose kind tells the caller what to do. parse picks
// a reader by the prefix "papersize=" or by the first space-separated word; colours and images
// have readers of their own, and the other kinds are read in place. A known key with wrong
// arguments yields a bad record with a reason, while an unknown key yields the default record.
// parse_dimen serves both page sizes and image sizes. No call leaves state behind for a later one,
// so they may come in any order.
std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') a++;
  while (b > a && s[b - 1] == ' ') b--;
  return s.substr(a, b - a);
}

// Splits at spaces; runs of spaces count as one.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') i++;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') j++;
    // Trailing spaces leave i and j both at the end, and this test keeps them from adding an empty
    // word.
    if (j > i) w.push_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

// A number from 0 to 1 (a colour component).
bool parse_unit(const std::string& s, double& x) {
  // strtod alone would also take signs, exponents, hexadecimal and "inf", so only digits and
  // points get through to it.
  if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  x = std::strtod(s.c_str(), &end);
  // The end check rejects text that strtod reads only in part: "0.5.1" stops at the second point,
  // and "." converts nothing.
  return end && *end == 0 && x >= 0 && x <= 1;
}

// The colours a document may name instead of giving values.
struct named_colour {
  const char* name;
  int components;
  double v[4];
};
// Values past the component count stay zero. The count selects the colour model, so "cyan" is CMYK
// while "red" is RGB.
constexpr named_colour named[] = {
    {"black", 1, {0, 0, 0, 0}},   {"white", 1, {1, 0, 0, 0}},   {"gray", 1, {0.5, 0, 0, 0}},
    {"grey", 1, {0.5, 0, 0, 0}},  {"red", 3, {1, 0, 0, 0}},     {"green", 3, {0, 0.5, 0, 0}},
    {"blue", 3, {0, 0, 1, 0}},    {"cyan", 4, {1, 0, 0, 0}},    {"magenta", 4, {0, 1, 0, 0}},
    {"yellow", 4, {0, 0, 1, 0}},  {"orange", 3, {1, 0.5, 0, 0}}, {"purple", 3, {0.5, 0, 0.5, 0}},
};

special bad(const std::string& why) {
  special s;
  s.what = kind::bad;
  s.why = why;
  return s;
}

special colour_special(const std::vector<std::string>& w) {
  if (w.size() == 2 && w[1] == "pop") {
    special s;
    s.what = kind::colour_pop;
    return s;
  }
  if (w.size() < 3 || w[1] != "push") return bad("a colour special is \"color push ...\" or \"color pop\"");
  special s;
  s.what = kind::colour_push;
  // Exactly three words means a name, so "color push gray" gives the named 0.5, while "color push
  // gray 0.3" goes on to the model branch below.
  if (w.size() == 3) {
    for (const named_colour& n : named)
      if (w[2] == n.name) {
        s.c.components = n.components;
        for (int i = 0; i < 4; i++) s.c.v[i] = n.v[i];
        return s;
      }
    return bad("the colour \"" + w[2] + "\" has no name we know");
  }
  int want = w[2] == "gray" || w[2] == "grey" ? 1 : w[2] == "rgb" ? 3 : w[2] == "cmyk" ? 4 : 0;
  if (want == 0) return bad("the colour model \"" + w[2] + "\" is not gray, rgb or cmyk");
  // The words are color, push, the model and its values: "color push rgb 1 0 0" has 6, which is 3
  // + 3.
  if (int(w.size()) != 3 + want)
    return bad("the colour model " + w[2] + " takes " + std::to_string(want) + " values");
  s.c.components = want;
  for (int i = 0; i < want; i++)
    if (!parse_unit(w[size_t(3 + i)], s.c.v[i])) return bad("a colour value \"" + w[size_t(3 + i)] + "\" is not from 0 to 1");
  return s;
}

// "width DIM", "height DIM" after an image's file; a dimension may be two words ("3 cm").
special image_special(const std::vector<std::string>& w) {
  if (w.size() < 2) return bad("an image special names its file");
  special s;
  s.what = kind::image;
  s.name = w[1];
  for (size_t i = 2; i < w.size();) {
    if (w[i] != "width" && w[i] != "height") return bad("an image special takes only width and height, not \"" + w[i] + "\"");
    double* into = w[i] == "width" ? &s.width : &s.height;
    size_t used = 0;
    // The one-word form is tried first. For "width 3 cm", "3" fails for want of a unit, then the
    // joined "3cm" succeeds and uses two words. parse_dimen writes its result only on success, so
    // a failed try leaves the field alone.
    if (i + 1 < w.size() && parse_dimen(w[i + 1], *into)) used = 1;
    else if (i + 2 < w.size() && parse_dimen(w[i + 1] + w[i + 2], *into)) used = 2;
    if (used == 0 || *into <= 0) return bad("the image's " + w[i] + " is not a positive dimension");
    i += 1 + used;
  }
  return s;
}

}  // namespace

bool parse_dimen(const std::string& s, double& bp) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') i++;
  bool negative = false;  // signs as the engine reads them: any number of them, with spaces
  // Each minus flips the sign, so "--3pt" is positive.
  for (; i < s.size() && (s[i] == '-' || s[i] == '+' || s[i] == ' '); i++)
    if (s[i] == '-') negative = !negative;
  size_t start = i;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) i++;
  std::string number = s.substr(start, i - start);
  if (number.empty() || number == "." || number.find('.') != number.rfind('.')) return false;
  double x = std::strtod(number.c_str(), nullptr);
  std::string unit = trim(s.substr(i));
  for (char& c : unit) c = char(std::tolower(static_cast<unsigned char>(c)));
  // The unit is already in lower case here, so "1 True cm" loses its "true" and the space after
  // it, leaving "cm".
  if (unit.rfind("true", 0) == 0) unit = trim(unit.substr(4));
  static const struct { const char* name; double pt; } units[] = {
      {"pt", 1.0},          {"pc", 12.0},          {"in", 72.27},
      {"bp", 72.27 / 72.0}, {"cm", 72.27 / 2.54},  {"mm", 72.27 / 25.4},
      {"dd", 1238.0 / 1157.0}, {"cc", 12.0 * 1238.0 / 1157.0}, {"sp", 1.0 / 65536.0}};
  for (auto& u : units)
    if (unit == u.name) {
      // Goes through points of 72.27 to the inch into big points of 72 to the inch: 8.5in is 8.5 *
      // 72.27 * 72 / 72.27 = 612.
      bp = (negative ? -x : x) * u.pt * 72.0 / 72.27;
      return true;
    }
  return false;
}

std::string as_utf8(const std::string& s) {
  bool valid = true;
  for (size_t i = 0; i < s.size() && valid;) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start one,
    // such as a stray continuation byte.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) valid = false;
    for (size_t k = 1; valid && k < n; k++)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) valid = false;
    i += n;
  }
  if (valid) return s;
  // One bad sequence makes the whole string Latin-1, including parts that looked like UTF-8. Each
  // high byte becomes two: 0xE9 gives 0xC3 0xA9.
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 63));
    }
  }
  return out;
}

long long source_date(long long fallback) {
  if (const char* e = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    long long x = std::strtoll(e, &end, 10);
    // Empty text, trailing characters and negative values all end in the fallback. strtoll clamps
    // a number too large for it, and the upper bound then rejects that too.
    if (end != e && *end == 0 && x >= 0 && x < 253402300800LL) return x;
  }
  return fallback;
}

special parse(const char* text, size_t n) {
  std::string t(text, n);
  // Tested on the raw text before any splitting, so a space before "papersize=" prevents the
  // match, unlike the keys below.
  if (t.rfind("papersize=", 0) == 0) {
    std::string v = t.substr(10);
    size_t comma = v.find(',');
    special s;
    s.what = kind::papersize;
    // The reasons continue "papersize special TEXT ...". A PDF page may measure at most
    // 200in (14400bp) a side.
    if (comma == std::string::npos || !parse_dimen(v.substr(0, comma), s.width) ||
        !parse_dimen(v.substr(comma + 1), s.height))
      return bad("is not \"papersize=W,H\" with two dimensions");
    if (s.width <= 0 || s.height <= 0) return bad("gives a width or height that is not above zero");
    if (s.width >= 14400 || s.height >= 14400) return bad("is larger than 200in a side, the most a page may measure");
    return s;
  }
  std::vector<std::string> w = words(t);
  if (w.empty()) return special();
  const std::string& key = w[0];
  if (key == "color") return colour_special(w);
  if (key == "image") return image_special(w);
  if (key == "link") {
    special s;
    if (w.size() == 4 && w[3].rfind("box=", 0) == 0) {
      s.has_box = std::sscanf(w[3].c_str() + 4, "%ld,%ld,%ld,%ld,%ld", &s.box[0], &s.box[1], &s.box[2], &s.box[3],
                              &s.box[4]) == 5;
      // The box word is dropped only when all five numbers were read; otherwise four words remain
      // and the count check below reports a bad link.
      if (s.has_box) w.pop_back();
    }
    if (w.size() != 3 || (w[1] != "uri" && w[1] != "dest"))
      return bad("a link special is \"link uri URL\" or \"link dest NAME\"");
    s.what = w[1] == "uri" ? kind::link_uri : kind::link_dest;
    s.name = w[2];
    return s;
  }
  if (key == "dest") {
    if (w.size() != 2) return bad("a destination special is \"dest NAME\", one word");
    special s;
    s.what = kind::dest;
    s.name = w[1];
    return s;
  }
  if (key == "outline") {
    special s;
    s.what = kind::outline;
    // The word count is tested first because w[1] is read next. At most two digits keep atoi in
    // range, so levels run from 1 to 99, and "0" is refused.
    if (w.size() < 3 || w[1].find_first_not_of("0123456789") != std::string::npos || w[1].size() > 2 ||
        (s.level = std::atoi(w[1].c_str())) < 1)
      return bad("an outline special is \"outline LEVEL TITLE\" with a level from 1");
    // The title is cut from the raw text, not rebuilt from the words, so runs of spaces inside it
    // survive. "outline" has no digits, so the first match is the level itself.
    size_t at = t.find(w[1]) + w[1].size();
    s.name = as_utf8(trim(t.substr(at)));
    return s;
  }
  return special();
}

}  // namespace specials
