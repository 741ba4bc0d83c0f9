// The save stack: local and global assignment across groups, reference counts of the
// values that go out of scope, after-group tokens, tracing, warnings and capacities.
#include <vector>
#include "control/showcmds.h"
#include "group_fixture.h"

using namespace std::string_literals;

using namespace xryl_test;

namespace {

using SaveStack = GroupFixture;

constexpr int count5 = count_base + 5;

TEST_F(SaveStack, LocalAssignmentsAreUndoneLevelByLevel) {
  eqworddefine(count5, 1);
  EXPECT_EQ(saveptr, 0);  // nothing to save at the outermost level
  newsavelevel(simple_group);
  eqworddefine(count5, 2);
  const int after_first = saveptr;
  newsavelevel(semi_simple_group);
  eqworddefine(count5, 3);
  const int after_second = saveptr;
  eqworddefine(count5, 4);  // the same group: saved only once
  EXPECT_EQ(saveptr, after_second);
  EXPECT_EQ(curlevel, 3);
  unsave();
  EXPECT_EQ(count(5), 2);
  EXPECT_EQ(curgroup, simple_group);
  EXPECT_EQ(int_region_levels[count5], 2);
  EXPECT_EQ(saveptr, after_first);
  unsave();
  EXPECT_EQ(count(5), 1);
  EXPECT_EQ(int_region_levels[count5], level_one);
  EXPECT_EQ(saveptr, 0);
  EXPECT_EQ(curlevel, level_one);
  EXPECT_EQ(curgroup, bottom_level);
}

TEST_F(SaveStack, GlobalAssignmentSurvivesEveryLevel) {
  const int glue_reg = skip_base + 3;
  const int before = varused;
  const int zero_refs = glue_ref_count(zero_glue_spec);
  newsavelevel(simple_group);
  newsavelevel(simple_group);
  eqworddefine(count5, 5);
  geqworddefine(count5, 7);
  const pointer g = newglue(65536);
  eqdefine(glue_reg, cmd_glue_ref, newglue(1));
  geqdefine(glue_reg, cmd_glue_ref, g);
  unsave();
  unsave();
  EXPECT_EQ(count(5), 7);
  EXPECT_EQ(equiv(glue_reg), g);
  EXPECT_EQ(eq_level(glue_reg), level_one);
  // The local glue and the zero specification's reference were both released.
  EXPECT_EQ(glue_ref_count(zero_glue_spec), zero_refs - 1);
  EXPECT_EQ(varused, before + 4);
}

TEST_F(SaveStack, ValuesOutOfScopeAreReleased) {
  const int vars = varused, words = dynused;
  const int zero_refs = glue_ref_count(zero_glue_spec);
  const int cs = hash_base + 7;  // an undefined control sequence
  newsavelevel(simple_group);
  eqdefine(glue_base + interword_glue, cmd_glue_ref, newglue(65536));
  eqdefine(glue_base + interword_glue, cmd_glue_ref, newglue(131072));  // frees the first
  EXPECT_EQ(varused, vars + 4);
  eqdefine(cs, cmd_call, newtokens(2816 + 'a'));
  const pointer shared = newtokens(2816 + 'b');
  add_token_ref(shared);  // also held elsewhere
  eqdefine(cs, cmd_long_call, shared);
  unsave();
  EXPECT_EQ(equiv(glue_base + interword_glue), zero_glue_spec);
  EXPECT_EQ(glue_ref_count(zero_glue_spec), zero_refs);
  EXPECT_EQ(eq_type(cs), cmd_undefined_cs);
  EXPECT_EQ(eq_level(cs), level_zero);
  EXPECT_EQ(varused, vars);
  EXPECT_EQ(token_ref_count(shared), null);  // our own reference is left
  EXPECT_EQ(dynused, words + 2);
}

// In extended mode an assignment of the value already there saves nothing; in
// compatibility mode it is saved and restored like any other.
TEST_F(SaveStack, EqualAssignmentDependsOnTheMode) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Xrylmode = mode;
    int_par(trace_assignments) = 1;
    count(5) = 9;
    newsavelevel(simple_group);
    const int base = saveptr;
    const int zero_refs = glue_ref_count(zero_glue_spec);
    eqworddefine(count5, 9);
    add_glue_ref(zero_glue_spec);  // the reference a caller hands over
    eqdefine(glue_base + interword_glue, cmd_glue_ref, zero_glue_spec);
    EXPECT_EQ(saveptr, mode == 1 ? base : base + 4);
    // Saved in compatibility mode: the saved word holds the old reference.
    EXPECT_EQ(glue_ref_count(zero_glue_spec), zero_refs + (mode == 1 ? 0 : 1));
    const std::string trace = output();
    const std::string reassigning = "{reassigning "s;
    if (mode == 1) {
      EXPECT_EQ(trace, reassigning + rendered([] { showeqtb(count5); }) + "}\n" +
                           reassigning +
                           rendered([] { showeqtb(glue_base + interword_glue); }) + "}\n");
    } else {
      EXPECT_EQ(trace.find(reassigning), std::string::npos);
    }
    unsave();
    EXPECT_EQ(count(5), 9);
    EXPECT_EQ(glue_ref_count(zero_glue_spec), zero_refs);
    EXPECT_EQ(saveptr, 0);
    int_par(trace_assignments) = 0;
  }
}

TEST_F(SaveStack, AssignmentTraceShowsOldAndNewValues) {
  int_par(trace_assignments) = 1;
  newsavelevel(simple_group);
  std::string old_value = rendered([] { showeqtb(count5); });
  eqworddefine(count5, 3);
  std::string new_value = rendered([] { showeqtb(count5); });
  EXPECT_EQ(output(), "{changing "s + old_value + "}\n{to "s + new_value + "}\n");
  old_value = new_value;
  geqworddefine(count5, 4);
  new_value = rendered([] { showeqtb(count5); });
  EXPECT_EQ(output(), "{globally changing "s + old_value + "}\n{to "s + new_value + "}\n");
  unsave();
  EXPECT_EQ(count(5), 4);
}

// A local value in an outer group, a local and then a global one in an inner group, and
// another local one after it: the restore trace shows the restoring and retaining cases.
TEST_F(SaveStack, RestoreTraceShowsRestoredAndRetainedValues) {
  int_par(trace_group_restores) = 1;
  count(5) = 1;
  newsavelevel(simple_group);
  eqworddefine(count5, 2);
  newsavelevel(simple_group);
  eqworddefine(count5, 6);
  geqworddefine(count5, 7);
  unsave();
  EXPECT_EQ(count(5), 7);
  const std::string shown7 = rendered([] { showeqtb(count5); });
  EXPECT_EQ(output(), "{keeping "s + shown7 + "}\n");
  eqworddefine(count5, 3);
  unsave();
  EXPECT_EQ(count(5), 7);
  EXPECT_EQ(output(), "{restoring "s + shown7 + "}\n{keeping "s + shown7 + "}\n");
}

// The tokens are read in the order they were saved: each on its own backed-up level in
// compatibility mode, all in one list in extended mode. Braces adjust alignstate.
TEST_F(SaveStack, AfterGroupTokensComeOutInOrder) {
  const halfword left = 256 + '{', letter = 2816 + 'x', right = 512 + '}';
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Xrylmode = mode;
    inputptr = 0;
    curinput = instaterecord{33, 0, 1, 1, 0, 0};
    alignstate = 1000000;
    saveforafter(letter);  // outside every group: dropped
    newsavelevel(simple_group);
    saveforafter(left);
    saveforafter(letter);
    saveforafter(right);
    unsave();
    EXPECT_EQ(inputptr, mode == 1 ? 1 : 3);
    EXPECT_EQ(alignstate, 1000000);  // one left and one right brace
    std::vector<halfword> read;
    instaterecord level = curinput;
    for (int k = inputptr;; --k) {
      for (pointer q = level.loc; q != null; q = link(q)) read.push_back(info(q));
      if (k == 1) break;
      level = inputstack[k - 1];
    }
    EXPECT_EQ(read, (std::vector<halfword>{left, letter, right}));
  }
}

TEST_F(SaveStack, GroupTraceNamesGroupLevelAndLine) {
  Xrylmode = 1;
  int_par(trace_groups) = 1;
  line = 3;
  newsavelevel(semi_simple_group);
  line = 4;
  newsavelevel(adjusted_hbox_group);
  line = 9;
  unsave();
  unsave();
  const std::string semi = "begin-end simple group (level "s;
  const std::string adj = "adjusting hbox group (level "s;
  const std::string open = "{opening "s;
  const std::string close = "{closing "s;
  EXPECT_EQ(output(), open + semi + "1) at line 3}\n"s +     //
                          open + adj + "2) at line 4}\n"s +  //
                          close + adj + "2) opened at line 4}\n"s + close + semi +
                          "1) opened at line 3}\n"s);
  EXPECT_EQ(saveptr, 0);
}

TEST_F(SaveStack, GroupNames) {
  struct Case {
    int code;
    std::string name;
  } cases[] = {
      {no_align_group, "noalign"s},    {math_choice_group, "math choice"s},
      {math_left_group, "math left"s}, {math_group, "math"s},
      {insert_group, "insertion"s},
  };
  for (const auto& c : cases) {
    newsavelevel(c.code);
    printgroup(true);
    EXPECT_EQ(output(), c.name + " group (level 2)"s);  // the level inside it
    unsave();
  }
  printgroup(true);
  EXPECT_EQ(output(), "outermost level"s);
}

// A group opened in the main file and closed inside a file read from there.
TEST_F(SaveStack, GroupEndingInAnotherFileWarns) {
  struct Case {
    int nesting;
    int history_before;
    int history_after;
    bool warned;
  } cases[] = {
      {0, run_clean, run_clean, false},
      {1, run_clean, run_warned, true},
      {1, run_errors, run_errors, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nesting);
    Xrylmode = 1;
    int_par(trace_nesting_problems) = c.nesting;
    history = c.history_before;
    inopen = 1;
    grpstack[1] = 0;
    curinput = instaterecord{1, 1, 1, 1, 0, 20};  // the main file
    line = 2;
    newsavelevel(simple_group);
    inputstack[0] = curinput;
    inputptr = 1;
    inopen = 2;
    grpstack[2] = curboundary;
    curinput = instaterecord{1, 2, 1, 1, 0, 21};  // the file it reads
    unsave();
    EXPECT_EQ(grpstack[2], 0);  // now records the enclosing boundary
    EXPECT_EQ(history, c.history_after);
    const std::string warning =
        "Warning: the simple group (level 1) opened at line 2 ended in a different file\n"s;
    EXPECT_EQ(output(), c.warned ? warning : "");
    curinput = inputstack[0];
    inputptr = 0;
    inopen = 0;
  }
}

TEST_F(SaveStack, OpenGroupsDisplay) {
  Xrylmode = 1;
  line = 1;
  newsavelevel(semi_simple_group);
  // An hbox to 10pt in vertical mode with a shift: the opener's three words first.
  saved(0) = 5 * 65536;  // box context: shifted by 5pt
  saved(1) = 0;          // an exact size
  saved(2) = 10 * 65536;
  saveptr += 3;
  line = 2;
  newsavelevel(adjusted_hbox_group);
  output();
  showsavegroups();
  const std::string prefix = "\n### "s;
  const std::string expected = prefix + "adjusting hbox group (level 2) opened at line 2 ("s +
                               rendered([] { printcmdchr(cmd_hmove, 0); }) + "5.0pt"s +
                               rendered([] { printcmdchr(cmd_make_box, 106); }) +
                               " to 10.0pt{)"s +  //
                               prefix + "begin-end simple group (level 1) opened at line 1 ("s +
                               rendered([] { printcmdchr(cmd_begin_group, 0); }) + ")" +  //
                               prefix + "outermost level"s;
  EXPECT_EQ(output(), expected);
  EXPECT_EQ(curlevel, 3);
  EXPECT_EQ(curgroup, adjusted_hbox_group);
  unsave();  // the closer finds the opener's words just below saveptr
  EXPECT_EQ(saved(-1), 10 * 65536);
  EXPECT_EQ(saved(-3), 5 * 65536);
}

TEST_F(SaveStack, CapacityOverflowsAreFatal) {
  std::fclose(capture);
  capture = nullptr;
  termout = stderr;  // the death tests match what the child writes to stderr
  for (int k = 0; k < 254; ++k) newsavelevel(simple_group);
  EXPECT_EQ(curlevel, 255);
  EXPECT_EXIT(newsavelevel(simple_group), ::testing::ExitedWithCode(1), "grouping levels=255"s);
  init_savestack();
  savesize = 20;
  EXPECT_EXIT(
      {
        newsavelevel(simple_group);
        for (int k = 0; k < 20; ++k) eqworddefine(count_base + k, 1);
      },
      ::testing::ExitedWithCode(1), "save size=20"s);
  EXPECT_EXIT(unsave(), ::testing::ExitedWithCode(1), "closing a group at the outermost level"s);
}

}  // namespace
