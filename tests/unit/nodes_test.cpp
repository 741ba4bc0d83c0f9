// List nodes: constructor defaults, shared glue and token lists, copying and releasing a
// list of every kind (reference counts and memory back where they were), noads, very
// deep nesting, and the internal-error stops for kinds that cannot be copied or freed.
#include <utility>
#include <vector>
#include "memory_fixture.h"

using namespace memtest;

namespace {

using Nodes = MemFixture;

// Chains one getavail word per character, keeping head and tail so that order is preserved. The
// last node's link is not written here, so the list ends properly only because getavail hands out
// a word with a null link. An empty string gives null.
pointer chars(quarterword f, const char* s) {
  pointer head = null, tail = null;
  for (; *s; ++s) {
    pointer p = getavail();
    font(p) = f;
    character(p) = static_cast<quarterword>(*s);
    if (head == null) head = p; else link(tail) = p;
    tail = p;
  }
  return head;
}

// A shared token list with one owner: the count node, then n tokens.
pointer tokens(int n) {
  pointer r = getavail();
  // The first word's info holds the reference count, and counts start at null: null means one
  // owner, null + 1 means two.
  info(r) = null;
  pointer t = r;
  for (int k = 0; k < n; ++k) {
    link(t) = getavail();
    t = link(t);
    info(t) = 256 * 12 + 'a' + k;
  }
  return r;
}

// Takes the tail by reference and moves it to p, then returns p so that the caller can name the
// node and fill it in. p must be a single node: with a longer list the tail would stop at its
// first node, and the next append would cut off the rest.
pointer append(pointer& tail, pointer p) {
  link(tail) = p;
  tail = p;
  return p;
}

// Sets only the type and subtype. The remaining words keep whatever getnode left there, so the
// caller fills the fields its kind uses before the node is copied or released.
pointer whatsit(quarterword kind, int size) {
  pointer p = getnode(size);
  type(p) = whatsit_node;
  subtype(p) = kind;
  return p;
}

// Whether b is a faithful copy of a: the same kinds and values, every sub-list copied
// into fresh nodes, every shared specification and token list the same pointer. Walks
// with its own stack, since the deep-nesting test would exhaust the machine's.
void expect_same_list(pointer a0, pointer b0) {
  std::vector<std::pair<pointer, pointer>> todo{{a0, b0}};
  // A null sub-list must be null in the copy as well. Any other pair is queued, and if only y is
  // null, the walk below reports it when it reaches that pair.
  auto sub = [&todo](pointer x, pointer y) {
    if (x == null)
      EXPECT_EQ(y, null);
    else
      todo.emplace_back(x, y);
  };
  while (!todo.empty()) {
    auto [a, b] = todo.back();
    todo.pop_back();
    // Runs until both lists end, so a copy that is too short or too long meets the null checks
    // below instead of passing unnoticed.
    for (; a != null || b != null; a = link(a), b = link(b)) {
      ASSERT_NE(a, null);
      ASSERT_NE(b, null);
      // A node shared by both lists would match itself in every comparison that follows, and would
      // later be released twice.
      ASSERT_NE(a, b);
      ASSERT_EQ(is_char_node(a), is_char_node(b));
      ASSERT_EQ(info(a), info(b));  // type and subtype, or font and character
      if (is_char_node(a)) continue;
      switch (type(a)) {
        case hlist_node: case vlist_node: case unset_node:
          for (int k = 1; k <= 4; ++k) EXPECT_EQ(mem[a + k].bits, mem[b + k].bits);
          // Word 5 is compared by its info half alone, because the list pointers of the two boxes
          // have to differ; sub follows them instead.
          EXPECT_EQ(info(a + 5), info(b + 5));
          EXPECT_EQ(mem[a + 6].bits, mem[b + 6].bits);  // the glue setting, bit for bit
          sub(list_ptr(a), list_ptr(b));
          break;
        case rule_node:
          for (int k = 1; k <= 3; ++k) EXPECT_EQ(mem[a + k].bits, mem[b + k].bits);
          break;
        case ins_node:
          for (int k = 1; k <= 3; ++k) EXPECT_EQ(mem[a + k].bits, mem[b + k].bits);
          // The split specification is shared and counted, so the pointers must be equal, while
          // the inserted material must be a separate list.
          EXPECT_EQ(split_top_ptr(a), split_top_ptr(b));
          sub(ins_ptr(a), ins_ptr(b));
          break;
        case mark_node: case math_node: case kern_node: case penalty_node:
          // For a mark this word includes the token list pointer, so equal bits also show that the
          // list was shared and not duplicated.
          EXPECT_EQ(mem[a + 1].bits, mem[b + 1].bits);
          break;
        case whatsit_node:
          EXPECT_EQ(mem[a + 1].bits, mem[b + 1].bits);
          if (subtype(a) == open_node) {
            EXPECT_EQ(mem[a + 2].bits, mem[b + 2].bits);
          }
          break;
        case adjust_node:
          sub(adjust_ptr(a), adjust_ptr(b));
          break;
        case ligature_node:
          // Only the info of the embedded character is compared; the component list hangs on a
          // different pointer in each copy and is walked separately.
          EXPECT_EQ(info(lig_char(a)), info(lig_char(b)));
          sub(lig_ptr(a), lig_ptr(b));
          break;
        case disc_node:
          sub(pre_break(a), pre_break(b));
          sub(post_break(a), post_break(b));
          break;
        case glue_node:
          EXPECT_EQ(glue_ptr(a), glue_ptr(b));
          sub(leader_ptr(a), leader_ptr(b));
          break;
        default:
          ADD_FAILURE() << "unexpected type " << type(a);
      }
    }
  }
}

}  // namespace

TEST_F(Nodes, ConstructorDefaults) {
  pointer b = newnullbox();
  EXPECT_EQ(type(b), hlist_node);
  EXPECT_EQ(subtype(b), 0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(intval(b + k), 0);
  EXPECT_EQ(list_ptr(b), null);
  EXPECT_EQ(glue_sign(b), normal);
  EXPECT_EQ(glue_order(b), normal);
  EXPECT_EQ(glue_set(b), 0.0);
  EXPECT_EQ(link(b), null);

  pointer r = newrule();
  EXPECT_EQ(type(r), rule_node);
  EXPECT_TRUE(is_running(width(r)) && is_running(depth(r)) && is_running(height(r)));
  // The marker for a running dimension is minus 2 to the power 30. All three dimensions of a new
  // rule hold it until they are set.
  EXPECT_EQ(width(r), -1073741824);

  pointer comps = chars(3, "fi");
  pointer l = newligature(3, 'X', comps);
  EXPECT_EQ(type(l), ligature_node);
  EXPECT_EQ(subtype(l), 0);
  EXPECT_EQ(font(lig_char(l)), 3);
  EXPECT_EQ(character(lig_char(l)), 'X');
  EXPECT_EQ(lig_ptr(l), comps);

  pointer item = newligitem('Q');
  EXPECT_EQ(character(item), 'Q');
  EXPECT_EQ(lig_ptr(item), null);

  pointer d = newdisc();
  EXPECT_EQ(type(d), disc_node);
  EXPECT_EQ(replace_count(d), 0);
  EXPECT_EQ(pre_break(d), null);
  EXPECT_EQ(post_break(d), null);

  pointer m = newmath(-5, math_after);
  EXPECT_EQ(type(m), math_node);
  EXPECT_EQ(subtype(m), math_after);
  EXPECT_EQ(width(m), -5);

  pointer k = newkern(77);
  EXPECT_EQ(type(k), kern_node);
  EXPECT_EQ(subtype(k), normal);
  EXPECT_EQ(width(k), 77);

  pointer p = newpenalty(-10000);
  EXPECT_EQ(type(p), penalty_node);
  EXPECT_EQ(penalty(p), -10000);

  pointer s = newspec(stretch_shrink_glue_spec);
  // A new specification starts at null, which stands for the caller's own reference. newglue then
  // adds one for its node, giving null + 1 below.
  EXPECT_EQ(glue_ref_count(s), null);
  EXPECT_EQ(stretch(s), 65536);
  EXPECT_EQ(stretch_order(s), fil);
  EXPECT_EQ(shrink(s), 65536);
  EXPECT_EQ(shrink_order(s), fil);
  EXPECT_EQ(glue_ref_count(stretch_shrink_glue_spec), null + 1);  // the original untouched

  pointer g = newglue(s);
  EXPECT_EQ(type(g), glue_node);
  EXPECT_EQ(subtype(g), normal);
  EXPECT_EQ(glue_ptr(g), s);
  EXPECT_EQ(leader_ptr(g), null);
  EXPECT_EQ(glue_ref_count(s), null + 1);
}

// newparamglue points its node at the parameter's own specification and raises the count;
// newskipparam gives its node a private copy, left in tempptr, whose width can be changed without
// altering the parameter. Both record the parameter number plus one as the subtype.
TEST_F(Nodes, ParameterGlueSharedOrPrivate) {
  pointer spec = newspec(fil_glue_spec);
  width(spec) = 5 * 65536;
  // The plain assignment hands over the reference that newspec created, so the count stays at null
  // with the parameter as its one owner.
  glue_par(line_start_glue) = spec;

  pointer shared = newparamglue(line_start_glue);
  EXPECT_EQ(subtype(shared), line_start_glue + 1);
  EXPECT_EQ(glue_ptr(shared), spec);
  EXPECT_EQ(glue_ref_count(spec), null + 1);

  pointer own = newskipparam(line_start_glue);
  EXPECT_EQ(subtype(own), line_start_glue + 1);
  EXPECT_EQ(glue_ptr(own), tempptr);
  EXPECT_NE(tempptr, spec);
  EXPECT_EQ(glue_ref_count(tempptr), null);  // owned by the node alone
  EXPECT_EQ(width(tempptr), 5 * 65536);
  EXPECT_EQ(stretch(tempptr), 65536);
  EXPECT_EQ(stretch_order(tempptr), fil);
  EXPECT_EQ(glue_ref_count(spec), null + 1);  // the parameter's own is untouched

  flushnodelist(own);
  flushnodelist(shared);
  // The shared node gave back its reference and the parameter still holds the specification; the
  // private copy went with its node.
  EXPECT_EQ(glue_ref_count(spec), null);
  EXPECT_EQ(checkmem(), nullptr);
}

// Builds one list with a node of each kind that can be copied, copies it, compares the two, then
// releases them one after the other. Reference counts are checked at each stage, and the usage
// counters must finish where they began, which shows that nothing leaked.
TEST_F(Nodes, CopyAndFlushEveryCopyableKind) {
  const int var0 = varused, dyn0 = dynused;
  pointer spec = newspec(zero_glue_spec);
  width(spec) = 3 * 65536;
  pointer mark_toks = tokens(3), write_toks = tokens(2), special_toks = tokens(1);
  add_token_ref(write_toks);  // a user outside the list

  // A temporary head word spares append a special case for the first node. It is unlinked and
  // freed once the list is complete.
  pointer head = getavail();
  pointer t = head;
  append(t, chars(1, "a"));

  pointer box = append(t, newnullbox());
  width(box) = 10 * 65536;
  depth(box) = 2;
  height(box) = 7;
  shift_amount(box) = -3;
  glue_sign(box) = stretching;
  glue_order(box) = fil;
  // 0.1 has no exact binary form, so passing the value through a narrower floating type on the way
  // would change its low bits and fail the comparison.
  mem[box + glue_offset].bits = 0x3FB999999999999Aull;  // 0.1
  pointer inner = newnullbox();
  type(inner) = vlist_node;
  list_ptr(box) = chars(1, "b");
  link(list_ptr(box)) = inner;
  pointer g = newglue(spec);
  link(g) = newkern(4);
  list_ptr(inner) = g;

  pointer rule = append(t, newrule());
  width(rule) = 1;

  pointer ins = append(t, getnode(ins_node_size));
  type(ins) = ins_node;
  subtype(ins) = 100;
  float_cost(ins) = 50;
  depth(ins) = 3;
  height(ins) = 4;
  ins_ptr(ins) = newpenalty(7);
  split_top_ptr(ins) = spec;
  // Storing the pointer by hand counts nothing, so the reference is added explicitly; newglue does
  // this for its own nodes.
  add_glue_ref(spec);

  pointer mark = append(t, getnode(small_node_size));
  type(mark) = mark_node;
  subtype(mark) = 0;
  // The mark takes over the only reference to its tokens, so nothing is added.
  mark_ptr(mark) = mark_toks;
  mark_class(mark) = 3;

  pointer adj = append(t, getnode(small_node_size));
  type(adj) = adjust_node;
  subtype(adj) = 0;
  adjust_ptr(adj) = newrule();

  append(t, newligature(1, 'F', chars(1, "fi")));

  pointer disc = append(t, newdisc());
  replace_count(disc) = 1;
  pre_break(disc) = chars(1, "-");
  post_break(disc) = newkern(2);

  pointer open = append(t, whatsit(open_node, open_node_size));
  write_stream(open) = 3;
  open_name(open) = 300;
  open_area(open) = 301;
  open_ext(open) = 302;
  pointer wr = append(t, whatsit(write_node, write_node_size));
  write_stream(wr) = 2;
  write_tokens(wr) = write_toks;
  pointer cl = append(t, whatsit(close_node, write_node_size));
  write_stream(cl) = 2;
  pointer sp = append(t, whatsit(special_node, special_node_size));
  write_stream(sp) = 0;
  write_tokens(sp) = special_toks;
  pointer lang = append(t, whatsit(language_node, write_node_size));
  what_lang(lang) = 5;
  what_lhm(lang) = 2;
  what_rhm(lang) = 3;

  append(t, newmath(5, math_after));
  pointer leaders = append(t, newglue(spec));
  subtype(leaders) = a_leaders;
  leader_ptr(leaders) = newrule();
  append(t, newparamglue(interword_glue));
  pointer k = append(t, newkern(-4));
  subtype(k) = explicit_kern;
  append(t, newpenalty(-10000));

  pointer unset = append(t, newnullbox());
  type(unset) = unset_node;
  span_count(unset) = 2;
  glue_stretch(unset) = 5;
  glue_shrink(unset) = 6;
  list_ptr(unset) = chars(2, "u");

  pointer list = link(head);
  freeavail(head);
  // newspec's own reference goes. The glue in the inner box, the insertion and the leaders remain:
  // three holders, hence null + 2.
  deleteglueref(spec);  // the three users hold it now
  ASSERT_EQ(glue_ref_count(spec), null + 2);

  pointer copy = copynodelist(list);
  expect_same_list(list, copy);
  // The copy adds three holders, so null + 2 becomes null + 5.
  EXPECT_EQ(glue_ref_count(spec), null + 5);
  EXPECT_EQ(token_ref_count(mark_toks), null + 1);
  // Three owners: the outside user, the original list and the copy.
  EXPECT_EQ(token_ref_count(write_toks), null + 2);
  EXPECT_EQ(token_ref_count(special_toks), null + 1);
  // It starts at null + 1. The interword glue node adds one, since the fixture points every glue
  // parameter here, and its copy adds another.
  EXPECT_EQ(glue_ref_count(zero_glue_spec), null + 3);
  EXPECT_EQ(checkmem(), nullptr);

  flushnodelist(list);
  EXPECT_EQ(glue_ref_count(spec), null + 2);
  EXPECT_EQ(token_ref_count(mark_toks), null);
  EXPECT_EQ(token_ref_count(write_toks), null + 1);
  EXPECT_EQ(token_ref_count(special_toks), null);
  EXPECT_EQ(checkmem(), nullptr);

  flushnodelist(copy);  // the last owners: the spec and two token lists go too
  EXPECT_EQ(token_ref_count(write_toks), null);
  EXPECT_EQ(glue_ref_count(zero_glue_spec), null + 1);
  // Drops the outside user's reference, the last one. Without this the count node and its two
  // tokens would keep dynused three words above dyn0.
  deletetokenref(write_toks);
  EXPECT_EQ(varused, var0);
  EXPECT_EQ(dynused, dyn0);
  EXPECT_EQ(checkmem(), nullptr);
}

// Releases a fixed specification more often than it was referenced. An ordinary one at null + 1
// would reach null on the first extra release and be freed by the second, which is why two are
// made.
TEST_F(Nodes, FixedSpecificationsAreNeverFreed) {
  pointer g = newglue(fil_glue_spec);
  flushnodelist(g);
  EXPECT_EQ(glue_ref_count(fil_glue_spec), null + 1);
  deleteglueref(fil_glue_spec);  // a careless extra release still cannot free it
  deleteglueref(fil_glue_spec);
  EXPECT_EQ(stretch(fil_glue_spec), 65536);
  EXPECT_EQ(checkmem(), nullptr);
  // Nothing more was freed: the glue node's two words wait on their chain, so four words
  // come from the ring's top block below them, not from the fixed specification.
  EXPECT_EQ(getnode(4), 1014);
}

// Releases a list of noads whose fields cover lists, boxes, characters and empty fields. What a
// field's info means depends on its math_type: a pointer to follow for a list or box, a family and
// character code otherwise.
TEST_F(Nodes, FlushNoads) {
  const int var0 = varused, dyn0 = dynused;
  // A live node whose address a text character's family and code happen to spell.
  pointer bystander = newpenalty(1);
  // The address has to fit in 16 bits, or the cast to a quarterword below could lose part of it
  // and the character would no longer spell this node.
  ASSERT_LT(bystander, 65536);

  auto noad = [](quarterword t, int size) {
    pointer p = getnode(size);
    for (int k = 1; k < size; ++k) mem[p + k].bits = 0;
    type(p) = t;
    subtype(p) = 0;
    // Marks every word after the first as an empty field, even those that are not math fields.
    // Values such as the fraction's thickness must therefore be written after this helper returns.
    for (int k = 1; k < size; ++k) math_type(p + k) = field_empty;
    return p;
  };
  pointer head = getavail(), t = head;

  pointer ord = append(t, noad(ord_noad, noad_size));
  math_type(nucleus(ord)) = field_list;
  info(nucleus(ord)) = chars(1, "x");
  math_type(supscr(ord)) = field_box;
  info(supscr(ord)) = newnullbox();
  list_ptr(info(supscr(ord))) = chars(1, "y");
  math_type(subscr(ord)) = field_char;
  fam(subscr(ord)) = 1;
  character(subscr(ord)) = 'z';

  pointer op = append(t, noad(op_noad, noad_size));
  subtype(op) = op_limits;
  math_type(nucleus(op)) = field_text_char;
  fam(nucleus(op)) = 0;
  // With family 0 the field now reads as the bystander's address. A release that followed info
  // without looking at math_type would free that node.
  character(nucleus(op)) = static_cast<quarterword>(bystander);

  pointer rad = append(t, noad(radical_noad, radical_noad_size));
  math_type(nucleus(rad)) = field_list;
  info(nucleus(rad)) = chars(1, "r");
  small_fam(left_delimiter(rad)) = 3;
  large_char(left_delimiter(rad)) = 0x70;

  pointer frac = append(t, noad(fraction_noad, fraction_noad_size));
  thickness(frac) = default_code;
  math_type(numerator(frac)) = field_list;
  info(numerator(frac)) = chars(1, "n");
  math_type(denominator(frac)) = field_box;
  info(denominator(frac)) = newnullbox();

  pointer acc = append(t, noad(accent_noad, accent_noad_size));
  math_type(nucleus(acc)) = field_list;
  info(nucleus(acc)) = newkern(1);
  math_type(accent_chr(acc)) = field_char;

  pointer vc = append(t, noad(vcenter_noad, noad_size));
  math_type(nucleus(vc)) = field_box;
  info(nucleus(vc)) = newnullbox();

  append(t, noad(left_noad, noad_size));
  pointer right = append(t, noad(right_noad, noad_size));
  subtype(right) = right_middle;

  pointer style = append(t, getnode(style_node_size));
  type(style) = style_node;
  subtype(style) = 5;
  pointer choice = append(t, getnode(style_node_size));
  type(choice) = choice_node;
  subtype(choice) = 0;
  display_mlist(choice) = chars(1, "d");
  // One of the four branches is left empty, so releasing the choice has to cope with a null list
  // beside full ones.
  text_mlist(choice) = null;
  script_mlist(choice) = newpenalty(3);
  script_script_mlist(choice) = chars(1, "ss");

  pointer list = link(head);
  freeavail(head);
  flushnodelist(list);
  EXPECT_EQ(checkmem(), nullptr);
  EXPECT_EQ(type(bystander), penalty_node);
  // The bystander was allocated after var0 was read, so it must go before the counters are
  // compared.
  flushnodelist(bystander);
  EXPECT_EQ(varused, var0);
  EXPECT_EQ(dynused, dyn0);
  EXPECT_EQ(checkmem(), nullptr);
}

// Reads the copy's components after the original is released. Had the two shared one list, those
// characters would already have been freed, and the second flush would release them again.
TEST_F(Nodes, LigatureCopyOwnsItsComponents) {
  pointer lig = newligature(1, 'F', chars(1, "fl"));
  pointer copy = copynodelist(lig);
  EXPECT_NE(lig_ptr(copy), lig_ptr(lig));
  flushnodelist(lig);
  pointer c = lig_ptr(copy);
  ASSERT_NE(c, null);
  EXPECT_EQ(character(c), 'f');
  EXPECT_EQ(character(link(c)), 'l');
  EXPECT_EQ(link(link(c)), null);
  flushnodelist(copy);
  EXPECT_EQ(checkmem(), nullptr);
}

TEST_F(Nodes, DeepNestingNeedsNoMachineStack) {
  // The fixture's 5000 words are far too few: the 80,000 plain boxes built below take at least
  // seven words each, and the copy needs as many again. The counters are read after this call
  // because it sets the memory up afresh.
  start(3000000);
  const int var0 = varused, dyn0 = dynused;
  // Boxes inside boxes, with a discretionary every third level holding the rest in its
  // post-break list and a leader box every fifth.
  pointer p = chars(1, "z");
  // Each pass wraps the list so far in one new node. Level 0 is a discretionary, 1 and 2 are
  // boxes, 5 is a leader; level 15 is a discretionary because the test for three comes first. That
  // makes 50,000 discretionaries, 20,000 leaders and 80,000 boxes, and a recursive copy or flush
  // would nest as deeply as the list.
  for (int level = 0; level < 150000; ++level) {
    pointer q;
    if (level % 3 == 0) {
      q = newdisc();
      pre_break(q) = chars(1, "-");
      post_break(q) = p;
    } else if (level % 5 == 0) {
      q = newglue(zero_glue_spec);
      subtype(q) = x_leaders;
      leader_ptr(q) = p;
    } else {
      q = newnullbox();
      list_ptr(q) = p;
    }
    p = q;
  }
  pointer copy = copynodelist(p);
  expect_same_list(p, copy);
  flushnodelist(p);
  flushnodelist(copy);
  EXPECT_EQ(varused, var0);
  EXPECT_EQ(dynused, dyn0);
  // Each of the 20,000 leader nodes and its copy took a reference to this specification, and all
  // of them must have been returned.
  EXPECT_EQ(glue_ref_count(zero_glue_spec), null + 1);
  EXPECT_EQ(checkmem(), nullptr);
}

// Gives the copy and flush routines nodes they must refuse, and expects the run to end with exit
// code 1 and the message for that case. The same unknown type and unknown extension kind are tried
// on both routines, while the style node and the noad are tried on copying alone.
TEST_F(Nodes, ImpossibleKindsStop) {
  auto node = [](quarterword t, quarterword s, int size) {
    pointer p = getnode(size);
    // Clears the body so that the result depends on the type and subtype alone, not on leftovers
    // from an earlier use of the words.
    for (int k = 1; k < size; ++k) mem[p + k].bits = 0;
    type(p) = t;
    subtype(p) = s;
    return p;
  };
  const struct {
    bool copy;
    quarterword type, subtype;
    int size;
    const char* message;
  } cases[] = {
      {false, 40, 0, 4, "releasing a node of unknown type"},
      {false, whatsit_node, 9, 2, "releasing an extension node of unknown kind"},
      {true, style_node, 0, 3, "copying a node that is never copied"},
      {true, ord_noad, 0, 4, "copying a node that is never copied"},
      {true, 40, 0, 4, "copying a node that is never copied"},
      {true, whatsit_node, 9, 2, "copying an extension node of unknown kind"},
  };
  for (auto& c : cases) {
    pointer p = node(c.type, c.subtype, c.size);
    // EXPECT_EXIT runs its statement in a child process, so the fatal stop and the redirected
    // terminal leave this process untouched and the loop can go on. The redirection sits inside
    // the statement because only the child's standard error is searched for the message.
    if (c.copy)
      EXPECT_EXIT((terminal_to_stderr(), copynodelist(p)), ::testing::ExitedWithCode(1),
                  c.message);
    else
      EXPECT_EXIT((terminal_to_stderr(), flushnodelist(p)), ::testing::ExitedWithCode(1),
                  c.message);
  }
}
