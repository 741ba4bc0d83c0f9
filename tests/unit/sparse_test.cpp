// The sparse register arrays: lookup and creation, release of elements and index nodes,
// local and global assignment through groups, tracing and the register-number limit.
#include "group_fixture.h"

using namespace std::string_literals;

using namespace xryl_test;

namespace {

// Exercises the life of sparse register elements: they are found or made by kind and number in a
// tree of index nodes under saroot, and they vanish, with index nodes left empty, once they hold
// the default value and nothing refers to them. findsaelement leaves its answer in the global
// curptr, so a result needed later must be copied before the next look-up. Leaks show up as a
// difference in varused or dynused against a count taken earlier in the test. Scoping tests open a
// group with newsavelevel, assign, and let unsave put the old values back.
struct Sparse : GroupFixture {
  void SetUp() override {
    GroupFixture::SetUp();
    Xrylmode = 1;
    set_register_limit(true);
  }
  // An empty hbox node.
  static pointer newbox() {
    const pointer box = getnode(7);
    for (int k = 1; k < 7; ++k) mem[box + k].bits = 0;
    type(box) = subtype(box) = 0;
    // Set separately because the loop stores zero bits, which need not equal null.
    link(box + 5) = null;
    return box;
  }
  // The element of kind t and number n, made if missing, held for the test's duration.
  static pointer held(int t, int n) {
    findsaelement(t, n, true);
    // The extra reference keeps the element in the tree even at its default value, so the returned
    // pointer stays valid across assignments and unsave.
    add_sa_ref(curptr);
    return curptr;
  }
};

TEST_F(Sparse, LookupWithoutCreationMakesNothing) {
  const int before = varused;
  for (int t = kind_int; t <= kind_mark_class; ++t) {
    findsaelement(t, 300, false);
    EXPECT_EQ(curptr, null);
    EXPECT_EQ(saroot[t], null);
  }
  // A tree that exists but lacks the number.
  const pointer p = held(kind_int, 300);
  findsaelement(kind_int, 301, false);
  EXPECT_EQ(curptr, null);
  findsaelement(kind_int, 300 + 4096, false);
  EXPECT_EQ(curptr, null);
  findsaelement(kind_int, 300, false);
  EXPECT_EQ(curptr, p);
  // One element costs four index nodes plus its own word node; the failed look-ups of 301 and 4396
  // added nothing.
  EXPECT_EQ(varused, before + 4 * index_node_size + word_node_size);
}

TEST_F(Sparse, DefaultValueWithNoHolderLeavesNoTrace) {
  const int before = varused;
  const int zero_refs = glue_ref_count(zero_glue_spec);
  struct Case {
    int kind;
    int n;
  } cases[] = {{kind_int, 300}, {kind_dimen, 32767}, {kind_glue, 256}, {kind_box, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    findsaelement(c.kind, c.n, true);
    // Integers and dimensions store a word through sawdef, the other kinds a pointer through
    // sadef. sadef takes over one reference to the glue it is given, hence the add_glue_ref before
    // it.
    if (c.kind < kind_glue) sawdef(curptr, 0);
    else if (c.kind < kind_box) add_glue_ref(zero_glue_spec), sadef(curptr, zero_glue_spec);
    else sadef(curptr, null);
    EXPECT_EQ(saroot[c.kind], null);
    EXPECT_EQ(varused, before);
  }
  EXPECT_EQ(glue_ref_count(zero_glue_spec), zero_refs);
}

TEST_F(Sparse, ElementsSitUnderFourIndexLevels) {
  const pointer a = held(kind_box, 4095);
  const pointer b = held(kind_box, 4096);
  // Climbs k parent links; from an element, three steps reach a child of the root and four the
  // root itself.
  auto up = [](pointer p, int k) {
    while (k-- > 0) p = parent(p);
    return p;
  };
  EXPECT_EQ(up(a, 4), saroot[kind_box]);
  EXPECT_EQ(up(b, 4), saroot[kind_box]);
  EXPECT_EQ(parent(saroot[kind_box]), null);
  EXPECT_NE(up(a, 3), up(b, 3));  // different second-level nodes
  EXPECT_EQ(used_slots(saroot[kind_box]), 2);
  EXPECT_EQ(rendered([&] { printsanum(b); }), "4096");
  EXPECT_EQ(rendered([&] { printsanum(a); }), "4095");
  findsaelement(kind_mark_class, 7, true);
  const pointer m = curptr;
  // A mark class element carries five mark pointers rather than one value, and all must start out
  // null.
  for (int t = 0; t < 5; ++t) EXPECT_EQ(sa_mark(m, t), null);
}

// A shorthand control sequence holds its register at the default value until the
// control sequence gets another meaning.
TEST_F(Sparse, ShorthandKeepsElementAlive) {
  const int before = varused;
  const int cs = hash_base + 11;
  findsaelement(kind_dimen, 1000, true);
  const pointer p = curptr;
  // This reference belongs to the control sequence defined next; eqdefine gives it up when the
  // meaning is replaced, and the element, already at zero, then goes.
  add_sa_ref(p);
  eqdefine(cs, cmd_register, p);
  sawdef(p, 0);
  findsaelement(kind_dimen, 1000, false);
  EXPECT_EQ(curptr, p);
  eqdefine(cs, cmd_register, 1);  // a plain register command
  EXPECT_EQ(saroot[kind_dimen], null);
  EXPECT_EQ(varused, before);
}

TEST_F(Sparse, LocalAssignmentIsRestoredAndFreed) {
  const int before = varused;
  const int base = saveptr;
  struct Case {
    int kind;
    int32_t value;
  } cases[] = {{kind_int, 5}, {kind_dimen, -65536}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    newsavelevel(simple_group);
    findsaelement(c.kind, 700, true);
    sawdef(curptr, c.value);
    sawdef(curptr, c.value + 1);  // saved once
    newsavelevel(simple_group);
    findsaelement(c.kind, 700, false);
    // Zero is the default, yet the element must survive here because the inner group's saved value
    // still has to be restored into it. For the first case the values run 5, 6, 0, back to 6 at
    // the first unsave, then 0 at the second, which frees it.
    sawdef(curptr, 0);
    unsave();
    findsaelement(c.kind, 700, false);
    ASSERT_NE(curptr, null);
    EXPECT_EQ(int_value(curptr), c.value + 1);
    unsave();
    EXPECT_EQ(saroot[c.kind], null);
    EXPECT_EQ(varused, before);
    EXPECT_EQ(saveptr, base);
    EXPECT_EQ(sachain, null);
    EXPECT_EQ(salevel, level_zero);
  }
}

TEST_F(Sparse, ZeroIsSavedInTheShortRecord) {
  const pointer p = held(kind_int, 999);
  newsavelevel(simple_group);
  sawdef(p, 12);
  ASSERT_NE(sachain, null);
  // A saved zero needs no value field: the key alone says so. A nonzero value such as the 3 below
  // takes a record with the element's own key and the value in saved_int.
  EXPECT_EQ(sparse_key(sachain), saved_zero_key);
  EXPECT_EQ(link(sachain), null);  // one record for the group
  unsave();
  EXPECT_EQ(int_value(p), 0);
  gsawdef(p, 3);
  newsavelevel(simple_group);
  sawdef(p, 4);
  EXPECT_EQ(sparse_key(sachain), sparse_key(p));
  EXPECT_EQ(saved_int(sachain), 3);
  unsave();
  EXPECT_EQ(int_value(p), 3);
}

// Local, then global, then local again in one group: the global value is what remains,
// and every glue reference comes back to where it was.
TEST_F(Sparse, GlobalBetweenLocalsInOneGroup) {
  const int zero_refs = glue_ref_count(zero_glue_spec);
  const int before = varused;
  const pointer g = newglue(3 * 65536);
  newsavelevel(simple_group);
  findsaelement(kind_glue, 400, true);
  const pointer p = curptr;
  sadef(p, newglue(65536));
  // Ownership of g passes to the register here. A count equal to null means exactly one reference,
  // which is what must remain after the group ends.
  gsadef(p, g);
  sadef(p, newglue(2 * 65536));
  unsave();
  findsaelement(kind_glue, 400, false);
  ASSERT_EQ(curptr, p);
  EXPECT_EQ(value_ptr(p), g);
  EXPECT_EQ(def_level(p), level_one);
  EXPECT_EQ(glue_ref_count(g), null);
  EXPECT_EQ(glue_ref_count(zero_glue_spec), zero_refs);
  // What is left is the four-word specification g, four index nodes and the element; both local
  // glues and the save record are gone.
  EXPECT_EQ(varused, before + 4 + 4 * index_node_size + pointer_node_size);
  add_glue_ref(zero_glue_spec);
  gsadef(p, zero_glue_spec);  // back to the default: everything goes, g too
  EXPECT_EQ(saroot[kind_glue], null);
  EXPECT_EQ(varused, before);
  EXPECT_EQ(glue_ref_count(zero_glue_spec), zero_refs);
}

TEST_F(Sparse, BoxesAndTokenListsAreReleasedOutOfScope) {
  const int vars = varused, words = dynused;
  newsavelevel(simple_group);
  findsaelement(kind_box, 512, true);
  sadef(curptr, newbox());
  findsaelement(kind_toks, 513, true);
  sadef(curptr, newtokens(2816 + 'q'));
  unsave();
  EXPECT_EQ(saroot[kind_box], null);
  EXPECT_EQ(saroot[kind_toks], null);
  EXPECT_EQ(varused, vars);
  EXPECT_EQ(dynused, words);
}

TEST_F(Sparse, ReassigningTheSameGlueTracesOnce) {
  int_par(trace_assignments) = 1;
  const pointer g = newglue(65536);
  const pointer p = held(kind_glue, 300);
  gsadef(p, g);
  // Reading the output here discards the trace of the global assignment, so the final comparison
  // sees only the reassignment.
  output();
  const int refs = glue_ref_count(g);
  add_glue_ref(g);  // the caller's reference
  sadef(p, g);
  // Assigning the glue already present must drop the caller's reference, or the count would stay
  // one too high.
  EXPECT_EQ(glue_ref_count(g), refs);
  const std::string reg = rendered([&] { printcmdchr(cmd_register, p); });
  const std::string spec = rendered([&] { printspec(g, s_grp_unit_pt); });
  EXPECT_EQ(output(), "{reassigning "s + reg + "=" + spec + "}\n");
}

TEST_F(Sparse, RestoreTraceShowsTheRegister) {
  int_par(trace_group_restores) = 1;
  const pointer p = held(kind_int, 321);
  newsavelevel(simple_group);
  sawdef(p, 8);
  output();
  unsave();
  const std::string reg = rendered([&] { printcmdchr(cmd_register, p); });
  EXPECT_EQ(output(), "{restoring "s + reg + "=0}\n");
  const pointer b = held(kind_box, 258);
  newsavelevel(simple_group);
  sadef(b, newbox());
  // The local assignment left a save record, but the global one outranks it. unsave therefore
  // discards the saved value and reports "keeping" with the current void box instead of
  // "restoring".
  gsadef(b, null);
  output();
  unsave();
  const std::string box = rendered([] { printcmdchr(cmd_make_box, 0); });
  EXPECT_EQ(output(), "{keeping "s + box + "258=void}\n"s);
}

TEST_F(Sparse, RegisterNumberLimitDependsOnTheMode) {
  struct Case {
    bool extended;
    int n;
    int result;
    str_number help;
  } cases[] = {
      {false, 255, 255, 0},
      {false, 256, 0, s_bad_register_code_help_compat},
      {true, 32767, 32767, 0},
      {true, 32768, 0, s_bad_register_code_help_extended},
      {true, -1, 0, s_bad_register_code_help_extended},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    set_register_limit(c.extended);
    // The error history and help lines are globals, so they are cleared for each case; otherwise
    // one rejected number would affect the checks of the next.
    history = run_clean;
    helpline[0] = helpline[1] = 0;
    // A number outside the range is reported and replaced by 0: 256 fails under the limit of 255
    // but would pass under the extended limit of 32767.
    EXPECT_EQ(checkregisternum(c.n), c.result);
    const std::string shown = output();
    if (c.help == 0) {
      EXPECT_EQ(history, run_clean);
      EXPECT_EQ(shown, "");
    } else {
      EXPECT_EQ(history, run_errors);
      EXPECT_NE(shown.find("Bad register number"s), std::string::npos);
      EXPECT_NE(shown.find("(" + std::to_string(c.n) + ")"), std::string::npos);
      EXPECT_EQ(helpline[1], c.help);  // the first help line shown
      EXPECT_EQ(helpline[0], s_bad_register_code_help_zeroed);
    }
  }
}

}  // namespace
