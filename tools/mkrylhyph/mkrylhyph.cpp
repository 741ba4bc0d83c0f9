// mkrylhyph: makes the pattern file NAME.ryl from the installed hyphenation dictionary
// NAME.dic (in the folder HYPHENDICTS names; a path to a .dic file is read as it stands):
// its patterns, minima and compound level in the text layout's codes, ready for the
// initialising variant to load (plain-hyph.ryl does). On success the pattern file's full
// name, and nothing else, goes to standard output; what was left out, and why, goes to
// standard error. Relies on Seekwell (variables), the layout (mkrylgly/encoding.h) and
// genoutput.h and wholefile.h (where the file goes and how it is written).
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "genoutput.h"
#include "toolhelp.h"
#include "wholefile.h"
#include "charsets.h"
#include "mkrylgly/layouts.h"
#include "search/seekwell.h"

namespace {

constexpr int max_letters = 63;            // the engine's longest word and pattern
constexpr size_t max_line = 4096;          // no dictionary line is near this long
constexpr long max_file = 64L << 20;       // nor any dictionary this big
constexpr int max_reported = 20;           // malformed lines named one by one

void complain(const char* fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  genoutput::complain("mkrylhyph", fmt, ap);
  va_end(ap);
}

// ---- characters ----

// A one-byte character set: its names (as charset_of compares them) and the code points
// of its bytes from first on; the bytes below are their own code points (all of Latin-1's).
struct Charset {
  const char* shown;
  const char* names[3];
  const uint16_t* upper;
  int first;
};
constexpr Charset charsets_read[] = {
    {"UTF-8", {"UTF8"}, nullptr, 256},  // the only one of several bytes a character
    {"ISO8859-1", {"ISO88591", "LATIN1"}, nullptr, 256},
    {"ISO8859-15", {"ISO885915", "LATIN9"}, charsets::latin9, 160},
    {"ISO8859-2", {"ISO88592", "LATIN2"}, charsets::latin2, 160},
    {"ISO8859-5", {"ISO88595"}, charsets::cyrillic5, 160},
    {"ISO8859-7", {"ISO88597"}, charsets::greek7, 160},
    {"KOI8-R", {"KOI8R"}, charsets::koi8r, 128},
    {"CP1251", {"CP1251", "WINDOWS1251", "MICROSOFTCP1251"}, charsets::cp1251, 128},
};

// The character set a dictionary's first line names ("UTF-8", "ISO8859-2", "KOI8-R", ...;
// case, hyphens and underscores do not matter); null for one we do not read.
const Charset* charset_of(const std::string& line) {
  std::string n;
  for (unsigned char c : line)
    if (c != '-' && c != '_' && c != ' ' && c != '\t') n += static_cast<char>(std::toupper(c));
  for (const Charset& cs : charsets_read)
    for (const char* name : cs.names)
      if (name && n == name) return &cs;
  return nullptr;
}

// Decodes one line into code points; false when it is not text of the character set.
bool decode(const Charset& cs, const std::string& s, std::vector<uint32_t>& out) {
  out.clear();
  const bool multibyte = &cs == &charsets_read[0];
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!multibyte || c < 0x80) {
      const uint32_t cp = c < cs.first ? c : cs.upper[c - cs.first];
      if (c >= cs.first && cp == 0) return false;  // a byte the set leaves undefined
      out.push_back(cp);
      ++i;
      continue;
    }
    const int n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (n < 0 || i + static_cast<size_t>(n) >= s.size()) return false;
    uint32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
    out.push_back(cp);
    i += static_cast<size_t>(n) + 1;
  }
  return true;
}

// The capital of a lowercase letter the text layout may hold, 0 for none. (The other
// layouts name each letter's partner themselves.)
uint32_t capital_of(uint32_t cp) {
  if ((cp >= 'a' && cp <= 'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)) return cp - 0x20;
  switch (cp) {
    case 0xFF: return 0x178;
    case 0x153: return 0x152;
    case 0x161: return 0x160;
    case 0x17E: return 0x17D;
    case 0x142: return 0x141;
    default: return 0;
  }
}

// One of our 256-code layouts: the code of each character it holds as a character of its
// own (the ligature codes stand for letter sequences, not characters), and the character
// of each code. A character with two codes takes the lower, the one typed text gives it
// (the apostrophe is 39, not the straight quote that the faces draw for \straightquote).
struct Layout {
  int number;  // mkrylgly's
  std::map<uint32_t, int> code;
  uint32_t character[256] = {};
  explicit Layout(int n) : number(n) {
    for (int c = 0; c < 256; ++c) {
      uint32_t text[4], fallback;
      if (mkrylgly::slot_in(n, c, text, fallback) && text[1] == 0) {
        code.emplace(text[0], c);
        character[c] = text[0];
      }
    }
  }
  const char* name() const { return mkrylgly::layout_names[number]; }
  int of(uint32_t cp) const {
    auto it = code.find(cp);
    return it == code.end() ? -1 : it->second;
  }
};

// Our layouts, the text layout first: a dictionary's patterns go into the one that holds
// the most of them, the first of those on a tie (as the UTF-8 input puts a word in the
// first layout that holds all its letters).
const std::vector<Layout>& layouts() {
  static const std::vector<Layout> all = [] {
    std::vector<Layout> v;
    for (int n = 0; n < mkrylgly::layout_count; ++n) v.emplace_back(n);
    return v;
  }();
  return all;
}

// Characters that mean something to the engine's reader in every format: a pattern
// holding one could not be written as a letter.
bool unwritable(int code) { return std::strchr("\\{}%^#$&_~", code) != nullptr && code != 0; }

// ---- the dictionary ----

struct Level {
  std::vector<std::string> patterns;   // letters (layout codes) with digits and edges
  std::map<std::string, size_t> where; // a pattern's letters -> its place in patterns
  std::vector<std::string> before_hyphens;  // the letters of hyphen patterns up to the hyphen
};

struct Dictionary {
  const Charset* charset = nullptr;
  int minima[4] = {2, 2, 2, 2};  // left, right, compound left, compound right
  Level levels[2];               // with a compound level, [0] splits and [1] hyphenates
  int nlevels = 1;
  long outside = 0, nonstandard = 0, hyphens = 0, duplicates = 0, malformed = 0;
  bool used[256] = {};           // codes the kept patterns hold as letters
};

struct Reader {
  const char* file;
  Dictionary& d;
  const Layout& layout;
  bool quiet;  // counts what it leaves out but says nothing (a layout on trial)

  void bad(long line, const char* fmt, ...) {
    ++d.malformed;
    if (quiet || d.malformed > max_reported) return;
    std::fprintf(stderr, "mkrylhyph: %s:%ld: ", file, line);
    std::va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputs("; line left out\n", stderr);
  }

  // A keyword line (a word of capitals first); false when the line is no keyword.
  bool keyword(long line, const std::vector<uint32_t>& cps) {
    std::string word, rest;
    size_t i = 0;
    while (i < cps.size() && cps[i] >= 'A' && cps[i] <= 'Z') word += static_cast<char>(cps[i++]);
    if (word.empty()) return false;
    for (; i < cps.size(); ++i) rest += cps[i] < 128 ? static_cast<char>(cps[i]) : '?';
    static const char* const minima[] = {"LEFTHYPHENMIN", "RIGHTHYPHENMIN",
                                         "COMPOUNDLEFTHYPHENMIN", "COMPOUNDRIGHTHYPHENMIN"};
    for (int k = 0; k < 4; ++k) {
      if (word != minima[k]) continue;
      char* end = nullptr;
      const long v = std::strtol(rest.c_str(), &end, 10);
      if (end == rest.c_str() || *end != 0 || v < 0 || v > max_letters) {
        bad(line, "%s needs a number from 0 to %d", minima[k], max_letters);
      } else {
        d.minima[k] = std::max(1L, v);
      }
      return true;
    }
    if (word == "NEXTLEVEL") {
      if (d.nlevels == 2) bad(line, "a third level of patterns");
      else d.nlevels = 2;
      return true;
    }
    if (word == "NOHYPHEN") {
      ++d.nonstandard;
      return true;
    }
    bad(line, "unknown keyword %s", word.c_str());
    return true;
  }

  // One pattern line: kept, counted as left out, or reported.
  void pattern(long line, const std::vector<uint32_t>& cps) {
    std::string text, letters, before;
    bool digit = false, out = false, hyphen = false;
    for (uint32_t cp : cps) {
      if (cp == '/') {
        ++d.nonstandard;
        return;
      }
      if (cp >= '0' && cp <= '9') {
        if (digit) return bad(line, "two digits in a row");
        digit = true;
        text += static_cast<char>(cp);
        continue;
      }
      digit = false;
      if (cp < 32 || cp == 127 || cp == ' ') return bad(line, "a space or control character");
      int code = cp == '.' ? '.' : layout.of(cp);
      if (code >= 128 && layout.number != mkrylgly::layout_text &&
          mkrylgly::lower_in(layout.number, code) == 0)
        code = -1;  // a sign of the layout, never part of a word there
      if (cp == '-' && !hyphen && !out) {
        for (char c : text)
          if (c < '0' || c > '9') before += c;
      }
      if (cp == '-') hyphen = true;
      else if (code < 0 || unwritable(code)) out = true;
      text += static_cast<char>(code < 0 ? '?' : code);
      if (cp != '.') letters += static_cast<char>(code < 0 ? '?' : code);
    }
    if (letters.empty() && text.find('.') == std::string::npos)
      return bad(line, "a pattern without letters");
    if (static_cast<long>(text.size() - std::count_if(text.begin(), text.end(), [](char c) {
          return c >= '0' && c <= '9';
        })) > max_letters)
      return bad(line, "a pattern of more than %d letters", max_letters);
    if (hyphen) {
      // The dictionaries' library still walks the letters before the hyphen, and a word
      // that holds them is matched no further there: a pattern without values says so.
      ++d.hyphens;
      if (before.find_first_not_of('.') != std::string::npos)
        d.levels[d.nlevels - 1].before_hyphens.push_back(before);
      return;
    }
    if (out) {
      ++d.outside;
      return;
    }
    Level& lv = d.levels[d.nlevels - 1];
    std::string key;
    for (char c : text)
      if (c < '0' || c > '9') key += c;
    auto [it, fresh] = lv.where.emplace(key, lv.patterns.size());
    if (fresh) {
      lv.patterns.push_back(text);
    } else {
      // As the dictionaries' readers do, the later of two equal patterns wins.
      lv.patterns[it->second] = text;
      ++d.duplicates;
    }
    for (char c : letters) d.used[static_cast<unsigned char>(c)] = true;
  }

  // The whole file; false (after saying why) when it cannot give a pattern file.
  bool read(const std::string& bytes) {
    size_t at = 0;
    long line = 0;
    std::vector<uint32_t> cps;
    while (at < bytes.size()) {
      size_t end = bytes.find('\n', at);
      if (end == std::string::npos) end = bytes.size();
      std::string s = bytes.substr(at, end - at);
      at = end + 1;
      ++line;
      if (line == 1) {
        if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
        d.charset = charset_of(s.size() > 64 ? s.substr(0, 64) : s);
        if (!d.charset) {
          if (quiet) return false;
          std::string shown;
          for (unsigned char c : s.substr(0, 40)) shown += c >= 32 && c < 127 ? char(c) : '?';
          complain("%s: the first line names no character set I know (`%s'); UTF-8, "
                   "ISO8859-1, -2, -5, -7, -15, KOI8-R and CP1251 are read. No pattern "
                   "file made", file, shown.c_str());
          return false;
        }
        continue;
      }
      if (s.size() > max_line) {
        bad(line, "a line of %zu bytes, far longer than any pattern", s.size());
        continue;
      }
      if (!decode(*d.charset, s, cps)) {
        bad(line, "bytes that are not %s", d.charset->shown);
        continue;
      }
      auto blank = [](uint32_t c) { return c == ' ' || c == '\t' || c == '\r'; };
      while (!cps.empty() && blank(cps.back())) cps.pop_back();
      size_t lead = 0;
      while (lead < cps.size() && blank(cps[lead])) ++lead;
      cps.erase(cps.begin(), cps.begin() + static_cast<long>(lead));
      if (cps.empty() || cps[0] == '%' || cps[0] == '#') continue;
      if (!keyword(line, cps)) pattern(line, cps);
    }
    if (line == 0) {
      if (!quiet) complain("%s: the file is empty. No pattern file made", file);
      return false;
    }
    if (d.malformed > max_reported && !quiet)
      complain("%s: %ld more malformed lines left out", file, d.malformed - max_reported);
    if (d.levels[0].patterns.empty() && d.levels[1].patterns.empty()) {
      if (!quiet) complain("%s: no pattern the engine can use. No pattern file made", file);
      return false;
    }
    for (Level& lv : d.levels) {
      std::set<std::string> walked;  // the letters of every pattern and their beginnings
      for (const auto& [key, at] : lv.where)
        for (size_t n = 1; n <= key.size(); ++n) walked.insert(key.substr(0, n));
      for (const std::string& key : lv.before_hyphens) {
        if (!walked.insert(key).second) continue;
        lv.where.emplace(key, lv.patterns.size());
        lv.patterns.push_back(key);
        for (char c : key)
          if (c != '.') d.used[static_cast<unsigned char>(c)] = true;
      }
    }
    // A dictionary whose first level is empty has no compound level.
    if (d.nlevels == 2 && d.levels[0].patterns.empty()) {
      std::swap(d.levels[0], d.levels[1]);
      d.nlevels = 1;
    }
    return true;
  }
};

// ---- the pattern file ----

// Appends item to out, starting a new line when the current one would pass 72 columns;
// the engine reads every line end as a space.
void put_item(std::string& out, const std::string& item) {
  const size_t start = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
  const size_t column = out.size() - start;
  if (column > 0 && column + item.size() + 1 > 72) out += '\n';
  else if (column > 0 && out.back() != '{') out += ' ';
  out += item;
}

// A layout code as the engine's reader takes it: itself when printable, else ^^xx.
void put_code(std::string& out, int c) {
  if (c > 32 && c < 127) {
    out += static_cast<char>(c);
  } else {
    char hex[8];
    std::snprintf(hex, sizeof hex, "^^%02x", c);
    out += hex;
  }
}

void put_patterns(std::string& out, const char* command, const Level& lv) {
  out += command;
  out += "{\n";
  for (const std::string& p : lv.patterns) {
    std::string one;
    for (unsigned char c : p) put_code(one, c);
    put_item(out, one);
  }
  out += "\n}\n";
}

std::string pattern_file(const std::string& name, const std::string& source, const Dictionary& d,
                         const Layout& layout) {
  std::string shown;
  for (unsigned char c : source) shown += c >= 32 && c < 127 ? char(c) : '?';
  const bool compound = d.nlevels == 2;
  const Level& main = d.levels[compound ? 1 : 0];
  long count = static_cast<long>(main.patterns.size() + (compound ? d.levels[0].patterns.size() : 0));
  std::string out = "% " + name + ".ryl: the hyphenation patterns of " + shown +
                    ", made by mkrylhyph\n"
                    "% in the codes of our " + std::string(layout.name()) +
                    " layout. Loaded by the initialising variant with \\currentlanguage\n"
                    "% set to the language's number";
  out += compound ? " and \\compoundlevellanguage (a \\chardef) to a free number\n"
                    "% for its compound level"
                  : "";
  out += " (plain-hyph.ryl's \\loadlanguage does it).\n";
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "\\globaldef\\dictionaryminima{%d %d}\\globaldef\\dictionarypatterns{%ld}"
                "\\globaldef\\dictionarylayout{%s}\n",
                d.minima[0], d.minima[1], count, layout.name());
  out += buf;
  // The letters besides a-z: in the text layout, and in the half every layout shares,
  // their lowercase and uppercase codes with their capitals', which \uselanguage sets too.
  // The letters of another layout's own half have fixed codes in the engine: the file sets
  // them only while it loads its patterns.
  std::string letters, loading, categories;
  for (int c = 0; c < 256; ++c) {
    if (!d.used[c] || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    std::snprintf(buf, sizeof buf, "\\categorycode%d=11", c);
    put_item(categories, buf);
    if (layout.number != mkrylgly::layout_text && c >= 128) {
      std::snprintf(buf, sizeof buf, "\\lowercasecode%d=%d", c, mkrylgly::lower_in(layout.number, c));
      put_item(loading, buf);
      continue;
    }
    const uint32_t cap = capital_of(layout.character[c]);
    const int u = cap ? layout.of(cap) : -1;
    std::snprintf(buf, sizeof buf, "\\lowercasecode%d=%d", c, c);
    put_item(letters, buf);
    if (u >= 0) {
      std::snprintf(buf, sizeof buf, "\\lowercasecode%d=%d \\uppercasecode%d=%d \\uppercasecode%d=%d",
                    u, c, c, u, u, u);
      put_item(letters, buf);
    }
    // The apostrophe typed as the typographic one (U+2019) is the same letter.
    const int curly = layout.of(0x2019);
    if (layout.character[c] == '\'' && curly >= 0 && !d.used[curly]) {
      std::snprintf(buf, sizeof buf, "\\lowercasecode%d=%d", curly, c);
      put_item(letters, buf);
    }
  }
  out += "\\globaldef\\dictionaryletters{%\n" + letters + "}\n";
  out += "\\begingroup \\dictionaryletters\n";
  if (!loading.empty()) out += loading + "\n";
  if (!categories.empty()) out += categories + "\n";
  put_patterns(out, "\\preparedpatterns", main);
  if (compound) {
    out += "\\currentlanguage=\\compoundlevellanguage\n";
    put_patterns(out, "\\preparedpatterns", d.levels[0]);
    out += "\\endgroup\n";
    std::snprintf(buf, sizeof buf, "\\compoundlanguage\\compoundlevellanguage %d %d\n", d.minima[2],
                  d.minima[3]);
    out += buf;
  } else {
    out += "\\endgroup\n";
  }
  return out;
}

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

const char* const help_text =
    "Usage: mkrylhyph NAME\n"
    "Makes the pattern file NAME.ryl, which the initialising variant loads, from the\n"
    "hyphenation dictionary NAME.dic in the folder HYPHENDICTS names (/usr/share/hyphen),\n"
    "or from the dictionary at the path NAME when it holds a / or ends in .dic. The file\n"
    "goes to the cache folder HYPHCACHE (~/.cache/xryl by default), on the input path.\n"
    "\n"
    "  --help    this text\n"
    "\n"
    "On success the pattern file's full name is printed, and nothing else; what was left\n"
    "out, and why, goes to standard error. Exit status: 0 made, 1 not made, 2 wrong\n"
    "command line. See man mkrylhyph.\n";

// One argument: the pattern file's name (NAME or NAME.ryl, made from NAME.dic in
// HYPHENDICTS), or a dictionary's path.
int main(int argc, char** argv) {
  if (print_help_if_asked(argc, argv, help_text)) return 0;
  if (argc != 2) {
    std::fputs(help_text, stderr);
    return 2;
  }
  xryl::skw_set_program_name(argv[0], nullptr);
  std::string arg = argv[1], name, path;
  if (arg.find('/') != std::string::npos || ends_with(arg, ".dic")) {
    path = arg;
    name = arg.substr(arg.rfind('/') == std::string::npos ? 0 : arg.rfind('/') + 1);
    if (ends_with(name, ".dic")) name.resize(name.size() - 4);
  } else {
    name = ends_with(arg, ".ryl") ? arg.substr(0, arg.size() - 4) : arg;
    char* v = xryl::skw_var_value("HYPHENDICTS");
    std::string dir = v ? v : "";
    std::free(v);
    if (dir.empty()) {
      complain("HYPHENDICTS names no folder of hyphenation dictionaries (see rylzo.cnf)");
      return 1;
    }
    path = dir + "/" + name + ".dic";
  }
  if (!genoutput::plain_name(name)) {
    complain("`%s' cannot be a pattern file name", arg.c_str());
    return 1;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    complain("cannot read the dictionary %s: %s", path.c_str(), std::strerror(errno));
    return 1;
  }
  std::string bytes;
  char chunk[65536];
  size_t k;
  while ((k = std::fread(chunk, 1, sizeof chunk, f)) > 0 &&
         static_cast<long>(bytes.size()) <= max_file)
    bytes.append(chunk, k);
  std::fclose(f);
  if (static_cast<long>(bytes.size()) > max_file) {
    complain("%s is larger than %ld MiB, far larger than any dictionary. No pattern file made",
             path.c_str(), max_file >> 20);
    return 1;
  }
  // The layout that keeps the most patterns, tried quietly; then the reading that counts.
  const Layout* layout = &layouts()[0];
  size_t most = 0;
  for (const Layout& l : layouts()) {
    Dictionary trial;
    Reader r{path.c_str(), trial, l, true};
    if (!r.read(bytes)) continue;
    const size_t kept = trial.levels[0].patterns.size() + trial.levels[1].patterns.size();
    if (kept > most) {
      most = kept;
      layout = &l;
    }
  }
  Dictionary d;
  Reader r{path.c_str(), d, *layout, false};
  if (!r.read(bytes)) return 1;
  // A dictionary of a script none of our layouts holds would keep a few stray patterns
  // and hyphenate nothing right.
  if (d.outside > static_cast<long>(most)) {
    complain("%s: %ld of its %ld patterns hold characters that no layout of ours has. No "
             "pattern file made",
             path.c_str(), d.outside, d.outside + static_cast<long>(most));
    return 1;
  }
  std::string left;
  auto part = [&](long n, const char* what) {
    if (n == 0) return;
    left += (left.empty() ? "" : ", ") + std::to_string(n) + what;
  };
  const std::string outside = " patterns with characters outside the " + std::string(layout->name()) + " layout";
  part(d.outside, outside.c_str());
  part(d.hyphens, " patterns with a hyphen");
  part(d.nonstandard, " non-standard lines");
  if (!left.empty()) complain("%s: left out %s", path.c_str(), left.c_str());
  const std::string dir = genoutput::output_folder("HYPHCACHE");
  if (dir.empty()) {
    complain("no folder to write %s.ryl in (HYPHCACHE, RYLZOOUTPUT and the current folder refuse)",
             name.c_str());
    return 1;
  }
  const std::string out = dir + (dir == "/" ? "" : "/") + name + ".ryl";
  const std::string text = pattern_file(name, path, d, *layout);
  if (!wholefile::write_whole(out, text.data(), text.size())) {
    complain("cannot write %s: %s", out.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("%s\n", out.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
