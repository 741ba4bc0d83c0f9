// The diagnostic displays: token lists with their limits, node lists of every kind under
// the breadth and depth limits, math lists, the nest with the page status, and one
// equivalent of each region. Lists are built by hand with the real constructors and the
// whole display is compared, captured from the terminal.
#include "fresh_state.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "control/showcmds.h"
#include "frame/lineinput.h"
#include "frame/run.h"
#include "frame/sizes.h"
#include "input/tokenizer.h"
#include "input/conditional.h"
#include "input/expand.h"
#include "memory/arith.h"
#include "memory/commands.h"
#include "memory/eqtb.h"
#include "memory/hash.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/display.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"
#include "control/nest.h"
#include "input/inputstack.h"
#include "typeset/pagebuilder.h"

using namespace std::string_literals;

using namespace xryl;

namespace {

// Gives each test a small engine of its own. The vectors own the storage, and the engine's global
// pointers are aimed into them, so the vectors must not grow once SetUp has taken their addresses.
// A test builds a list with the static helpers, calls a display routine and compares what out()
// returns with the whole expected text.
struct DisplayFixture : ::testing::Test {
  std::vector<unsigned char> pool, levels;
  std::vector<pool_pointer> starts;
  std::vector<memory_word> words, table;
  std::vector<two_halves> slots;
  std::FILE* capture = nullptr;

  // The order matters. Run state is reset first, the string pool is filled before any table needs
  // a name, and memory exists before init_eqtb_ini runs. Each vector is assigned before data() is
  // taken, because assign may move the storage.
  void SetUp() override {
    freshstate::fresh_run_state();
    pool.assign(100000, 0);
    starts.assign(20000, 0);
    strpool = pool.data();
    strstart = starts.data();
    // Both limits stay below the real sizes, 99999 for 100000 bytes and 19998 for 20000 starts, so
    // an index equal to the limit still falls inside its vector.
    poolsize = static_cast<int>(pool.size()) - 1;
    maxstrings = static_cast<int>(starts.size()) - 2;
    loadpooltable();
    // The character mapping is the identity, so captured bytes can be compared directly with
    // literals. Codes 32 to 126 count as printable.
    for (int k = 0; k < 256; ++k) {
      xchr[k] = static_cast<unsigned char>(k);
      isprintable[k] = k >= 32 && k < 127;
    }
    memtop = 5000;
    memmin = 0;
    memmax = memtop;
    // One word more than memtop, since address 5000 itself is valid. Every word starts as zero.
    words.assign(memtop + 1, memory_word{});
    mem = words.data();
    init_memory_ini();
    // With no extra hash space the equivalents table ends at its fixed top. That makes eqtbtop + 1
    // the first location past the table, which the test of the regions uses as an invalid one.
    hashextra = 0;
    eqtbtop = eqtb_fixed_top;
    hashtop = undefined_control_sequence;
    table.assign(eqtbtop + 1, memory_word{});
    slots.assign(hashtop + 2, two_halves{});
    levels.assign(eqtbtop + 1, 0);
    eqtb = table.data();
    hash = slots.data();
    int_region_levels = levels.data();
    init_eqtb_ini();
    // The expected texts rest on these settings: names print with a leading backslash, no
    // character equals the newline character -1 and so none turns into a line break, and the
    // displays reach the terminal stream that out() reads.
    int_par(escape_character) = '\\';
    int_par(newline_character) = -1;
    int_par(trace_to_terminal) = 1;
    // Fonts 1 and 2 get the names seen in the expected texts. Font 11 is the first number beyond
    // the table, which ShortDisplay relies on.
    fontmax = 10;
    text(font_id_base + 1) = makestr("tenrm");
    text(font_id_base + 2) = makestr("tenit");
    Xrylmode = 0;
    errorline = 79;
    halferrorline = 50;
    capture = std::tmpfile();
    termout = capture;
    selector = sel_terminal;
    termoffset = fileoffset = tally = 0;
    maxprintline = 1000;  // no wrapping: the structure is what is checked
    fontinshortdisplay = 0;
  }
  // termout goes back to stdout because the stream it pointed to has just been closed. mem is
  // cleared because its storage disappears with the fixture.
  void TearDown() override {
    std::fclose(capture);
    termout = stdout;
    mem = nullptr;
  }
  // What the terminal received since the last call.
  std::string out() {
    // The flush and rewind are required between writing and reading the same stream. The file is
    // then replaced by an empty one, so the next call starts from nothing, and termoffset is
    // zeroed to match a stream with no partial line.
    std::fflush(capture);
    std::rewind(capture);
    std::string s;
    // c is an int so that EOF stays distinct from a byte of value 255.
    for (int c; (c = std::getc(capture)) != EOF;) s.push_back(static_cast<char>(c));
    std::fclose(capture);
    capture = std::tmpfile();
    termout = capture;
    termoffset = 0;
    return s;
  }
  static str_number makestr(const std::string& s) {
    for (char c : s) append_char(static_cast<unsigned char>(c));
    return makestring();
  }
  // A token list of the given tokens (no count node); returns its first node.
  static pointer tokens(std::initializer_list<halfword> ts) {
    // h keeps the first node and t the last, so tokens are appended in order. The last link is not
    // set here: the end of the list rests on getavail handing out nodes with a null link. No
    // tokens give null.
    pointer h = null, t = null;
    for (halfword v : ts) {
      const pointer p = getavail();
      info(p) = v;
      if (h == null) h = p; else link(t) = p;
      t = p;
    }
    return h;
  }
  // A reference-counted token list: a count node followed by the tokens.
  static pointer reflist(std::initializer_list<halfword> ts) {
    // A null count stands for a single reference. Macros, marks and token parameters point at this
    // count node, while showtokenlist is given the first token after it.
    const pointer r = getavail();
    token_ref_count(r) = null;
    link(r) = tokens(ts);
    return r;
  }
  // A character takes one word, so it comes from getavail like a token; the larger nodes go
  // through node() or their own constructors.
  static pointer chr(int f, int c) {
    const pointer p = getavail();
    font(p) = static_cast<quarterword>(f);
    character(p) = static_cast<quarterword>(c);
    return p;
  }
  // Links the nodes in order and returns the first.
  static pointer chain(std::initializer_list<pointer> ps) {
    // Links between the given nodes are overwritten, but the link of the last one is left as it
    // was, so anything already attached to it stays in the list. A node may appear only once, or
    // the list would loop.
    pointer h = null, t = null;
    for (pointer p : ps) {
      if (h == null) h = p; else link(t) = p;
      t = p;
    }
    return h;
  }
  static pointer node(int size, int t, int s) {
    // Words 1 to size - 1 are cleared because the tests set just the fields they care about and
    // expect the rest to display as zero or empty. Word 0 is covered by the explicit type, subtype
    // and link.
    const pointer p = getnode(size);
    for (int k = 1; k < size; ++k) mem[p + k].bits = 0;
    type(p) = static_cast<quarterword>(t);
    subtype(p) = static_cast<quarterword>(s);
    link(p) = null;
    return p;
  }
  static pointer spec(scaled w, scaled st, int sto, scaled sh, int sho) {
    // Starts from a fresh copy of the zero glue, so the shared specification is not changed when
    // the five fields are filled in.
    const pointer q = newspec(zero_glue_spec);
    width(q) = w;
    stretch(q) = st;
    stretch_order(q) = static_cast<quarterword>(sto);
    shrink(q) = sh;
    shrink_order(q) = static_cast<quarterword>(sho);
    return q;
  }
  static pointer glue(pointer s, int subtype_) {
    // newglue adds its own reference to the one the caller holds. Dropping the caller's first
    // would leave the specification without references and free it before the node could use it.
    const pointer g = newglue(s);
    deleteglueref(s);  // the glue node now holds the only reference
    subtype(g) = static_cast<quarterword>(subtype_);
    return g;
  }
  // The limits are stored in the engine's parameters and stay set until the next call. The result
  // also includes anything printed since the last out(), so earlier output has to be collected
  // first.
  std::string showbox_text(pointer p, int depth, int breadth) {
    int_par(box_display_depth) = depth;
    int_par(box_display_breadth) = breadth;
    showbox(p);
    return out();
  }
};

// Packs a command and a character code into one token, for example tok(cmd_letter, 'a') is
// cmd_letter * 256 + 97. The code must stay below 256 or it would spill into the command. Control
// sequences are written as cs_token_flag plus their table location instead.
constexpr int tok(int cmd, int c) { return cmd * 256 + c; }

TEST_F(DisplayFixture, TokenListShowsEveryKindOfToken) {
  // Parameter text #1#2, the arrow, then a body with characters of each shown category,
  // a doubled parameter character, references, control sequences of each print rule.
  const int cs_word = hash_base + 7;
  text(cs_word) = makestr("word");
  // The space printed after \q depends on the category of q being letter. The character ! is no
  // letter, so \! is followed directly by the next token.
  cat_code('q') = cmd_letter;
  const pointer p = tokens({tok(cmd_match, '#'), tok(cmd_match, '#'), end_match_token,
                            tok(cmd_letter, 'a'), tok(cmd_other_char, '1'),
                            tok(cmd_left_brace, '{'), tok(cmd_right_brace, '}'),
                            tok(cmd_math_shift, '$'), tok(cmd_tab_mark, '&'),
                            tok(cmd_sup_mark, '^'), tok(cmd_sub_mark, '_'), space_token,
                            tok(cmd_mac_param, '#'), tok(cmd_out_param, 2),
                            cs_token_flag + cs_word, cs_token_flag + single_base + 'q',
                            cs_token_flag + single_base + '!', cs_token_flag + active_base + '~',
                            cs_token_flag + null_cs});
  showtokenlist(p, null, 1000);
  // The run ###2 is two tokens: the parameter character, which is doubled to ##, and then the
  // reference #2. A name of several letters is followed by a space, an active character prints
  // bare, and the empty name prints as the pair \makecs\endmakecs.
  EXPECT_EQ(out(), "#1#2->a1{}$&^_ ###2\\word \\q \\!~\\makecs\\endmakecs"s);
}

// Two outcomes are told apart by the z that ends three of the lists. After a bad token the damage
// text is printed and the display goes on to z; after a reference beyond nine it stops, so z is
// missing.
TEST_F(DisplayFixture, TokenListOddCases) {
  struct Case {
    const char* name;
    std::vector<halfword> ts;
    std::string want;
  };
  const std::string bad = "\\BAD TOKEN."s;
  const std::vector<Case> cases = {
      // A protected macro's marker prints nothing; the usual arrow follows it.
      {"protected", {protected_token, end_match_token, tok(cmd_letter, 'x')}, "->x"s},
      // A parameter character other than # is used for the references after it.
      {"other parameter char",
       {tok(cmd_match, '!'), end_match_token, tok(cmd_out_param, 1)},
       "!1->!1"s},
      // A reference beyond 9 prints "!" and ends the display.
      {"reference beyond nine", {tok(cmd_out_param, 10), tok(cmd_letter, 'z')}, "#!"},
      {"negative token", {-5, tok(cmd_letter, 'z')}, bad + "z"},
      {"unknown command", {tok(cmd_ignore, 'y'), tok(cmd_letter, 'z')}, bad + "z"},
  };
  for (const auto& c : cases) {
    // The list is linked by hand because tokens() takes an initializer list and the cases hold
    // vectors.
    pointer h = null, t = null;
    for (halfword v : c.ts) {
      const pointer p = getavail();
      info(p) = v;
      if (h == null) h = p; else link(t) = p;
      t = p;
    }
    showtokenlist(h, null, 1000);
    EXPECT_EQ(out(), c.want) << c.name;
  }
}

// The parameter number is counted as a character, so the one after '9' is ':', the next ASCII
// code. The display stops right there, which is why no arrow follows although the list contains
// the end of the parameter text.
TEST_F(DisplayFixture, TenthParameterStopsTheDisplay) {
  std::vector<halfword> ts(10, tok(cmd_match, '#'));
  ts.push_back(end_match_token);
  pointer h = null, t = null;
  for (halfword v : ts) {
    const pointer p = getavail();
    info(p) = v;
    if (h == null) h = p; else link(t) = p;
    t = p;
  }
  showtokenlist(h, null, 1000);
  EXPECT_EQ(out(), "#1#2#3#4#5#6#7#8#9#:");
}

TEST_F(DisplayFixture, LimitElidesTheRestAndMarksTheSplit) {
  const pointer p = tokens({tok(cmd_letter, 'a'), tok(cmd_letter, 'b'), tok(cmd_letter, 'c'),
                            tok(cmd_letter, 'd'), tok(cmd_letter, 'e')});
  // The limit is compared with what is already printed before each token. After a and b the count
  // is 2, below 3, so c still prints; then it is 3, and d and e give way to the elision text.
  showtokenlist(p, link(link(p)), 3);  // the split falls on c, after two characters
  EXPECT_EQ(firstcount, 2);
  EXPECT_EQ(trickcount, 79);  // 2 + 1 + 79 - 50 is below errorline
  EXPECT_EQ(out(), "abc\\AND SO ON."s);
  showtokenlist(p, null, 5);  // exactly at the limit: nothing elided
  EXPECT_EQ(out(), "abcde");
  // A pointer outside the one-word area ends the display with the damage text.
  link(link(p)) = 7;
  // link(p) is the node of b, so a and b are shown before the display meets address 7.
  showtokenlist(p, null, 100);
  EXPECT_EQ(out(), "ab\\DAMAGED LIST."s);
}

TEST_F(DisplayFixture, MeaningOfMacroAndMark) {
  // printmeaning works from curcmd and curchr alone. For a macro curchr points to the token list,
  // and for a mark it is a code that selects the entry of curmark to show.
  curcmd = cmd_long_call;
  curchr = reflist({tok(cmd_match, '#'), end_match_token, tok(cmd_out_param, 1)});
  printmeaning();
  EXPECT_EQ(out(), "\\long macro:\n#1->#1"s);
  curmark[bot_mark_code] = reflist({tok(cmd_letter, 'm')});
  curcmd = cmd_top_bot_mark;
  curchr = bot_mark_code;
  printmeaning();
  EXPECT_EQ(out(), "\\bottommark:\nm"s);
  curchr = bot_mark_code + marks_code;  // a mark class: no current mark shown
  printmeaning();
  EXPECT_EQ(out(), "\\bottommarks"s);
  // curmark is global and outlives this test, so it is not left pointing into the fixture's
  // memory.
  curmark[bot_mark_code] = null;
}

// The unit is printed for finite glue only: half a unit of order fil gives 0.5fil even though pt
// is passed. Higher orders append an l each, and an order outside the known range, here 4 and -1,
// prints foul.
TEST_F(DisplayFixture, GlueAndSpecifications) {
  struct Case {
    scaled d;
    int order;
    str_number unit;
    std::string want;
  };
  const std::string fils = "fil"s;
  const std::vector<Case> cases = {
      {unity, 0, s_disp_pt, "1.0pt"s},
      {unity, 0, 0, "1.0"},
      {unity / 2, fil, s_disp_pt, "0.5" + fils},
      {-unity, filll, 0, "-1.0" + fils + "ll"},
      {unity, 4, 0, "1.0foul"s},
      {unity, -1, 0, "1.0foul"s},
  };
  for (const auto& c : cases) {
    printglue(c.d, c.order, c.unit);
    EXPECT_EQ(out(), c.want) << c.want;
  }
  // Stretch and shrink each carry their own order, so the infinite stretch ends in fill while the
  // finite shrink takes the unit mu. Components that are zero are left out, as the next
  // specification shows.
  printspec(spec(3 * unity, 2 * unity, fill, unity, normal), s_disp_mu);
  EXPECT_EQ(out(), "3.0mu plus 2.0"s + fils + "l minus 1.0mu"s);
  printspec(spec(0, 0, normal, 0, normal), 0);
  EXPECT_EQ(out(), "0.0");
  // lomemmax itself already counts as out of range, so an asterisk appears and the address is not
  // read as a specification.
  printspec(lomemmax, 0);
  EXPECT_EQ(out(), "*");
  // A running dimension, marked by null_flag, prints as an asterisk; the ordinary value after it
  // shows the contrast.
  printruledimen(null_flag);
  printruledimen(unity);
  EXPECT_EQ(out(), "*1.0");
}

// One box holding a node of every kind of a horizontal or vertical list.
TEST_F(DisplayFixture, EveryNodeKind) {
  const pointer sub = newnullbox();
  type(sub) = vlist_node;
  const pointer ins = node(ins_node_size, ins_node, 100);
  height(ins) = 20 * unity;
  depth(ins) = 4 * unity;
  float_cost(ins) = 50;
  split_top_ptr(ins) = zero_glue_spec;
  // The insertion now points at the shared zero glue as well, so the reference count has to rise
  // with it.
  add_glue_ref(zero_glue_spec);
  ins_ptr(ins) = sub;
  // The two break texts are displayed under the discretionary with different prefixes, a dot for
  // the material before the break and a bar for that after it. The B that follows in the list is
  // the one replaced node, and the full display still shows it.
  const pointer disc = newdisc();
  replace_count(disc) = 1;
  pre_break(disc) = chr(1, '-');
  post_break(disc) = chr(2, 'x');
  const pointer lig = newligature(1, 'f', chain({chr(1, 'f'), chr(1, 'f')}));
  subtype(lig) = 3;  // formed at both boundaries
  const pointer kern_acc = newkern(unity * 3 / 2);
  subtype(kern_acc) = acc_kern;
  // An explicit kern prints a space before its amount, as in \kern 2.0. A kern left with the
  // subtype newkern gives it does not, as in \kern-1.0.
  const pointer kern_exp = newkern(2 * unity);
  subtype(kern_exp) = explicit_kern;
  const pointer mkern = newkern(2 * unity);
  subtype(mkern) = mu_glue;
  const pointer mark0 = node(small_node_size, mark_node, 0);
  mark_ptr(mark0) = reflist({tok(cmd_letter, 'a'), tok(cmd_letter, 'b')});
  // mark_class is what separates the two forms. mark0 keeps the zero from node() and prints as
  // \mark, while class 3 prints as \marks3.
  const pointer mark3 = node(small_node_size, mark_node, 0);
  mark_class(mark3) = 3;
  mark_ptr(mark3) = reflist({tok(cmd_letter, 'c')});
  const pointer lead = glue(spec(0, unity, fill, 0, normal), a_leaders);
  leader_ptr(lead) = newrule();
  const pointer xlead = glue(spec(unity, 0, normal, 0, normal), x_leaders);
  const pointer adj = node(small_node_size, adjust_node, 0);
  adjust_ptr(adj) = newpenalty(5);
  // An unset box reuses box fields: glue_sign holds the order of the shrink here, not a sign.
  // span_count is one less than the number of columns, so 2 is shown as 3 columns.
  const pointer unset = newnullbox();
  type(unset) = unset_node;
  width(unset) = 5 * unity;
  span_count(unset) = 2;
  glue_stretch(unset) = unity;
  glue_order(unset) = fil;
  glue_shrink(unset) = 2 * unity;
  glue_sign(unset) = normal;
  const pointer rule = newrule();
  width(rule) = unity / 2;
  // The file name is kept as three strings, area, name and extension, which the display joins into
  // notes.out.
  const pointer open = node(open_node_size, whatsit_node, open_node);
  write_stream(open) = 3;
  open_name(open) = makestr("notes");
  open_area(open) = s_empty;
  open_ext(open) = makestr(".out");
  // Streams below 16 print as numbers. Stream 16 prints as an asterisk and 17 as a minus sign.
  const pointer wr = node(write_node_size, whatsit_node, write_node);
  write_stream(wr) = 16;
  write_tokens(wr) = reflist({tok(cmd_letter, 'w')});
  const pointer cl = node(write_node_size, whatsit_node, close_node);
  write_stream(cl) = 17;
  const pointer sp = node(write_node_size, whatsit_node, special_node);
  write_tokens(sp) = reflist({tok(cmd_other_char, '!')});
  const pointer lang = node(write_node_size, whatsit_node, language_node);
  what_lang(lang) = 2;
  what_lhm(lang) = 2;
  what_rhm(lang) = 3;
  // Subtype 9 is no known extension and type 40 no known node, so both must end in a bracketed
  // message without stopping the display.
  const pointer odd = node(write_node_size, whatsit_node, 9);
  const pointer strange = node(small_node_size, 40, 0);

  // The order here is the order of the lines in the expected text. A glue subtype is the parameter
  // number plus one, leaving 0 for ordinary glue, hence interword_glue + 1. Conditional math glue
  // shows just its name, without an amount.
  const pointer list = chain(
      {chr(1, 'A'), glue(spec(3 * unity, unity, fil, unity / 2, normal), interword_glue + 1),
       glue(spec(unity, 0, normal, 0, normal), normal),
       glue(spec(unity, 0, normal, 0, normal), mu_glue),
       glue(spec(0, 0, normal, 0, normal), cond_math_glue), kern_exp, newkern(-unity),
       kern_acc, mkern, newpenalty(150), rule, disc, chr(1, 'B'), lig,
       newmath(unity, math_before), newmath(0, math_after), newmath(0, 2),
       newmath(0, begin_rtl_code), newmath(0, end_ltr_code), mark0, mark3, lead, xlead, ins,
       adj, unset, open, wr, cl, sp, lang, odd, strange});
  const pointer box = newnullbox();
  height(box) = 10 * unity;
  depth(box) = 2 * unity;
  width(box) = 30 * unity;
  glue_sign(box) = stretching;
  glue_order(box) = fil;
  glue_set(box) = 0.5;
  shift_amount(box) = 3 * unity;
  list_ptr(box) = list;

  const std::string e = "\\";
  const std::string want =
      "\n"
      "\\hbox(10.0+2.0)x30.0, glue set 0.5fil, shifted 3.0\n"
      ".\\tenrm A\n"
      ".\\glue(\\interwordglue) 3.0 plus 1.0fil minus 0.5\n"
      ".\\glue 1.0\n"
      ".\\glue(\\mathskip) 1.0mu\n"
      ".\\glue(\\nonscript)\n"
      ".\\kern 2.0\n"
      ".\\kern-1.0\n"
      ".\\kern 1.5 (for accent)\n"
      ".\\mathkern2.0mu\n"
      ".\\penalty 150\n"
      ".\\rule(*+*)x0.5\n"
      ".\\discretionary replacing 1\n"
      "..\\tenrm -\n"
      ".|\\tenit x\n"
      ".\\tenrm B\n"
      ".\\tenrm f (ligature |ff|)\n"
      ".\\mathon, surrounded 1.0\n"
      ".\\mathoff\n"
      ".\\beginM\n"
      ".\\beginR\n"
      ".\\endL\n"
      ".\\mark{ab}\n"
      ".\\marks3{c}\n"
      ".\\leaders 0.0 plus 1.0fill\n"
      "..\\rule(*+*)x*\n"
      ".\\expandedleaders 1.0\n"
      ".\\insert100, natural size 20.0; split(0.0,4.0); float cost 50\n"
      "..\\vbox(0.0+0.0)x0.0\n"
      ".\\vadjust\n"
      "..\\penalty 5\n"
      ".\\unsetbox(0.0+0.0)x5.0 (3 columns), stretch 1.0fil, shrink 2.0\n"
      ".\\openwrite3=notes.out\n"
      ".\\write*{w}\n"
      ".\\closewrite-\n"
      ".\\special{!}\n"
      ".\\setlanguage2 (hyphenmin 2,3)\n"
      ".[unknown extension]\n"
      ".[unknown node type]\n"s;
  // Both limits lie above what the list needs, so nothing is elided.
  EXPECT_EQ(showbox_text(box, 10, 100), want);
}

TEST_F(DisplayFixture, BreadthAndDepthLimits) {
  // hbox > vbox > hbox > rule, with six penalties beside the vbox.
  const pointer inner = newnullbox();
  list_ptr(inner) = newrule();
  const pointer mid = newnullbox();
  type(mid) = vlist_node;
  list_ptr(mid) = inner;
  // The penalties are siblings of the vbox, so they count against the breadth limit of the same
  // list, while the contents of the vbox count against the depth.
  link(mid) = chain({newpenalty(1), newpenalty(2), newpenalty(3), newpenalty(4),
                     newpenalty(5), newpenalty(6)});
  const pointer outer = newnullbox();
  list_ptr(outer) = mid;
  const std::string h = "\\hbox(0.0+0.0)x0.0"s;
  const std::string v = "\\vbox(0.0+0.0)x0.0"s;
  const std::string r = "\\rule(*+*)x*"s;
  auto pen = [](int n) { return "\\penalty "s + std::to_string(n); };
  const std::string etc = "and more."s;
  const std::string cut = " []"s;
  // Everything shown.
  EXPECT_EQ(showbox_text(outer, 10, 10),
            "\n" + h + "\n." + v + "\n.." + h + "\n..." + r + "\n." + pen(1) + "\n." + pen(2) +
                "\n." + pen(3) + "\n." + pen(4) + "\n." + pen(5) + "\n." + pen(6) + "\n");
  // Depth 1: the vbox's contents are elided on its own line.
  EXPECT_EQ(showbox_text(outer, 1, 3),
            "\n" + h + "\n." + v + cut + "\n." + pen(1) + "\n." + pen(2) + "\n." + etc + "\n");
  // Depth 0 shows the outer box alone; breadth 0 or less means 5 items.
  EXPECT_EQ(showbox_text(outer, 0, 0), "\n" + h + cut + "\n");
  // Here mid is the start of the list, so its siblings are displayed too. The vbox and four
  // penalties make up the five items, and the last two penalties are elided.
  EXPECT_EQ(showbox_text(mid, 0, -3), "\n" + v + cut + "\n" + pen(1) + "\n" + pen(2) + "\n" +
                                          pen(3) + "\n" + pen(4) + "\n" + etc + "\n");
  // The prefix must fit in the pool: the depth is lowered to what is left.
  const pool_pointer was = strstart[strptr];
  // The line prefix is built in the free end of the pool. With two characters left the display
  // behaves as it does at depth 1. strstart[strptr] moves together with poolptr so that the string
  // under construction stays empty, and both are restored for later strings.
  strstart[strptr] = poolptr = poolsize - 2;
  const std::string fit = "\n" + h + "\n." + v + cut + "\n.";
  EXPECT_EQ(showbox_text(outer, 10, 10).substr(0, fit.size()), fit);
  strstart[strptr] = poolptr = was;
}

TEST_F(DisplayFixture, GlueSettingRatios) {
  struct Case {
    int sign, order;
    double ratio;
    std::string setting;  // what follows the width, empty for none
  };
  const std::string gs = ", glue set "s;
  const std::string fils = "fil"s;
  // Ratios are cut off beyond 20000 in size, while exactly 20000 still prints as a plain number. A
  // shrinking box adds a minus sign in front, and a negative ratio keeps its own sign as well.
  const std::vector<Case> cases = {
      {stretching, normal, 1e6, gs + ">20000.0"},
      {shrinking, normal, -1e6, gs + "- < -20000.0"s},
      {stretching, fill, 20000.0, gs + "20000.0" + fils + "l"},
      {shrinking, normal, 0.25, gs + "- 0.25"s},
      {stretching, normal, 0.0, ""},  // a zero ratio is not shown
      {normal, normal, 2.0, ""},      // nor a ratio without a sign
  };
  for (const auto& c : cases) {
    const pointer b = newnullbox();
    glue_sign(b) = static_cast<quarterword>(c.sign);
    glue_order(b) = static_cast<quarterword>(c.order);
    glue_set(b) = c.ratio;
    EXPECT_EQ(showbox_text(b, 5, 5), "\n\\hbox(0.0+0.0)x0.0"s + c.setting + "\n") << c.ratio;
  }
  // A box of the display kind says so in extended mode only.
  const pointer b = newnullbox();
  subtype(b) = 2;
  const std::string plain = "\n\\hbox(0.0+0.0)x0.0"s;
  EXPECT_EQ(showbox_text(b, 5, 5), plain + "\n");
  Xrylmode = 1;
  EXPECT_EQ(showbox_text(b, 5, 5), plain + ", display\n"s);
}

TEST_F(DisplayFixture, ShortDisplay) {
  const pointer disc = newdisc();
  pre_break(disc) = chr(1, '-');
  post_break(disc) = chr(2, 'y');
  replace_count(disc) = 2;
  const pointer box = newnullbox();
  const pointer list =
      chain({chr(1, 'a'), newligature(1, 'f', chain({chr(1, 'f'), chr(1, 'i')})),
             newparamglue(interword_glue), glue(spec(unity, 0, normal, 0, normal), 0),
             chr(2, 'b'), newrule(), newmath(0, math_before), newmath(0, begin_ltr_code),
             box, disc, chr(2, 'S'), chr(2, 'K'), chr(2, 'c'), newpenalty(3)});
  shortdisplay(list);
  // The zero interword glue shows nothing; the two replaced characters are skipped.
  EXPECT_EQ(out(), "\\tenrm afi \\tenit b|$[][]\\tenrm -\\tenit yc"s);
  // A discretionary whose replace count runs past the list's end.
  const pointer d2 = newdisc();
  // Only one node follows although five are to be skipped. The skipping has to end at the null
  // link, and since z counts as replaced, nothing at all is printed.
  replace_count(d2) = 5;
  link(d2) = chr(2, 'z');
  shortdisplay(d2);
  EXPECT_EQ(out(), "");
  // A font number beyond the table prints as "*".
  shortdisplay(chr(11, 'q'));
  printfontandchar(chr(11, 'r'));
  EXPECT_EQ(out(), "* q* r");
}

TEST_F(DisplayFixture, MathList) {
  auto set_char = [](pointer f, int fam_, int c) {
    math_type(f) = field_char;
    fam(f) = static_cast<quarterword>(fam_);
    character(f) = static_cast<quarterword>(c);
  };
  const pointer ord = node(noad_size, ord_noad, normal);
  set_char(nucleus(ord), 1, 'x');
  // A list field with a null list is not the same as an empty field: it prints as ^{} where an
  // empty one prints nothing.
  math_type(supscr(ord)) = field_list;
  info(supscr(ord)) = null;
  const pointer op = node(noad_size, op_noad, op_limits);
  set_char(nucleus(op), 3, 'S');
  const pointer inner = node(noad_size, ord_noad, normal);
  set_char(nucleus(inner), 0, 'k');
  math_type(subscr(op)) = field_list;
  info(subscr(op)) = inner;
  const pointer frac = node(fraction_noad_size, fraction_noad, normal);
  // The delimiter is shown as one hexadecimal number made of small family, small character in two
  // digits, large family and large character in two digits. Here 1, 28, 3 and 00 give 128300. The
  // right delimiter stays all zero and is not shown.
  thickness(frac) = default_code;
  small_fam(left_delimiter(frac)) = 1;
  small_char(left_delimiter(frac)) = 0x28;
  large_fam(left_delimiter(frac)) = 3;
  set_char(numerator(frac), 1, 'a');
  set_char(denominator(frac), 1, 'b');
  const pointer rad = node(radical_noad_size, radical_noad, normal);
  // Small family and character are zero here, and leading zeros are dropped, so 3 and 70 print as
  // 370.
  large_fam(left_delimiter(rad)) = 3;
  large_char(left_delimiter(rad)) = 0x70;
  set_char(nucleus(rad), 1, 'r');
  const pointer acc = node(accent_noad_size, accent_noad, normal);
  set_char(accent_chr(acc), 0, '^');
  math_type(nucleus(acc)) = field_box;
  info(nucleus(acc)) = newnullbox();
  const pointer mid = node(noad_size, right_noad, right_middle);
  // With just the small character set, the three digits of the large variant remain as zeros:
  // 7C000.
  small_char(delimiter(mid)) = 0x7C;
  const pointer choice = node(style_node_size, choice_node, 0);
  display_mlist(choice) = newpenalty(1);
  script_script_mlist(choice) = newpenalty(4);
  // Style 3 is displayed as \textstyle, while 9 lies past the known styles and gives the bracketed
  // message.
  const pointer list = chain({ord, op, frac, rad, acc, mid, node(style_node_size, style_node, 3),
                              node(style_node_size, style_node, 9), choice});
  const std::string e = "\\";
  const std::string fam = e + "family"s;
  EXPECT_EQ(showbox_text(list, 10, 10),
            "\n\\mathord\n."s + fam + "1 x" + "\n^" + "{}\n\\mathop\\limits\n."s + fam + "3 S" +
                "\n_\\mathord\n_."s + fam + "0 k" +
                "\n"
                "\\fraction, thickness = default, left-delimiter \"128300\n"
                "\\"s +
                fam + "1 a" + "\n/" + fam + "1 b" + "\n\\radical\"370\n."s + fam + "1 r" +
                "\n\\mathaccent"s + fam + "0 ^" +
                "\n"
                ".\\hbox(0.0+0.0)x0.0\n"
                "\\middle\"7C000\n"
                "\\textstyle\n"
                "[unknown style]\n"
                "\\mathchoice\n"
                "D\\penalty 1\n"
                "s\\penalty 4\n"s);
  // At the depth limit a field that is not empty shows only the elision mark.
  link(ord) = null;
  // One mark stands for the nucleus and the other for the superscript, whose list is null but
  // whose field is still in use.
  EXPECT_EQ(showbox_text(ord, 0, 10), "\n\\mathord [] []\n"s);
}

// The sign of the mode separates the outer form from the inner one. For math the positive value is
// the display and the negative one the formula within a line; zero is named as no mode.
TEST_F(DisplayFixture, ModeNames) {
  struct Case {
    int m;
    std::string name;
  };
  const std::vector<Case> cases = {{vertical_mode, "vertical"},
                                   {horizontal_mode, "horizontal"},
                                   {math_mode, "display math"},
                                   {-vertical_mode, "internal vertical"},
                                   {-horizontal_mode, "restricted horizontal"},
                                   {-math_mode, "math"},
                                   {0, "no"}};
  for (const auto& c : cases) {
    printmode(c.m);
    EXPECT_EQ(out(), c.name + " mode") << c.m;
  }
}

// Empties the page and the contribution list and sets the outermost list's record.
struct NestFixture : DisplayFixture {
  // The base fixture must be set up first, because the list heads used below are locations in its
  // memory.
  void SetUp() override {
    DisplayFixture::SetUp();
    int_par(box_display_depth) = 5;
    int_par(box_display_breadth) = 5;
    nestsize = 40;
    allocnest();
    nestptr = 0;
    curlist = liststaterecord{};
    curlist.mode = vertical_mode;
    curlist.head = curlist.tail = contribution_head();
    curlist.aux.hh.rh = depth_ignored;
    link(contribution_head()) = null;
    link(page_list_head()) = null;
    pagetail = page_list_head();
    // The insertion records form a ring, so a head linked to itself means that no class is on the
    // page.
    link(page_insert_head()) = page_insert_head();
    pagecontents = page_empty;
    outputactive = false;
  }
  std::string level(int m, int line_) {
    return "\n### "s + mode(m) + " entered at line "s + std::to_string(line_);
  }
  // Anything but the three modes named here is taken as math, which fits because -math_mode is the
  // one other mode these tests pass.
  static std::string mode(int m) {
    const std::string name = m == vertical_mode     ? "vertical"
                             : m == horizontal_mode ? "horizontal"
                             : m == -vertical_mode  ? "internal vertical"
                                                    : "math";
    return name + " mode";
  }
};

TEST_F(NestFixture, OuterVerticalListAlone) {
  showactivities();
  EXPECT_EQ(out(), level(vertical_mode, 0) + "\nprevious depth ignored"s);
}

TEST_F(NestFixture, EachModeWithPageStatusAndInsertionClass) {
  // The page holds a penalty and an insertion of class 100 that is split; a rule waits
  // on the contribution list.
  const pointer ins = node(ins_node_size, ins_node, 100);
  split_top_ptr(ins) = zero_glue_spec;
  add_glue_ref(zero_glue_spec);
  link(page_list_head()) = chain({newpenalty(7), ins});
  pagetail = ins;
  pagecontents = 2;
  // The first entry is the goal and the second the total so far, shown as goal height 100.0 and
  // total height 50.0.
  pagesofar[0] = 100 * unity;
  pagesofar[1] = 50 * unity;
  const pointer r = node(4, ins_split, 100);
  height(r) = 6586368;  // 100.5pt
  // The display counts the insertions of this class on the page up to the broken one. ins is the
  // first, hence #1.
  broken_insertion(r) = ins;
  link(page_insert_head()) = r;
  link(r) = page_insert_head();
  // The height is scaled by count/1000 with the division first: 6586368 / 1000 is cut to 6586,
  // times 1000 gives 6586000, which is 100.49438pt and not 100.5pt.
  count(100) = 1000;
  link(contribution_head()) = newrule();
  curlist.tail = link(contribution_head());
  curlist.aux.hh.rh = 3 * unity;
  curlist.prev_graf = 1;
  curlist.mode_line = 4;
  // Push a paragraph with a language record, then an in-line formula with a pending
  // fraction, then an output routine's internal vertical list.
  nest[nestptr++] = curlist;
  curlist = liststaterecord{};
  curlist.mode = horizontal_mode;
  curlist.head = curlist.tail = getavail();
  // Packed as (131 * 65536) + 5 = 8585221: the low 16 bits hold the language, and 131 splits into
  // 2 * 64 + 3 for the two hyphenation minimums.
  curlist.prev_graf = (2 * 64 + 3) * 65536 + 5;  // left 2, right 3, language 5
  curlist.aux.hh.lh = 999;
  curlist.aux.hh.rh = 5;
  curlist.mode_line = 6;
  nest[nestptr++] = curlist;
  // The formula's record starts as a copy of the paragraph's, which has just been pushed; the
  // fields its display needs are replaced one by one.
  curlist.head = curlist.tail = getavail();
  curlist.mode = -math_mode;
  const pointer frac = node(fraction_noad_size, fraction_noad, normal);
  thickness(frac) = 0;
  curlist.aux.hh.rh = frac;
  curlist.mode_line = 7;
  nest[nestptr++] = curlist;
  curlist = liststaterecord{};
  curlist.mode = -vertical_mode;
  curlist.head = curlist.tail = getavail();
  link(curlist.head) = newpenalty(9);
  curlist.aux.hh.rh = 0;
  curlist.prev_graf = 2;
  curlist.mode_line = -8;
  showactivities();
  const std::string e = "\\";
  // The levels come out innermost first. The current list is the innermost and lives in curlist,
  // while the outer ones were pushed on nest. The page and the contributions belong to the
  // outermost level and so appear last.
  const std::string want = level(-vertical_mode, 8) +
                           " (output routine)\n"
                           "\\penalty 9\n"
                           "previous depth 0.0, previous lines 2 lines"s +
                           level(-math_mode, 7) +
                           "\nthis will be the denominator of:\n\\fraction, thickness 0.0"s +
                           level(horizontal_mode, 6) +
                           " (language5:hyphenmin2,3)\n"
                           "space factor 999, current language 5"s +
                           level(vertical_mode, 4) +
                           "\n"
                           "### current page:\n"
                           "\\penalty 7\n"
                           "\\insert100, natural size 0.0; split(0.0,0.0); float cost 0\n"
                           "total height 50.0\n"
                           " goal height 100.0\n"
                           "\\insert100 adds 100.49438, #1 might split\n"
                           "### recent contributions:\n"
                           "\\rule(*+*)x*\n"
                           "previous depth 3.0, previous lines 1 line"s;
  EXPECT_EQ(out(), want);
  // The held-over mark while an output routine runs, and a record whose split insertion
  // is not on the page: the count stops at the page's end.
  nestptr = 0;
  // The outermost level becomes the current list again, so the second display consists of that
  // level alone.
  curlist = nest[0];
  outputactive = true;
  broken_insertion(r) = null;
  showactivities();
  const std::string held = out();
  EXPECT_NE(held.find("### current page: (held over for the next output)"s), std::string::npos);
  EXPECT_NE(held.find(", #1 might split"s), std::string::npos);
}

TEST_F(DisplayFixture, CommandTracing) {
  curlist.mode = horizontal_mode;
  // Zero is none of the modes the tests use, so the first display must announce the mode. It is
  // then remembered, and the second call prints the command alone.
  shownmode = 0;
  curcmd = cmd_relax;
  curchr = relax_code;
  showcurcmdchr();
  showcurcmdchr();  // the mode is announced once
  const std::string relax = "\\relax"s;
  EXPECT_EQ(out(), "{horizontal mode: "s + relax + "}\n{" + relax + "}\n");
  // A conditional with tracing of conditionals: its level and line.
  int_par(trace_conditionals) = 1;
  // One node on the condition stack stands for one open conditional. The \iftrue about to open is
  // therefore level 2, while the \fi belongs to the open one at level 1.
  const pointer c1 = getavail();
  condptr = c1;
  line = 12;
  curcmd = cmd_if_test;
  curchr = if_true_code;
  showcurcmdchr();
  curcmd = cmd_fi_or_else;
  curchr = fi_code;
  curif = if_true_code;
  // A conditional being opened reports the current line, 12, but a terminator reports ifline. Zero
  // there leaves the line out of the text.
  ifline = 0;
  showcurcmdchr();
  condptr = null;
  line = 0;
  const std::string iftrue = "\\iftrue"s;
  EXPECT_EQ(out(),
            "{" + iftrue + ": (level 2) entered on line 12}\n{\\fi: "s + iftrue + " (level 1)}\n"s);
}

TEST_F(DisplayFixture, EquivalentOfEachRegion) {
  const int cs = hash_base + 3;
  text(cs) = makestr("greet");
  eq_type(cs) = cmd_call;
  equiv(cs) = reflist({end_match_token, tok(cmd_letter, 'h'), tok(cmd_letter, 'i')});
  glue_par(interword_glue) = spec(3 * unity, unity, normal, 0, normal);
  // The unit follows from the table location, not from the specification: the same width shows as
  // 3.0pt for the interword glue and as 3.0mu for the thin math glue.
  glue_par(thin_math_glue) = spec(3 * unity, 0, normal, 0, normal);
  equiv(skip_base + 5) = spec(unity, 0, normal, 0, normal);
  equiv(mu_skip_base + 6) = spec(2 * unity, 0, normal, 0, normal);
  // Two lines of shape need one word for the count and two for each line, five in all. The display
  // shows the count alone.
  const pointer shape = getnode(5);
  info(shape) = 2;
  equiv(par_shape_loc) = shape;
  // penalty(pens) lies one word into the node and holds the number of values, so the first value
  // is at pens + 2. The display gives the count and that first value, then the elision text
  // because there is more than one.
  const pointer pens = getnode(4);
  penalty(pens) = 2;
  intval(pens + 2) = 150;
  equiv(club_penalties_loc) = pens;
  equiv(every_par_loc) = reflist({tok(cmd_letter, 'p')});
  equiv(toks_base + 9) = reflist({tok(cmd_letter, 't')});
  const pointer b = newnullbox();
  list_ptr(b) = newpenalty(1);
  equiv(box_base + 4) = b;
  // Each size has 16 families, so 16 + 2 is family 2 of the second size, shown as \scriptfont2.
  equiv(math_font_base + 16 + 2) = 1;
  equiv(cur_font_loc) = 2;
  // Codes are set in hexadecimal but displayed in decimal: 0x7161 is 29025, and the delimiter code
  // 0x28300 below is 164608.
  equiv(math_code_base + 'a') = 0x7161;
  equiv(char_sub_code_base + 'b') = 12;
  int_par(magnification) = 1000;
  count(3) = -7;
  del_code('(') = 0x28300;
  dimen_par(line_width) = 100 * unity;
  dimen(2) = unity / 2;

  const std::string e = "\\";
  const std::string pl = " plus "s;
  struct Case {
    int n;
    std::string want;
  };
  // Locations that were not set show how empty values print: a null box as void, a null penalty
  // list as 0 and a null token list as nothing after the equals sign. The contents of box 4 are
  // cut to brackets. Locations 0 and eqtbtop + 1 lie outside the table and give a question mark.
  const std::vector<Case> cases = {
      {cs, e + "greet=macro:->hi"s},
      {active_base + '~', "~=undefined"s},
      {glue_base + interword_glue, e + "interwordglue=3.0pt"s + pl + "1.0pt"},
      {glue_base + thin_math_glue, e + "thinmathglue=3.0mu"s},
      {skip_base + 5, e + "glue5=1.0pt"s},
      {mu_skip_base + 6, e + "mathglue6=2.0mu"s},
      {par_shape_loc, e + "paragraphshape=2"s},
      {club_penalties_loc, e + "clubpenalties=2 150\\AND SO ON."s},
      {widow_penalties_loc, e + "widowpenalties=0"s},
      {every_par_loc, e + "everyparagraphtokens=p"s},
      {every_math_loc, e + "everymathtokens="s},
      {toks_base + 9, e + "tokens9=t"s},
      {box_base + 4, e + "box4=\n\\hbox(0.0+0.0)x0.0 []"s},
      {box_base + 5, e + "box5=void"s},
      {cur_font_loc, "current font=\\tenit"},
      {math_font_base + 16 + 2, e + "scriptfont2=\\tenrm"},
      {cat_code_base + '\\', e + "categorycode92=0"s},
      {math_code_base + 'a', e + "mathcode97=29025"s},
      {char_sub_code_base + 'b', e + "substitutioncode98=12"s},
      {int_base + magnification, e + "magnification=1000"s},
      {count_base + 3, e + "integer3=-7"s},
      {del_code_base + '(', e + "delimitercode40=164608"s},
      {dimen_base + line_width, e + "linewidth=100.0pt"s},
      {scaled_base + 2, e + "dimension2=0.5pt"s},
      {0, "?"},
      {eqtbtop + 1, "?"},
  };
  for (const auto& c : cases) {
    showeqtb(c.n);
    EXPECT_EQ(out(), c.want) << c.n;
  }
}

// The tables and the printing layer (memory/, strings/) serve the stages above them and
// include none of their headers: the displays that read the nest, the page or the
// command being executed live with the show commands.
TEST(DisplayLayers, TablesAndPrintingIncludeNothingFromTheStagesAbove) {
  namespace fs = std::filesystem;
  for (const char* folder : {"memory", "strings"}) {
    // The iterator does not descend into subfolders, so the check covers the files directly inside
    // the two folders.
    for (const auto& entry : fs::directory_iterator(fs::path(XRYL_SOURCE_DIR) / "src" / folder)) {
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        // Searching backwards from position 0 can match just at the start of the line, so this
        // keeps quoted includes that begin in the first column and passes over all other lines.
        if (line.rfind("#include \"", 0) != 0) continue;
        for (const char* above : {"control/", "typeset/"})
          EXPECT_EQ(line.find(above), std::string::npos) << entry.path() << ": " << line;
      }
    }
  }
}

}  // namespace
