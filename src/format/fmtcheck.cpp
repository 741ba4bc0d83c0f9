// The whole-state checks of a loaded format (format/fmtcheck.h). Memory is walked from
// every root a format can hold: each word is claimed by one owner at most, so lists cannot
// join, loop or overlap the free blocks; glue specifications and token lists, which are
// shared, are claimed once and their holders counted.
#include "format/fmtcheck.h"
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>
#include "control/extensions.h"
#include "files/fonts.h"
#include "frame/sizes.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/hash.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/primitives.h"
#include "memory/sparse.h"
#include "strings/pool.h"
#include "typeset/bidi.h"
#include "typeset/hyphenate.h"

namespace xryl {

namespace {

enum owner : uint8_t { unclaimed, free_word, node_word, glue_word, token_word, fixed_word };

// What a list may hold: any node of a box, the few kinds of a discretionary's parts, the
// characters of a ligature, or the one box or rule of leaders.
enum class listkind : uint8_t { box, disc, chars, leader };

constexpr int max_math_subtype = 11;  // the end of a right-to-left run
constexpr int max_mark_class = 32767;

// The tables below have one entry per word of the two used areas of memory, 0 .. lomemmax
// and himemmin .. memtop, and none for the unused words between them: a format fills only
// a small part of memory, and these tables are made at every start.
struct walker {
  std::vector<uint8_t> owners;   // one per used word
  std::vector<int64_t> holders;  // glue specifications and token lists: holders found
  std::vector<uint8_t> sparse;   // sparse register elements met in the trees
  std::vector<int64_t> sparseholders;
  struct pending {
    pointer list;
    listkind kind;
  };
  std::vector<pending> lists;  // node lists still to walk

  static std::size_t usedwords() {
    return static_cast<std::size_t>(lomemmax) + 1 + static_cast<std::size_t>(memtop - himemmin) + 1;
  }
  walker()
      : owners(usedwords()), holders(usedwords()), sparse(usedwords()), sparseholders(usedwords()) {}

  // The entry of word p, which lies in one of the used areas.
  static std::size_t at(pointer p) {
    return p <= lomemmax ? static_cast<std::size_t>(p)
                         : static_cast<std::size_t>(p - himemmin) + static_cast<std::size_t>(lomemmax) + 1;
  }

  // Claims words p .. p+n-1 of the lower area for a node; false when any is out of the
  // used part of the area or already owned.
  bool claimlower(pointer p, int n, owner o) {
    if (p <= lo_mem_stat_max && o != glue_word) return false;
    if (p < 0 || int64_t{p} + n > lomemmax) return false;
    for (pointer k = p; k < p + n; ++k) {
      if (owners[at(k)] != unclaimed) return false;
      owners[at(k)] = o;
    }
    return true;
  }
  bool claimupper(pointer p, owner o) {
    if (p < himemmin || p > memtop || owners[at(p)] != unclaimed) return false;
    owners[at(p)] = o;
    return true;
  }

  // A glue specification: never null; claimed the first time, counted every time.
  bool glue(pointer p) {
    // Only the fixed specifications and the lower area can hold one.
    if (p < 0 || int64_t{p} + glue_spec_size > lomemmax) return false;
    if (holders[at(p)]++ > 0)
      return owners[at(p)] == glue_word;
    if (p > lo_mem_stat_max && !claimlower(p, glue_spec_size, glue_word)) return false;
    if (p <= lo_mem_stat_max && p % glue_spec_size != 0) return false;
    owners[at(p)] = glue_word;
    if (stretch_order(p) > filll || shrink_order(p) > filll) return false;
    for (scaled d : {width(p), stretch(p), shrink(p)})
      if (d < -max_dimen || d > max_dimen) return false;
    return true;
  }

  // A token list headed by its reference count; a macro's has its parameter text, ended by
  // the end-match token, before the body, whose parameter tokens name parameters it has.
  bool tokens(pointer p, bool macro) {
    if (p == null) return !macro;
    if (p < himemmin || p > memtop) return false;
    if (holders[at(p)]++ > 0)
      return owners[at(p)] == token_word;
    if (!claimupper(p, token_word)) return false;
    bool parameters = macro;  // still in the parameter text
    int count = 0;            // parameters of the macro
    for (pointer q = link(p); q != null; q = link(q)) {
      if (!claimupper(q, token_word)) return false;
      const halfword t = info(q);
      if (t >= cs_token_flag) {
        if (t - cs_token_flag > eqtbtop) return false;
        continue;
      }
      if (t < 0) return false;
      const int cmd = t / 256, chr = t % 256;
      if (macro && q == link(p) && t == protected_token) continue;
      if (parameters && t == end_match_token) {
        parameters = false;
        continue;
      }
      switch (cmd) {
        case cmd_left_brace: case cmd_right_brace: case cmd_math_shift: case cmd_tab_mark:
        case cmd_mac_param: case cmd_sup_mark: case cmd_sub_mark: case cmd_spacer:
        case cmd_letter: case cmd_other_char:
          break;
        case cmd_match:
          if (!parameters || ++count > 9) return false;
          break;
        case cmd_out_param:
          if (!macro || parameters || chr < 1 || chr > count) return false;
          break;
        default:
          return false;
      }
    }
    return !parameters;
  }

  // A character of font f that the font has, as character nodes and ligatures hold.
  static bool fontchar(int f, int c) {
    if (f > fontptr || c < fontbc[f] || c > fontec[f]) return false;
    return char_exists(fontinfo[charbase[f] + c]);
  }

  // Walks the node lists queued so far, and every list they hold.
  bool walklists() {
    while (!lists.empty()) {
      const pending l = lists.back();
      lists.pop_back();
      int replaced = 0;  // nodes after a discretionary that its replacement stands for
      for (pointer p = l.list; p != null; p = link(p)) {
        if (replaced > 0) --replaced;
        if (l.kind == listkind::leader && p != l.list) return false;
        if (p >= himemmin) {
          if (l.kind == listkind::leader || !claimupper(p, node_word)) return false;
          if (!fontchar(font(p), character(p))) return false;
          continue;
        }
        if (l.kind == listkind::chars || p <= lo_mem_stat_max || p >= lomemmax) return false;
        const int t = type(p);
        if (l.kind == listkind::leader && t != hlist_node && t != vlist_node && t != rule_node)
          return false;
        if (l.kind == listkind::disc && t != ligature_node && t != kern_node && t != hlist_node &&
            t != vlist_node && t != rule_node)
          return false;
        if (!node(p, replaced)) return false;
      }
      if (replaced > 0) return false;
    }
    return true;
  }

  // Whether the dimensions at words p + k of the offsets are ones a run could have set
  // (or, for a rule, running).
  static bool dims(pointer p, std::initializer_list<int> offsets, bool running = false) {
    for (int k : offsets) {
      const scaled d = intval(p + k);
      if ((d < -max_dimen || d > max_dimen) && !(running && is_running(d))) return false;
    }
    return true;
  }

  // One node of the lower area: its words, its fields, and its sub-lists queued.
  bool node(pointer p, int& replaced) {
    switch (type(p)) {
      case hlist_node:
      case vlist_node:
        if (!claimlower(p, box_node_size, node_word) || !dims(p, {1, 2, 3, 4})) return false;
        if (glue_sign(p) > shrinking || glue_order(p) > filll || !std::isfinite(glue_set(p)))
          return false;
        lists.push_back({list_ptr(p), listkind::box});
        return true;
      case rule_node:
        return claimlower(p, rule_node_size, node_word) && dims(p, {1, 2, 3}, true);
      case ins_node:
        if (!claimlower(p, ins_node_size, node_word) || subtype(p) > 254 || !dims(p, {2, 3}))
          return false;
        lists.push_back({ins_ptr(p), listkind::box});
        return glue(split_top_ptr(p));
      case mark_node:
        if (!claimlower(p, small_node_size, node_word)) return false;
        if (mark_class(p) < 0 || mark_class(p) > max_mark_class) return false;
        return mark_ptr(p) != null && tokens(mark_ptr(p), false);
      case adjust_node:
        if (!claimlower(p, small_node_size, node_word)) return false;
        lists.push_back({adjust_ptr(p), listkind::box});
        return true;
      case ligature_node:
        if (!claimlower(p, small_node_size, node_word)) return false;
        if (!fontchar(font(lig_char(p)), character(lig_char(p)))) return false;
        lists.push_back({lig_ptr(p), listkind::chars});
        return true;
      case disc_node:
        if (!claimlower(p, small_node_size, node_word)) return false;
        replaced = replace_count(p);
        lists.push_back({pre_break(p), listkind::disc});
        lists.push_back({post_break(p), listkind::disc});
        return true;
      case whatsit_node:
        switch (subtype(p)) {
          case open_node:
            if (!claimlower(p, open_node_size, node_word)) return false;
            if (write_stream(p) < 0 || write_stream(p) > 15) return false;
            for (halfword s : {open_name(p), open_area(p), open_ext(p)})
              if (s < 0 || s >= strptr) return false;
            return true;
          case write_node:
            if (!claimlower(p, write_node_size, node_word)) return false;
            if (write_stream(p) != null && (write_stream(p) < 0 || write_stream(p) > write_to_shell))
              return false;
            return write_tokens(p) != null && tokens(write_tokens(p), false);
          case special_node:
            // Its stream field holds the line it came from; its file is a name string
            // or one of the small codes for the terminal, a read stream or a pseudo-file.
            if (!claimlower(p, special_node_size, node_word) || write_stream(p) < 0) return false;
            if (special_file(p) < 0 || special_file(p) >= strptr) return false;
            return write_tokens(p) != null && tokens(write_tokens(p), false);
          case close_node:
            return claimlower(p, write_node_size, node_word) && write_stream(p) >= 0 &&
                   write_stream(p) <= write_to_shell;
          case language_node:
            return claimlower(p, write_node_size, node_word) && what_lang(p) >= 0 &&
                   what_lang(p) <= 255 && what_lhm(p) <= max_hyph_letters &&
                   what_rhm(p) <= max_hyph_letters;
          default:
            return false;
        }
      case math_node:
        return claimlower(p, small_node_size, node_word) && subtype(p) <= max_math_subtype &&
               dims(p, {1});
      case glue_node: {
        if (!claimlower(p, small_node_size, node_word)) return false;
        const int s = subtype(p);
        if (s > glue_pars + 1 && (s < a_leaders || s > x_leaders)) return false;
        if (s >= a_leaders ? leader_ptr(p) == null : leader_ptr(p) != null) return false;
        lists.push_back({leader_ptr(p), listkind::leader});
        return glue(glue_ptr(p));
      }
      case kern_node:
        return claimlower(p, small_node_size, node_word) && subtype(p) <= acc_kern && dims(p, {1});
      case penalty_node:
        return claimlower(p, small_node_size, node_word);
      default:  // unset nodes and the math kinds never outlive their alignment or formula
        return false;
    }
  }

  // A box register's value: null, or an hlist or vlist node.
  bool box(pointer p) {
    if (p == null) return true;
    if (p >= himemmin || p < 0 || p > lomemmax || (type(p) != hlist_node && type(p) != vlist_node))
      return false;
    lists.push_back({p, listkind::box});
    return true;
  }

  // The indentations and widths of a paragraph shape of n lines.
  static bool shapedims(pointer p, int64_t n) {
    for (int64_t k = 1; k <= 2 * n; ++k) {
      const scaled d = intval(static_cast<pointer>(p + k));
      if (d < -max_dimen || d > max_dimen) return false;
    }
    return true;
  }

  // A paragraph shape or a penalty array of the extended mode.
  bool shape(int loc, pointer p) {
    if (p == null) return true;
    if (p < 0 || p >= himemmin) return false;
    const int64_t n = info(p);
    if (n < 1 || n > lomemmax || !claimlower(p, static_cast<int>(2 * n + 1), node_word)) return false;
    if (loc == par_shape_loc) return shapedims(p, n);
    return intval(p + 1) >= 1 && intval(p + 1) <= 2 * n - 1;
  }

  // The tree of sparse registers of kind t: index nodes with the right keys, parents and
  // counts of slots in use, and at the fourth level the elements, each with its value.
  bool sparsetree(int t) {
    if (saroot[t] == null) return true;
    struct step {
      pointer node, parentnode;
      int level, key, number;
    };
    std::vector<step> todo = {{saroot[t], null, 0, t, 0}};
    while (!todo.empty()) {
      const step s = todo.back();
      todo.pop_back();
      const pointer q = s.node;
      if (q < 0 || q >= himemmin || q > lomemmax) return false;
      if (s.level == 4) {
        if (!element(t, q, s.key, s.number)) return false;
      } else {
        if (!claimlower(q, index_node_size, node_word)) return false;
        if (sparse_key(q) != s.key || parent(q) != s.parentnode) return false;
        int used = 0;
        for (int i = 0; i < 16; ++i) {
          const pointer r = sa_slot(q, i);
          if (r == null) continue;
          ++used;
          const int key = s.level == 3 ? 16 * t + i : i;
          todo.push_back({r, q, s.level + 1, key, 16 * s.number + i});
        }
        if (used == 0 || used != used_slots(q)) return false;
      }
      // The parent's link of an element is checked with its key below.
      if (s.level == 4 && parent(q) != s.parentnode) return false;
    }
    return true;
  }

  bool element(int t, pointer q, int key, int n) {
    if (sparse_key(q) != key) return false;
    if (n < 256) return false;  // registers 0 .. 255 live in the equivalents
    if (t <= kind_dimen) {
      if (!claimlower(q, word_node_size, node_word) || reg_number(q) != n) return false;
      if (t == kind_dimen && (int_value(q) < -max_dimen || int_value(q) > max_dimen)) return false;
    } else {
      if (!claimlower(q, pointer_node_size, node_word)) return false;
      if (t <= kind_mu_glue && !glue(value_ptr(q))) return false;
      if (t == kind_box && !box(value_ptr(q))) return false;
      if (t == kind_toks && !tokens(value_ptr(q), false)) return false;
    }
    if (ref_count(q) < null) return false;  // counted from null, none held
    sparse[at(q)] = 1;
    return true;
  }

  // The meaning at location k: a primitive's command and modifier, a copy of a character
  // token, or a definition's value of the kind its command expects.
  bool meaning(int k) {
    const int t = eq_type(k);
    const halfword e = equiv(k);
    switch (t) {
      case cmd_undefined_cs:
        return true;
      case cmd_left_brace: case cmd_right_brace: case cmd_math_shift: case cmd_tab_mark:
      case cmd_mac_param: case cmd_sup_mark: case cmd_sub_mark: case cmd_spacer:
      case cmd_letter: case cmd_other_char:
        if (e >= 0 && e <= 255) return true;  // a copy of a character token
        break;
      case cmd_call: case cmd_long_call: case cmd_outer_call: case cmd_long_outer_call:
        // The end-of-write marker is the one macro without a list: it is never expanded.
        if (k == end_write_cs && t == cmd_outer_call && e == null) return true;
        return e != null && tokens(e, true);
      case cmd_dont_expand:
        return k == frozen_dont_expand_cs;
      case cmd_end_template:
      case cmd_endv:
        return e == empty_token_list() || (t == cmd_end_template && e != null && tokens(e, false));
      case cmd_set_font:
        return e >= null_font && e <= fontptr;
      case cmd_char_given:
        return e >= 0 && e <= 255;
      case cmd_math_given:
        return e >= 0 && e <= 0x8000;
      case cmd_assign_int:
        return e >= int_base && e < dimen_base;
      case cmd_assign_dimen:
        return e >= dimen_base && e <= eqtb_size_fixed;
      case cmd_assign_glue:
      case cmd_assign_mu_glue:  // the math glue parameters lie among the others
        return e >= glue_base && e < local_base;
      case cmd_assign_toks:
        return e >= token_base && e < box_base;
      default:
        break;
    }
    if (t > max_command_code) return false;
    if (findprimitive(t, e) >= 0) return true;
    // A register defined above 255 holds its element of the sparse trees.
    if (t == cmd_register || t == cmd_toks_register) {
      if (e <= lo_mem_stat_max || e > lomemmax || !sparse[at(e)]) return false;
      if (t == cmd_toks_register && sparse_key(e) / 16 != kind_toks) return false;
      if (t == cmd_register && sparse_key(e) / 16 >= kind_toks) return false;
      ++sparseholders[at(e)];
      return true;
    }
    return false;
  }

  // The equivalents region by region, with what their values point to.
  bool equivalents() {
    for (int k = active_base; k < glue_base; ++k)
      if (!meaning(k)) return false;
    for (int k = eqtb_size_fixed + 1; k <= eqtb_size_fixed + hashhigh; ++k)
      if (!meaning(k)) return false;
    for (int k = glue_base; k < local_base; ++k)
      if (eq_type(k) != cmd_glue_ref || !glue(equiv(k))) return false;
    for (int k = par_shape_loc; k < token_base; ++k)
      if (eq_type(k) != cmd_shape_ref || !shape(k, equiv(k))) return false;
    for (int k = token_base; k < box_base; ++k) {
      if (eq_type(k) == cmd_undefined_cs && equiv(k) == null) continue;
      if (eq_type(k) != cmd_call || equiv(k) == null || !tokens(equiv(k), false)) return false;
    }
    for (int k = box_base; k < cur_font_loc; ++k)
      if (eq_type(k) != cmd_box_ref || !box(equiv(k))) return false;
    for (int k = cur_font_loc; k < cat_code_base; ++k)
      if (equiv(k) < null_font || equiv(k) > fontptr) return false;
    for (int c = 0; c <= 255; ++c) {
      if (cat_code(c) < 0 || cat_code(c) > 15) return false;
      if (lc_code(c) < 0 || lc_code(c) > 255 || uc_code(c) < 0 || uc_code(c) > 255) return false;
      if (sf_code(c) < 0 || sf_code(c) > 32767) return false;
      if (math_code(c) < 0 || math_code(c) > 0x8000) return false;
    }
    for (int k = dimen_base; k <= eqtb_size_fixed; ++k)
      if (eqtb[k].hh.rh < -max_dimen || eqtb[k].hh.rh > max_dimen) return false;
    return true;
  }

  // Every holder counted: a reference count one less than the holders (the convention of
  // glue and token lists) or, for a sparse element, no fewer than its holders.
  bool counts() const {
    for (pointer p = 0; p <= memtop; p = p == lomemmax ? himemmin : p + 1) {
      const int64_t h = holders[at(p)];
      if (h > 0) {
        // Counts start from null, which stands for one holder.
        const int64_t stored = int64_t{owners[at(p)] == glue_word
                                           ? glue_ref_count(p)
                                           : token_ref_count(p)} - null;
        if (stored < 0 || stored + 1 < h) return false;
      }
      if (sparse[at(p)] &&
          int64_t{ref_count(p)} - null < sparseholders[at(p)])
        return false;
    }
    return true;
  }
};

// The fixed words at the top of memory: the page, the contributions and the insertion
// ring are empty at every dump; the rest are scratch and get their starting values.
bool fixedwordsfit() {
  if (link(page_list_head()) != null || link(contribution_head()) != null) return false;
  if (link(page_insert_head()) != page_insert_head()) return false;
  init_fixed_high_words();
  return true;
}

}  // namespace

bool loadedstateissound() {
  if (!fixedwordsfit()) return false;
  walker w;
  // The free blocks and the free one-word nodes, whose words nothing else may own.
  pointer q = rover;
  do {
    for (pointer k = q; k < q + node_size(q); ++k) w.owners[w.at(k)] = free_word;
    q = rlink(q);
  } while (q != rover);
  for (pointer a = avail; a != null; a = link(a)) w.owners[w.at(a)] = free_word;
  w.owners[w.at(lomemmax)] = fixed_word;
  if (link(lomemmax) != null || info(lomemmax) != null) return false;
  for (pointer k = hi_mem_stat_min(); k <= memtop; ++k)
    w.owners[w.at(k)] = fixed_word;
  for (pointer k = zero_glue_spec; k <= lo_mem_stat_max; k += glue_spec_size)
    if (!w.glue(k)) return false;
  // The empty token list is the fixed words' own; the end-template meanings hold it.
  w.owners[w.at(empty_token_list())] = token_word;

  for (int t = kind_int; t <= kind_toks; ++t)
    if (!w.sparsetree(t)) return false;
  if (!w.equivalents()) return false;
  for (int f = null_font; f <= fontptr; ++f)
    if (fontglue[f] != null && !w.glue(fontglue[f])) return false;
  for (int k = 0; k < hyphsize; ++k) {
    if (hyphword[k] == 0) continue;
    for (pointer p = hyphlist[k]; p != null; p = link(p))
      if (!w.claimupper(p, node_word) || info(p) < 0 || info(p) > max_hyph_letters) return false;
  }
  return w.walklists() && w.counts();
}

}  // namespace xryl
