// Fonts by family and style, through fontconfig's list of installed faces.
#include "family.h"

#include <fontconfig/fontconfig.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace mkrylgly {

namespace {

// The form names are compared in: no spaces, lower case.
std::string key_of(const std::string& s) {
  std::string k;
  // The loop takes unsigned char because tolower is undefined for negative values, which bytes
  // above 127 would be in a signed char. Only the space is dropped, so a hyphen still counts in a
  // comparison.
  for (unsigned char c : s)
    if (c != ' ') k += char(std::tolower(c));
  return k;
}

// What a style request asks for: a weight on fontconfig's scale and whether slanted.
struct StyleWish {
  int weight = FC_WEIGHT_REGULAR;
  bool slanted = false;
  // When false, from_family takes a face only if its own style name equals the request.
  bool understood = true;  // every word of the request is one of ours
};

// Eats the key from the left, one known word at a time: "bolditalic" gives bold at 0, then italic
// at 4. Slant and weight are set independently, and a later weight word replaces an earlier one.
// An empty key asks for regular upright.
StyleWish wish_of(const std::string& style_key) {
  static const struct {
    const char* word;
    int weight;  // -1: the word is about the slant
  } words[] = {{"semibold", FC_WEIGHT_SEMIBOLD}, {"demibold", FC_WEIGHT_SEMIBOLD},
               {"extrabold", FC_WEIGHT_EXTRABOLD}, {"bold", FC_WEIGHT_BOLD},
               {"medium", FC_WEIGHT_MEDIUM},     {"light", FC_WEIGHT_LIGHT},
               {"thin", FC_WEIGHT_THIN},         {"black", FC_WEIGHT_BLACK},
               {"heavy", FC_WEIGHT_HEAVY},       {"regular", FC_WEIGHT_REGULAR},
               {"roman", FC_WEIGHT_REGULAR},     {"normal", FC_WEIGHT_REGULAR},
               {"book", FC_WEIGHT_REGULAR},      {"italic", -1},
               {"oblique", -1}};
  StyleWish w;
  for (size_t at = 0; at < style_key.size();) {
    bool matched = false;
    for (const auto& e : words) {
      size_t n = std::strlen(e.word);
      // compare clamps the length at the end of the key, so a remainder shorter than the word is
      // simply unequal.
      if (style_key.compare(at, n, e.word) != 0) continue;
      if (e.weight < 0)
        w.slanted = true;
      else
        w.weight = e.weight;
      at += n;
      matched = true;
      break;
    }
    if (!matched) {
      w.understood = false;
      break;
    }
  }
  return w;
}

// The string values of one property of a pattern, in order.
std::vector<std::string> strings_of(FcPattern* p, const char* object) {
  std::vector<std::string> out;
  FcChar8* s = nullptr;
  // The strings belong to the pattern; copying them lets the result outlive the font set.
  for (int k = 0; FcPatternGetString(p, object, k, &s) == FcResultMatch; k++)
    out.push_back(reinterpret_cast<const char*>(s));
  return out;
}

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (size_t i = 0; i < names.size(); i++) s += (i ? ", \"" : "\"") + names[i] + "\"";
  return s;
}

}  // namespace

// from_family cuts the prefix off without checking for it, so a request should pass this test
// first.
bool is_family_request(const std::string& name) {
  return name.compare(0, std::strlen(family_prefix), family_prefix) == 0;
}

std::string family_file_name(const std::string& name) {
  std::string out;
  for (char c : name)
    if (c != ' ') out += c;
  return out;
}

// Counts the single-byte insertions, deletions and replacements that turn a into b, keeping one
// row of the table. From "ab" to "b" the row goes 0 1, then 1 1, then 2 1, so the distance is 1.
int edit_distance(const std::string& a, const std::string& b) {
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); j++) row[j] = int(j);
  for (size_t i = 1; i <= a.size(); i++) {
    int diagonal = row[0];
    row[0] = int(i);
    for (size_t j = 1; j <= b.size(); j++) {
      // The old value must be saved before it is overwritten: it is the diagonal neighbour of the
      // next column.
      int above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> nearest_names(const std::string& wanted, const std::vector<std::string>& candidates,
                                       size_t count) {
  std::string w = key_of(wanted);
  // Longer names may differ more: a key of 12 letters allows 4 edits, one of 5 allows 2.
  int limit = std::max<int>(2, int(w.size()) / 3);
  std::vector<std::pair<int, std::string>> near;
  for (const std::string& c : candidates) {
    std::string k = key_of(c);
    int d = edit_distance(w, k);
    // A family the request begins is a likely meaning too ("Nimbus" for "Nimbus Sans").
    if (d > limit && w.size() >= 3 && k.compare(0, w.size(), w) == 0) d = limit;
    if (d <= limit) near.push_back({d, c});
  }
  // Sorts by distance, then by name, so the suggestions do not depend on the order of the
  // candidates.
  std::sort(near.begin(), near.end());
  std::vector<std::string> out;
  for (auto& [d, name] : near)
    if (out.size() < count && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  return out;
}

// Scores each installed face of the family and keeps the lowest. On success file and index are
// set; on failure they keep their old values and why holds the message.
bool from_family(const std::string& request, std::string& file, int& index, std::string& why) {
  std::string rest = request.substr(std::strlen(family_prefix));
  // The last colon divides the request, so a family name containing a colon needs its style
  // written out.
  size_t colon = rest.rfind(':');
  std::string family = colon == std::string::npos ? rest : rest.substr(0, colon);
  std::string style = colon == std::string::npos ? "regular" : rest.substr(colon + 1);
  if (key_of(family).empty()) {
    why = "`" + request + "' names no family (the form is family:FAMILY:STYLE)";
    return false;
  }
  if (!FcInit()) {
    why = "fontconfig could not be initialised";
    return false;
  }
  FcPattern* pat = FcPatternCreate();
  // The listed faces carry only the properties named here. The list ends at a null that must have
  // pointer type, since the call is variadic.
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FILE,
                                     FC_INDEX, FC_FONTFORMAT, FC_VARIABLE, static_cast<char*>(nullptr));
  FcFontSet* set = FcFontList(nullptr, pat, os);
  std::string family_key = key_of(family), style_key = key_of(style);
  StyleWish wish = wish_of(style_key);
  std::set<std::string> families, styles;
  long best = -1;  // the lower, the nearer
  std::string best_style;
  for (int i = 0; set && i < set->nfont; i++) {
    FcPattern* p = set->fonts[i];
    FcChar8 *f = nullptr, *format = nullptr;
    FcBool variable = FcFalse;
    if (FcPatternGetString(p, FC_FILE, 0, &f) != FcResultMatch) continue;
    if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch) {
      const char* fm = reinterpret_cast<const char*>(format);
      if (std::strcmp(fm, "TrueType") != 0 && std::strcmp(fm, "CFF") != 0) continue;
    }
    // A variable font is listed once as a whole and once for each named instance; only
    // the instances are faces.
    if (FcPatternGetBool(p, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) continue;
    std::vector<std::string> names = strings_of(p, FC_FAMILY);
    bool ours = false;
    for (const std::string& n : names) {
      // Every family name is gathered, even of faces passed over below, to feed the suggestions
      // when nothing matches.
      families.insert(n);
      ours = ours || key_of(n) == family_key;
    }
    if (!ours) continue;
    std::vector<std::string> style_names = strings_of(p, FC_STYLE);
    // These values stand for any property the face does not state.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL, face = 0;
    FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    FcPatternGetInteger(p, FC_WIDTH, 0, &width);
    FcPatternGetInteger(p, FC_INDEX, 0, &face);
    bool exact = false;
    for (const std::string& s : style_names) exact = exact || key_of(s) == style_key;
    if (!style_names.empty()) styles.insert(style_names.back());
    // The family's own style name wins; otherwise the slant must agree before the
    // weight, and normal width before a condensed or expanded cut.
    long score = exact ? 0
                       : 1 + ((slant != FC_SLANT_ROMAN) != wish.slanted ? 100000 : 0) +
                             100 * std::abs(weight - wish.weight) + 10 * std::abs(width - FC_WIDTH_NORMAL) +
                             (wish.slanted && slant == FC_SLANT_OBLIQUE ? 1 : 0);
    // For "bold italic", a regular italic of normal width scores 1 + 100 * (200 - 80) = 12001 and
    // an upright bold 100001, so the italic wins.
    if (!exact && !wish.understood) continue;
    std::string fname = reinterpret_cast<const char*>(f);
    // Equal scores go to the lower file name, then the lower face index, so the choice does not
    // depend on fontconfig's listing order.
    if (best < 0 || score < best || (score == best && (fname < file || (fname == file && face < index)))) {
      best = score;
      file = fname;
      index = face;
      best_style = style_names.empty() ? "" : style_names.back();
    }
  }
  // The pointers read in the loop die with the set; file and best_style are copies and remain
  // valid.
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  if (best >= 0) {
    // Only a slant mismatch brings a score this high, as weight and width differences add up to
    // far less. The face is still accepted, with a notice.
    if (best >= 100000)
      std::fprintf(stderr, "mkrylgly: the family \"%s\" has no %s face; \"%s\" stands in for it\n",
                   family.c_str(), wish.slanted ? "slanted" : "upright", best_style.c_str());
    return true;
  }
  // Reached with styles filled when the family is installed but the style is neither one of its
  // names nor made of known words.
  if (!styles.empty()) {
    why = "the family \"" + family + "\" has no style \"" + style + "\" (it has " +
          joined(std::vector<std::string>(styles.begin(), styles.end())) + ")";
    return false;
  }
  std::vector<std::string> near =
      nearest_names(family, std::vector<std::string>(families.begin(), families.end()), 3);
  why = "no installed font family is called \"" + family + "\"";
  why += near.empty() ? "; fc-list : family lists the installed families"
                      : "; did you mean " + joined(near) + "?";
  return false;
}

}  // namespace mkrylgly
