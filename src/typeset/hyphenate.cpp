// Hyphenation: the word finder, the pattern and exception lookups, the rebuilding of
// ligatures and kerns around breaks, and the exception dictionary.
// Relies on the packed trie, the nodes, the fonts and the character loop's ligature state.
#include "typeset/hyphenate.h"
#include "files/companions.h"
#include "mkrylgly/layouts.h"

#include <cstring>
#include "control/maincontrol.h"
#include "files/fonts.h"
#include "files/ligkern.h"
#include "frame/sizes.h"
#include "input/expand.h"
#include "input/scanning.h"
#include "input/tokenizer.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "typeset/linebreak.h"
#include "typeset/trie.h"

namespace xryl {

uint16_t hc[max_hyph_letters + 3];
int hn = 0;
uint16_t hu[max_hyph_letters + 1];
uint8_t hyf[max_hyph_letters + 2];
pointer ha = null, hb = null;
int hf = 0;
int hyfchar = 0;
int hyfbchar = 0;
int curlang = 0;
int lhyf = 0, rhyf = 0;
pointer initlist = null;
bool initlig = false;
bool initlft = false;
int hyphenpassed = 0;

str_number* hyphword = nullptr;
pointer* hyphlist = nullptr;
uint16_t* hyphlink = nullptr;
int hyphcount = 0;
int hyphnext = 0;

void allochyphexceptions() {
  hyphword = new str_number[hyphsize + 1]();
  hyphlist = new pointer[hyphsize + 1]();
  hyphlink = new uint16_t[hyphsize + 1]();
}

void inithyphexceptions() {
  for (int z = 0; z <= hyphsize; ++z) {
    hyphword[z] = 0;
    hyphlist[z] = null;
    hyphlink[z] = 0;
  }
  hyphcount = 0;
  hyphnext = hyphsize > hyph_prime ? hyph_prime + 1 : hyph_prime;
}

// ---- Finding a word ----

// The layout of the word's font hf: a letter of another layout (code 128 and above) has
// that layout's own lower-case code; the shared ASCII half, the document's.
static int hflayout = 0;

// The code of c for the current language, 0 when c is not a letter.
static inline int code(int c) {
  return hflayout != 0 && c >= 128 ? mkrylgly::lower_in(hflayout, c) : hyphcode(c);
}

void hyphenatefollowingword() {
  // Look for the first letter after the glue: skip non-letters, font kerns and extension
  // nodes (a language node switches the language).
  pointer prevs = curp;
  pointer s = link(prevs);
  for (;; prevs = s, s = link(prevs)) {
    if (s == null) return;
    int c = 0;
    if (is_char_node(s)) {
      c = character(s);
      hf = font(s);
      hflayout = fontlayout(hf);
    } else if (type(s) == ligature_node) {
      if (lig_ptr(s) == null) continue;
      c = character(lig_ptr(s));
      hf = font(lig_ptr(s));
      hflayout = fontlayout(hf);
    } else if (type(s) == kern_node && subtype(s) == normal) {
      continue;
    } else if (type(s) == whatsit_node) {
      if (subtype(s) == language_node) {
        curlang = what_lang(s);
        lhyf = what_lhm(s);
        rhyf = what_rhm(s);
        sethyphindex();
      }
      continue;
    } else {
      return;
    }
    const int k = code(c);
    if (k == 0) continue;
    if (k == c || int_par(hyphenate_capitalised) > 0) break;
    return;
  }
  hyfchar = hyphenchar[hf];
  if (hyfchar < 0 || hyfchar > 255) return;
  ha = prevs;
  if (lhyf + rhyf > max_hyph_letters) return;

  // Collect the letters of font hf, through ligatures and font kerns.
  hn = 0;
  for (; s != null; s = link(s)) {
    if (is_char_node(s)) {
      if (font(s) != hf) break;
      hyfbchar = character(s);
      const int c = hyfbchar;
      if (code(c) == 0 || hn == max_hyph_letters) break;
      hb = s;
      ++hn;
      hu[hn] = static_cast<uint16_t>(c);
      hc[hn] = static_cast<uint16_t>(code(c));
      hyfbchar = non_char;
    } else if (type(s) == ligature_node) {
      if (font(lig_char(s)) != hf) break;
      int j = hn;
      pointer q = lig_ptr(s);
      if (q != null) hyfbchar = character(q);
      for (; q != null; q = link(q)) {
        const int c = character(q);
        if (code(c) == 0 || j == max_hyph_letters) break;
        ++j;
        hu[j] = static_cast<uint16_t>(c);
        hc[j] = static_cast<uint16_t>(code(c));
      }
      if (q != null) break;  // none of this ligature's letters count
      hb = s;
      hn = j;
      hyfbchar = subtype(s) % 2 == 1 ? fontbchar[hf] : non_char;
    } else if (type(s) == kern_node && subtype(s) == normal) {
      hb = s;
      hyfbchar = fontbchar[hf];
    } else {
      break;
    }
  }
  if (hn < lhyf + rhyf) return;

  // Look past the word: it is hyphenated only when what follows can end a word.
  for (; s != null; s = link(s)) {
    if (is_char_node(s)) continue;
    switch (type(s)) {
      case ligature_node: continue;
      case kern_node:
        if (subtype(s) != normal) break;
        continue;
      case whatsit_node:
      case glue_node:
      case penalty_node:
      case ins_node:
      case adjust_node:
      case mark_node: break;
      default: return;
    }
    hyphenate();
    return;
  }
}

// ---- Looking up the hyphen positions ----

// Sets hyf from the exception dictionary; false when the word is not in it.
static bool lookupexception() {
  if (hyphword == nullptr) return false;
  hc[hn + 1] = static_cast<uint16_t>(curlang);
  int h = hc[1];
  for (int j = 2; j <= hn + 1; ++j) h = (h + h + hc[j]) % hyph_prime;
  for (;;) {
    const str_number k = hyphword[h];
    if (k == 0) return false;
    if (length(k) == hn + 1) {
      const unsigned char* w = strpool + strstart[k];
      int j = 1;
      while (j <= hn + 1 && w[j - 1] == (hc[j] & 0xff)) ++j;
      if (j > hn + 1) {
        for (pointer s = hyphlist[h]; s != null; s = link(s))
          if (info(s) >= 0 && info(s) <= max_hyph_letters) hyf[info(s)] = 1;
        return true;
      }
    }
    h = hyphlink[h];
    if (h == 0) return false;
    --h;
  }
}

// Raises val[0 .. m + 1] (val[i]: the value after letter i) from the patterns of language
// lang, which has some, over the letters w[1 .. m]: w[0] and w[m + 1] are the word's edges
// (0) and w[m + 2] is 256, never a trie character, so every walk ends there at the latest.
// Only starts up to last are tried (later ones set values in the right margin only).
// Prepared patterns count only the longest pattern ending at each place: the first start
// whose walk reaches a place, since the walks begin in order.
static void patternvalues(int lang, const uint16_t* w, int last, uint8_t* val, bool prepared) {
  const uint32_t base = trietrl[lang + 1];
  int covered = 0;  // prepared: the last place some earlier walk reached
  for (int j = 0; j <= last; ++j) {
    uint32_t z = base + w[j];
    int l = j;
    while (w[l] == trietrc[z]) {
      if (!prepared || l > covered) {
        for (uint32_t v = trietro[z]; v != 0; v = hyfnext[v]) {
          v += static_cast<uint32_t>(opstart[lang]);
          // Defensive: operations from a format file are trusted only within their arrays.
          if (v > static_cast<uint32_t>(trieopsize)) break;
          const int i = l - hyfdistance[v];
          if (i >= 0 && hyfnum[v] > val[i]) val[i] = hyfnum[v];
        }
      }
      ++l;
      z = trietrl[z] + w[l];
    }
    if (l - 1 > covered) covered = l - 1;
  }
}

// Marks in hyf the hyphens of the letters hc[a + 1 .. e] taken as a word of their own,
// which keeps left letters before its first hyphen and right after its last: the word is
// split where the compound level's patterns allow a hyphen (each split is a hyphen), and
// each part is taken the same way, with the level's minima at the splits; a part the level
// does not split gets the hyphens of curlang's patterns. The parts shrink at each step, so
// the recursion is at most a word's length deep.
static void compoundhyphens(int a, int e, int left, int right, int level, uint32_t how) {
  const int m = e - a;
  uint16_t w[max_hyph_letters + 3];
  uint8_t val[max_hyph_letters + 2] = {};
  w[0] = 0;
  for (int i = 1; i <= m; ++i) w[i] = hc[a + i];
  w[m + 1] = 0;
  w[m + 2] = 256;
  patternvalues(level, w, m + 1, val, (trietro[level + 1] & trie_how_prepared) != 0);
  int start = 0;
  for (int p = 1; p < m; ++p) {
    if (val[p] % 2 == 0) continue;
    compoundhyphens(a + start, a + p, start == 0 ? left : trie_how_left(how),
                    trie_how_right(how), level, how);
    hyf[a + p] = 1;
    start = p;
  }
  if (start > 0) {
    compoundhyphens(a + start, e, trie_how_left(how), right, level, how);
    return;
  }
  std::memset(val, 0, sizeof val);
  patternvalues(curlang, w, m + 1, val, (how & trie_how_prepared) != 0);
  for (int p = left; p <= m - right; ++p)
    if (val[p] % 2 == 1) hyf[a + p] = 1;
}

// Sets hyf from the patterns of curlang (nothing when it has none), read the way its
// language entry says.
static void lookuppatterns() {
  if (trietrc[curlang + 1] != curlang) return;
  hc[0] = 0;
  hc[hn + 1] = 0;
  hc[hn + 2] = 256;
  const uint32_t how = trietro[curlang + 1];
  const int level = static_cast<int>(trie_how_compound(how)) - 1;
  if (level >= 0 && level <= 255 && trietrc[level + 1] == level)
    compoundhyphens(0, hn, lhyf, rhyf, level, how);
  else
    patternvalues(curlang, hc, hn - rhyf + 1, hyf, (how & trie_how_prepared) != 0);
}

// ---- Rebuilding the word ----

static inline void setcurr(int& curr, int j, int n, int b, int h, int& testhyphen) {
  curr = j < n ? hu[j + 1] : b;
  testhyphen = hyf[j] % 2 == 1 ? h : non_char;
}

static inline pointer appendchar(pointer t, int c) {
  const pointer p = getavail();
  link(t) = p;
  font(p) = static_cast<quarterword>(hf);
  character(p) = static_cast<quarterword>(c);
  return p;
}

int reconstitute(int j, int n, int b, int h) {
  hyphenpassed = 0;
  pointer t = hold_list_head();
  scaled w = 0;
  link(hold_list_head()) = null;
  // The cursor follows position j; the pair and the pending items are the rebuild's own,
  // the ligature flags the character loop's (false here, unless a run was cut short).
  bool& ligaturepresent = ligflags.present;
  bool& lfthit = ligflags.lefthit;
  bool& rthit = ligflags.righthit;
  int curl = hu[j], curr = 0;
  pointer curq = t;
  pointer ligstack = null;
  if (j == 0) {
    ligaturepresent = initlig;
    if (ligaturepresent) lfthit = initlft;
    for (pointer p = initlist; p != null; p = link(p)) t = appendchar(t, character(p));
  } else if (curl < non_char) {
    t = appendchar(t, curl);
  }
  int testhyphen = non_char;
  setcurr(curr, j, n, b, h, testhyphen);

  auto poplig = [&]() {
    if (lig_ptr(ligstack) != null) {
      link(t) = lig_ptr(ligstack);
      t = link(t);
      ++j;
    }
    const pointer p = ligstack;
    ligstack = link(p);
    freenode(p, small_node_size);
    if (ligstack == null) setcurr(curr, j, n, b, h, testhyphen);
    else curr = character(ligstack);
  };
  auto wraplig = [&](bool rt) {
    if (!ligaturepresent) return;
    const pointer p = newligature(static_cast<quarterword>(hf), static_cast<quarterword>(curl),
                                  link(curq));
    if (lfthit) {
      subtype(p) = 2;
      lfthit = false;
    }
    if (rt && ligstack == null) {
      ++subtype(p);
      rthit = false;
    }
    link(curq) = p;
    t = p;
    ligaturepresent = false;
  };

  for (;;) {
    // Find the program for curl and carry out the instruction for the pair, if any.
    bool haveprogram = false;
    int at = -1;  // the instruction for the pair
    const int testchar = testhyphen < non_char ? testhyphen : curr;
    if (curl == non_char) {
      haveprogram = bcharlabel[hf] != non_address;
      if (haveprogram) at = ligkernfind(hf, bcharlabel[hf], testchar);
    } else {
      const font_word ci = glyph_info(hf, curl);
      haveprogram = char_tag(ci) == lig_tag;
      if (haveprogram) at = ligkernofchar(hf, rem_byte(ci), testchar);
    }
    bool again = false;  // the cursor stays: look up the program again
    if (at < 0) {
      if (haveprogram && testhyphen != non_char) {
        testhyphen = non_char;
        again = true;
      }
    } else if (testhyphen < non_char) {
      // A ligature or kern with the hyphen: the hyphen falls inside this stretch.
      hyphenpassed = j;
      h = non_char;
      testhyphen = non_char;
      again = true;
    } else {
      const font_word q = fontinfo[at];
      if (h < non_char && hyf[j] % 2 == 1) {
        hyphenpassed = j;
        h = non_char;
      }
      if (metricfile::lk_is_kern(lkword_of(q))) {
        w = charkern(hf, q);
      } else {
        // A ligature.
        if (curl == non_char) lfthit = true;
        if (j == n && ligstack == null) rthit = true;
        if (interrupt != 0) pauseforinstructions();  // a way out of a looping program
        const int op = op_byte(q);
        switch (op) {
          case metricfile::lig_keep_right:
          case metricfile::lig_keep_right_pass:
            curl = rem_byte(q);
            ligaturepresent = true;
            break;
          case metricfile::lig_keep_left:
          case metricfile::lig_keep_left_pass:
            curr = rem_byte(q);
            if (ligstack != null) {
              character(ligstack) = static_cast<quarterword>(curr);
            } else {
              ligstack = newligitem(static_cast<quarterword>(curr));
              if (j == n) {
                b = non_char;
              } else {
                const pointer p = getavail();
                lig_ptr(ligstack) = p;
                character(p) = hu[j + 1];
                font(p) = static_cast<quarterword>(hf);
              }
            }
            break;
          case metricfile::lig_keep_both: {
            curr = rem_byte(q);
            const pointer p = ligstack;
            ligstack = newligitem(static_cast<quarterword>(curr));
            link(ligstack) = p;
            break;
          }
          case metricfile::lig_keep_both_pass:
          case metricfile::lig_keep_both_pass_two:
            wraplig(false);
            curq = t;
            curl = rem_byte(q);
            ligaturepresent = true;
            break;
          default:  // both replaced (and a byte outside the kinds)
            curl = rem_byte(q);
            ligaturepresent = true;
            if (ligstack != null) {
              poplig();
            } else if (j == n) {
              goto wrapup;
            } else {
              t = appendchar(t, curr);
              ++j;
              setcurr(curr, j, n, b, h, testhyphen);
            }
            break;
        }
        again = !metricfile::lig_moves_on(op);
      }
    }
    if (again) continue;
  wrapup:
    wraplig(rthit);
    if (w != 0) {
      link(t) = newkern(w);
      t = link(t);
      w = 0;
    }
    if (ligstack == null) return j;
    curq = t;
    curl = character(ligstack);
    ligaturepresent = true;
    poplig();
  }
}

// ---- Hyphenating a word ----

void hyphenate() {
  for (int j = 0; j <= hn; ++j) hyf[j] = 0;
  if (!lookupexception()) lookuppatterns();
  for (int j = 0; j < lhyf; ++j) hyf[j] = 0;
  for (int j = 0; j < rhyf; ++j) hyf[hn - j] = 0;
  int j = lhyf;
  while (j <= hn - rhyf && hyf[j] % 2 == 0) ++j;
  if (j > hn - rhyf) return;

  // Detach the word and choose the left context the rebuilt word starts from.
  const pointer q = link(hb);
  link(hb) = null;
  pointer r = link(ha);
  link(ha) = null;
  const int b = hyfbchar;
  pointer s = null;
  bool otherfont = false;
  if (is_char_node(ha)) {
    if (font(ha) != hf) {
      otherfont = true;
    } else {
      initlist = ha;
      initlig = false;
      hu[0] = character(ha);
    }
  } else if (type(ha) == ligature_node) {
    if (font(lig_char(ha)) != hf) {
      otherfont = true;
    } else {
      initlist = lig_ptr(ha);
      initlig = true;
      initlft = subtype(ha) > 1;
      hu[0] = character(lig_char(ha));
      if (initlist == null && initlft) {
        hu[0] = non_char;
        initlig = false;
      }
      freenode(ha, small_node_size);
    }
  } else if (!is_char_node(r) && type(r) == ligature_node && subtype(r) > 1) {
    otherfont = true;  // the first ligature took the left boundary: start from one
  } else {
    j = 1;
    s = ha;
    initlist = null;
    initlig = false;
  }
  if (otherfont) {
    s = ha;
    j = 0;
    hu[0] = non_char;
    initlig = false;
    initlist = null;
  } else if (s == null) {
    s = curp;  // curp is the glue, never ha
    while (link(s) != ha) s = link(s);
    j = 0;
  }
  flushnodelist(r);

  // Rebuild the word, making a discretionary at each odd position.
  do {
    int l = j;
    j = reconstitute(j, hn, b, hyfchar) + 1;
    if (hyphenpassed == 0) {
      link(s) = link(hold_list_head());
      while (link(s) != null) s = link(s);
      if (hyf[j - 1] % 2 == 1) {
        l = j;
        hyphenpassed = j - 1;
        link(hold_list_head()) = null;
      }
    }
    while (hyphenpassed > 0) {
      // The unbroken form beyond the hyphen becomes the replaced text.
      r = getnode(small_node_size);
      link(r) = link(hold_list_head());
      type(r) = disc_node;
      pointer majortail = r;
      int rcount = 0;
      while (link(majortail) != null) {
        majortail = link(majortail);
        ++rcount;
      }
      int i = hyphenpassed;
      hyf[i] = 0;
      // The pre-break text: the letters up to the hyphen, then the hyphen character.
      pointer minortail = null;
      pre_break(r) = null;
      const pointer hyfnode = newcharacter(hf, hyfchar);
      int saved = 0;
      if (hyfnode != null) {
        ++i;
        saved = hu[i];
        hu[i] = static_cast<uint16_t>(hyfchar);
        freeavail(hyfnode);
      }
      while (l <= i) {
        l = reconstitute(l, i, fontbchar[hf], non_char) + 1;
        if (link(hold_list_head()) != null) {
          if (minortail == null) pre_break(r) = link(hold_list_head());
          else link(minortail) = link(hold_list_head());
          minortail = link(hold_list_head());
          while (link(minortail) != null) minortail = link(minortail);
        }
      }
      if (hyfnode != null) {
        hu[i] = static_cast<uint16_t>(saved);
        l = i;
      }
      // The post-break text, until both sides end at the same letter.
      minortail = null;
      post_break(r) = null;
      int cloc = 0;
      if (bcharlabel[hf] != non_address) {
        --l;
        saved = hu[l];
        cloc = l;
        hu[l] = non_char;
      }
      while (l < j) {
        do {
          l = reconstitute(l, hn, b, non_char) + 1;
          if (cloc > 0) {
            hu[cloc] = static_cast<uint16_t>(saved);
            cloc = 0;
          }
          if (link(hold_list_head()) != null) {
            if (minortail == null) post_break(r) = link(hold_list_head());
            else link(minortail) = link(hold_list_head());
            minortail = link(hold_list_head());
            while (link(minortail) != null) minortail = link(minortail);
          }
        } while (l < j);
        while (l > j) {
          j = reconstitute(j, hn, b, non_char) + 1;
          link(majortail) = link(hold_list_head());
          while (link(majortail) != null) {
            majortail = link(majortail);
            ++rcount;
          }
        }
      }
      // Put the discretionary in, unless its replaced text is too long to count.
      if (rcount > 127) {
        link(s) = link(r);
        link(r) = null;
        flushnodelist(r);
      } else {
        link(s) = r;
        replace_count(r) = static_cast<quarterword>(rcount);
      }
      s = majortail;
      hyphenpassed = j - 1;
      link(hold_list_head()) = null;
      if (hyf[j - 1] % 2 == 0) break;
    }
  } while (j <= hn);
  link(s) = q;
  flushlist(initlist);
}

// ---- The exception command ----

// Enters the word hc[1 .. n] (n letters, then curlang) with the hyphen positions p.
static void enterexception(int n, pointer p) {
  ++n;
  hc[n] = static_cast<uint16_t>(curlang);
  str_room(n);
  int h = 0;
  for (int j = 1; j <= n; ++j) {
    h = (h + h + hc[j]) % hyph_prime;
    append_char(hc[j] & 0xff);
  }
  str_number s = makestring();
  if (hyphnext <= hyph_prime)
    while (hyphnext > 0 && hyphword[hyphnext - 1] != 0) --hyphnext;
  if (hyphcount == hyphsize || hyphnext == 0) overflow(s_overflow_exceptions, hyphsize);
  ++hyphcount;
  while (hyphword[h] != 0) {
    const str_number k = hyphword[h];
    if (length(k) == length(s) &&
        std::memcmp(strpool + strstart[k], strpool + strstart[s], length(s)) == 0) {
      flush_string();
      s = k;
      --hyphcount;
      flushlist(hyphlist[h]);  // the new positions replace the old
      break;
    }
    if (hyphlink[h] == 0) {
      hyphlink[h] = static_cast<uint16_t>(hyphnext);
      if (hyphnext >= hyphsize) hyphnext = hyph_prime;
      if (hyphnext > hyph_prime) ++hyphnext;
    }
    h = hyphlink[h] - 1;
  }
  hyphword[h] = s;
  hyphlist[h] = p;
}

void newhyphexceptions() {
  scanleftbrace();
  curlang = normlanguage(int_par(current_language));
  if (trienotready) hyphindex = 0;
  else sethyphindex();
  int n = 0;
  pointer p = null;
  for (;;) {
    getxtoken();
    // A letter of another layout has its layout's lower-case code.
    hflayout = 0;
    if (curcmd == cmd_char_num && curchr != 0) {
      hflayout = curchr;
      curchr = scanlayoutchar();
      curcmd = cmd_char_given;
    } else if (curcmd == cmd_char_num) {
      scancharnum();
      curchr = curval;
      curcmd = cmd_char_given;
    }
    switch (curcmd) {
      case cmd_letter:
      case cmd_other_char:
      case cmd_char_given:
        if (curchr == '-') {
          if (n < max_hyph_letters) {
            const pointer q = getavail();
            link(q) = p;
            info(q) = n;
            p = q;
          }
        } else {
          const int c = code(curchr);
          if (c == 0) {
            printerr(s_hy_exc_nonletter);
            help(s_hy_exc_nonletter_help1, s_hy_exc_nonletter_help2);
            error();
          } else if (n < max_hyph_letters) {
            ++n;
            hc[n] = static_cast<uint16_t>(c);
          }
        }
        break;
      case cmd_spacer:
      case cmd_right_brace:
        if (n > 1) enterexception(n, p);
        else flushlist(p);  // too short to be a word: its positions go
        if (curcmd == cmd_right_brace) return;
        n = 0;
        p = null;
        break;
      default:
        printerr(s_hy_exc_improper);
        printesc(s_prim_hyphenation);
        print(s_hy_exc_improper_tail);
        help(s_hy_exc_improper_help1, s_hy_exc_improper_help2);
        error();
        break;
    }
  }
}

}  // namespace xryl
