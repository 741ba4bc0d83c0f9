// Seekwell's file kinds: the engine's rows, building a kind's search path, finding a
// file under the suffix rules, the generation switches and the name helpers.
#include "search_fixture.h"

using namespace xryl;
using namespace skwtest;

namespace {

using KindTest = SearchTest;

// Each number is written out beside its constant, so a renumbered or reordered table fails here. A
// null first suffix means the kind has none, and looking the kind up by its type name must lead
// back to the same row.
TEST_F(KindTest, EngineRowsHaveTheirNumbers) {
  struct Row {
    int number, constant;
    const char* type;
    const char* first_suffix;  // null: none
    bool suffix_only, binary;
  } rows[] = {
      {3, skw_gly_format, "gly", ".gly", true, true},
      {8, skw_cnf_format, "cnf", ".cnf", false, false},
      {9, skw_db_format, "ls-R", "ls-R", false, false},
      {10, skw_fmt_format, "fmt", ".fmt", false, true},
      {11, skw_map_format, "map", ".map", false, false},
      {26, skw_ryl_format, "ryl", ".ryl", false, false},
      {28, skw_pool_format, "rylpool", ".pool", false, false},
      {38, skw_quelm_format, "quelm files", nullptr, false, false},
  };
  for (auto& r : rows) {
    EXPECT_EQ(r.number, r.constant);
    const skw_kind_info& k = skw_kinds[r.number];
    EXPECT_STREQ(k.type, r.type);
    if (r.first_suffix) EXPECT_STREQ(k.suffix[0], r.first_suffix) << r.type;
    else EXPECT_EQ(k.suffix[0], nullptr) << r.type;
    EXPECT_EQ(k.suffix_search_only, r.suffix_only) << r.type;
    EXPECT_EQ(k.binary, r.binary) << r.type;
    EXPECT_EQ(skw_kind_by_type(r.type), r.number);
  }
  EXPECT_STREQ(skw_kinds[skw_fmt_format].alt_suffix[0], ".xfmt");
  EXPECT_STREQ(skw_kinds[skw_fmt_format].alt_suffix[1], ".xfm");
}

// EXPECT_EXIT runs the call in a child process, so the fatal exit does not end the test program.
// The expected text is a regular expression, hence the escaped dot. The two calls cover a number
// above the table and one below it.
TEST_F(KindTest, UnknownKindIsFatal) {
  EXPECT_EXIT(skw_init_format(42), ::testing::ExitedWithCode(1),
              "xryl: fatal: skw_init_format: Unknown format 42\\.");
  EXPECT_EXIT(skw_find_file("x", -1, false), ::testing::ExitedWithCode(1),
              "Unknown format -1\\.");
}

TEST_F(KindTest, SearchPathSources) {
  // "{generic,}//" gives "generic//" and, with the empty alternative, "///".
  const std::string ryl_default = ".;/Ryl/share/rylzo/ryl/generic//;/Ryl/share/rylzo/ryl///";
  // The trailing ";" leaves an empty element to be filled by the built-in default. The environment
  // value ".;" chains the same way: its gap takes "c1;", whose own gap takes the default. A value
  // without a gap, such as ".", is used alone.
  write("cnf/rylzo.cnf", "RYLINPUTS = c1;\nGLYFONTS = g-cnf\n");
  struct Case {
    const char* var;
    const char* value;
    int kind;
    std::string expected;
  } cases[] = {
      {nullptr, nullptr, skw_ryl_format, "c1;" + ryl_default},
      {"RYLINPUTS", ".;", skw_ryl_format, ".;c1;" + ryl_default},
      {"RYLINPUTS", ".", skw_ryl_format, "."},
      {"RYLINPUTS_xryl", "q", skw_ryl_format, "q"},
      {"RYLINPUTS", "", skw_ryl_format, "c1;" + ryl_default},  // empty counts as unset
      {"RYLFONTS", "e", skw_gly_format, "e"},  // GLYFONTS is not set in the environment
      {"GLYFONTS", "", skw_gly_format, "g-cnf"},
  };
  for (auto& c : cases) {
    // Everything is forgotten between cases so that a path worked out for the previous one cannot
    // answer. The program name has to be set again before the search path is built.
    skw_forget_all();
    skw_set_program_name("/opt/ryl/bin/xryl", "xryl");
    if (c.var) setenv(c.var, c.value, 1);
    EXPECT_EQ(std::string(skw_init_format(c.kind)), c.expected) << (c.var ? c.var : "-");
    if (c.var) unsetenv(c.var);
  }
}

TEST_F(KindTest, QualifiedEnvironmentBeatsPlainAndResetRecomputes) {
  setenv("RYLINPUTS", "plain", 1);
  setenv("RYLINPUTS_other", "for-other", 1);
  EXPECT_STREQ(skw_init_format(skw_ryl_format), "plain");
  // This is copied into a string because it is compared after the reset, when the library's own
  // text may have been replaced.
  std::string cnf = skw_init_format(skw_cnf_format);
  skw_reset_program_name("other");
  EXPECT_STREQ(skw_init_format(skw_ryl_format), "for-other");
  // Changing the program makes the document path follow RYLINPUTS_other, but the path of the
  // configuration files stays as it was.
  EXPECT_EQ(std::string(skw_init_format(skw_cnf_format)), cnf);
}

TEST_F(KindTest, PathTraceNamesItsSource) {
  setenv("RYLINPUTS", "here", 1);
  // The trace appears while the path is being built, so the flag must be set before the first
  // request for this kind.
  skw_debug = skw_debug_paths;
  capture();
  skw_init_format(skw_ryl_format);
  std::string err = stop_capture();
  EXPECT_NE(err.find("kdebug:Search path for ryl files (from RYLINPUTS environment variable)\n"
                     "kdebug:  = here\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("kdebug:  default suffixes = .ryl\n"), std::string::npos) << err;
  EXPECT_NE(err.find("kdebug:  runtime generation program = mkrylryl\n"), std::string::npos);
  EXPECT_NE(err.find("kdebug:  numeric format value = 26\n"), std::string::npos);
}

// Each case puts files in root/f, points the kind's variable there and asks for a name.
TEST_F(KindTest, SuffixRules) {
  // A name is tried with the default suffix first and then as it stands, so "story.txt.ryl" beats
  // "story.txt". A name already ending in one of the kind's suffixes, main or alternative and in
  // either letter case, is taken as it is: "A.RYL" wins over "A.RYL.ryl". A kind marked
  // suffix-only skips the bare name even when the file must exist.
  struct Case {
    int kind;
    const char* var;
    std::vector<const char*> files;
    const char* name;
    bool must_exist;
    const char* expected;  // relative to root/f, or null for not found
  } cases[] = {
      {skw_gly_format, "GLYFONTS", {"cmr"}, "cmr", true, nullptr},  // never the bare name
      {skw_gly_format, "GLYFONTS", {"cmr", "cmr.gly"}, "cmr", false, "cmr.gly"},
      {skw_ryl_format, "RYLINPUTS", {"story.txt", "story.txt.ryl"}, "story.txt", false,
       "story.txt.ryl"},
      {skw_ryl_format, "RYLINPUTS", {"story.txt"}, "story.txt", false, "story.txt"},
      {skw_ryl_format, "RYLINPUTS", {"A.RYL", "A.RYL.ryl"}, "A.RYL", false, "A.RYL"},
      {skw_fmt_format, "RYLFORMATS", {"plain.xfmt", "plain.xfmt.fmt"}, "plain.xfmt", false,
       "plain.xfmt"},
      {skw_fmt_format, "RYLFORMATS", {"plain.fmt"}, "plain", false, "plain.fmt"},
  };
  for (auto& c : cases) {
    skw_forget_all();
    skw_set_program_name("/opt/ryl/bin/xryl", "xryl");
    // The folder is emptied so that a file left by an earlier case cannot satisfy this one.
    std::system(("rm -rf " + at("f")).c_str());
    for (const char* f : c.files) write(std::string("f/") + f);
    setenv(c.var, at("f").c_str(), 1);
    std::string expected = c.expected ? at(std::string("f/") + c.expected) : "<null>";
    EXPECT_EQ(take(skw_find_file(c.name, c.kind, c.must_exist)), expected) << c.name;
    unsetenv(c.var);
  }
}

TEST_F(KindTest, MustExistSearchesTheDiskWhereTheListingIsSilent) {
  // The listing covers root/fonts but does not know cmr.gly, which is on disk.
  write("fonts/ls-R", "./:\nother.gly\n");
  // Both files are on disk, so the differing results below come from the listing alone: it names
  // other.gly and omits cmr.gly.
  write("fonts/cmr.gly");
  write("fonts/other.gly");
  setenv("RYLZODBS", at("fonts").c_str(), 1);
  setenv("GLYFONTS", at("fonts").c_str(), 1);
  EXPECT_EQ(take(skw_find_file("other", skw_gly_format, false)), at("fonts/other.gly"));
  EXPECT_EQ(take(skw_find_file("cmr", skw_gly_format, false)), "<null>");
  // Only the must-exist request goes on to the disk after the listing has failed to name the file.
  EXPECT_EQ(take(skw_find_file("cmr", skw_gly_format, true)), at("fonts/cmr.gly"));
}

// Three sources are ranked here: the built-in setting, then the configuration, then the command
// line. A change from a lower source than the one recorded is ignored, so the last word does not
// depend on the order of calls.
TEST_F(KindTest, GenerationSwitchPriorities) {
  // Start-up: metric files on, document input off, both at the lowest priority.
  EXPECT_TRUE(skw_kinds[skw_gly_format].program_enabled);
  EXPECT_FALSE(skw_kinds[skw_ryl_format].program_enabled);
  setenv("MKRYLRYL", "1", 1);
  setenv("MKRYLGLY", "0", 1);
  // The MKRYL variables are read when a kind is initialised, so they have to be set before these
  // calls.
  skw_init_format(skw_ryl_format);
  skw_init_format(skw_gly_format);
  EXPECT_TRUE(skw_kinds[skw_ryl_format].program_enabled);
  // A switch taken from the environment is recorded at the configuration's level, which lets the
  // command line still override it.
  EXPECT_EQ(skw_kinds[skw_ryl_format].program_enable_level, skw_src_cnf);
  EXPECT_FALSE(skw_kinds[skw_gly_format].program_enabled);
  skw_makeryl_option("RYL", false);
  EXPECT_FALSE(skw_kinds[skw_ryl_format].program_enabled);
  skw_set_program_enabled(skw_ryl_format, true, skw_src_cnf);  // lower: ignored
  EXPECT_FALSE(skw_kinds[skw_ryl_format].program_enabled);
  skw_makeryl_option("gly", true);
  EXPECT_TRUE(skw_kinds[skw_gly_format].program_enabled);
  // An unknown type name is not fatal and leaves the metric switch as it was.
  skw_makeryl_option("nonsense", false);
  EXPECT_TRUE(skw_kinds[skw_gly_format].program_enabled);
  EXPECT_EQ(skw_make_ryl(skw_gly_format, "cmr"), nullptr);  // no generation yet
}

// A suffix starts at the last dot after the last separator, so the dot in "./x.y/z" does not count
// and "a.b.c" gives "c". For ".hidden" the whole name is suffix and nothing remains. A leading
// backslash or a drive letter makes a name absolute; a leading "./" or "../" counts only when
// relative names are asked for.
TEST_F(KindTest, NameHelpers) {
  struct Case {
    const char* name;
    bool absolute, absolute_or_relative;
    const char* suffix;  // null: none
    const char* without;
  } cases[] = {
      {"/a/b.ryl", true, true, "ryl", "/a/b"},
      {"\\a", true, true, nullptr, "\\a"},
      {"c:x", true, true, nullptr, "c:x"},
      {"./x.y/z", false, true, nullptr, "./x.y/z"},
      {"../z.gly", false, true, "gly", "../z"},
      {".hidden", false, false, "hidden", ""},
      {"a.b.c", false, false, "c", "a.b"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(skw_absolute_p(c.name, false), c.absolute) << c.name;
    EXPECT_EQ(skw_absolute_p(c.name, true), c.absolute_or_relative) << c.name;
    const char* s = find_suffix(c.name);
    // EXPECT_STREQ accepts two null pointers as equal, which covers the names without a suffix.
    EXPECT_STREQ(s, c.suffix) << c.name;
    EXPECT_EQ(take(remove_suffix(c.name)), c.without) << c.name;
  }
}

TEST_F(KindTest, OpenAndCloseOrDie) {
  EXPECT_EXIT(xfopen(at("missing/file").c_str(), "r"), ::testing::ExitedWithCode(1),
              "xryl: .*/missing/file: No such file or directory");
  // Unlike xfopen, this variant returns null on failure and lets the caller go on.
  EXPECT_EQ(skw_xfopen_report(at("missing/file").c_str(), "r"), nullptr);
  write("there", "x");
  skw_debug = skw_debug_fopen;
  capture();
  std::FILE* f = xfopen(at("there").c_str(), "r");
  xfclose(f, "there");
  std::string err = stop_capture();
  // The match stops at "0x" because the address differs from run to run.
  EXPECT_NE(err.find("kdebug:fopen(" + at("there") + ", r) => 0x"), std::string::npos) << err;
  EXPECT_NE(err.find("kdebug:fclose(0x"), std::string::npos) << err;
  EXPECT_NE(err.find(") => 0\n"), std::string::npos) << err;
}

}  // namespace
