// Seekwell's font-name map: the map files on the map path, comments, includes and their
// warnings, look-ups with the suffix rules, and font searches that go through aliases.
#include <string>
#include <vector>
#include "search_fixture.h"

using namespace xryl;
using skwtest::take;
using skwtest::take_list;

namespace {

struct FontMap : skwtest::SearchTest {
  void SetUp() override {
    SearchTest::SetUp();
    skw_fontmap_forget();
    setenv("RYLFONTMAPS", (at("maps") + ";" + at("maps2")).c_str(), 1);
    setenv("GLYFONTS", at("fonts").c_str(), 1);
    mkdirs("maps");
    mkdirs("fonts");
  }
  void TearDown() override {
    skw_fontmap_forget();
    unsetenv("RYLFONTMAPS");
    SearchTest::TearDown();
  }
  std::vector<std::string> lookup(const char* name) { return take_list(skw_fontmap_lookup(name)); }
  // The warnings of reading the map (it is read on the first look-up).
  std::string read_map() {
    capture();
    take_list(skw_fontmap_lookup("anything"));
    return stop_capture();
  }
};

using names = std::vector<std::string>;

TEST_F(FontMap, AliasesAndSuffixes) {
  write("maps/rylfonts.map",
        "realname alias\n"
        "other.olf alias2\n"
        "first dup\n"
        "second dup\n");
  EXPECT_EQ(lookup("alias"), names{"realname"});
  EXPECT_EQ(lookup("ALIAS"), names{"realname"});             // letter case does not matter
  EXPECT_EQ(lookup("alias.gly"), names{"realname.gly"});     // the suffix is carried over
  EXPECT_EQ(lookup("alias2.gly"), names{"other.olf"});       // unless the name has its own
  EXPECT_EQ(lookup("dup.gly"), (names{"first.gly", "second.gly"}));  // in map order
  EXPECT_EQ(skw_fontmap_lookup("realname"), nullptr);
  EXPECT_EQ(skw_fontmap_lookup("nothing.gly"), nullptr);
}

TEST_F(FontMap, AFontRequestTriesItsAliases) {
  write("maps/rylfonts.map", "realname alias\n");
  write("fonts/realname.gly", "x");
  EXPECT_EQ(take(skw_find_file("alias", skw_gly_format, false)), at("fonts/realname.gly"));
  EXPECT_EQ(take(skw_find_file("alias.gly", skw_gly_format, false)), at("fonts/realname.gly"));
  // Only font kinds consult the map.
  write("maps/rylfonts.map", "realname story\n");
  skw_fontmap_forget();
  write("fonts/realname.ryl", "x");
  setenv("RYLINPUTS", at("fonts").c_str(), 1);
  EXPECT_EQ(take(skw_find_file("story", skw_ryl_format, false)), "<null>");
}

// A map line pointing at a font file of another kind is no metric file: the search skips
// it (and a missing metric file may then be made from that font by the generator).
TEST_F(FontMap, AnAliasNamingAFileOfAnotherKindIsNoAnswer) {
  write("fonts/serif.ttf", "x");
  write("maps/rylfonts.map", at("fonts/serif.ttf") + " myserif\nrealname myserif\n");
  write("fonts/realname.gly", "x");
  EXPECT_EQ(take(skw_find_file("myserif", skw_gly_format, false)), at("fonts/realname.gly"));
  write("maps/rylfonts.map", at("fonts/serif.ttf") + " myserif\n");
  skw_fontmap_forget();
  EXPECT_EQ(take(skw_find_file("myserif", skw_gly_format, false)), "<null>");
}

TEST_F(FontMap, EveryMapOnThePathInPathOrder) {
  write("maps/rylfonts.map", "one alias\n");
  write("maps2/rylfonts.map", "two alias\nthree extra\n");
  EXPECT_EQ(lookup("alias"), (names{"one", "two"}));
  EXPECT_EQ(lookup("extra"), names{"three"});
}

TEST_F(FontMap, Comments) {
  write("maps/rylfonts.map",
        "% a whole line\n"
        "   \t\n"
        "  spaced   indented  \n"
        "a%b cut % here %\n"
        "real3 al3 @c the rest @c\n"
        "r4 @c al4\n"
        "crlf alcr\r\n");
  EXPECT_EQ(lookup("indented"), names{"spaced"});
  EXPECT_EQ(lookup("cut"), names{"a%b"});  // cut at the last "%" only
  EXPECT_EQ(lookup("al3"), names{"real3"});
  EXPECT_EQ(lookup("alcr"), names{"crlf"});
  EXPECT_EQ(skw_fontmap_lookup("al4"), nullptr);
}

TEST_F(FontMap, Warnings) {
  std::string map = at("maps/rylfonts.map");
  write("maps/rylfonts.map",
        "lonely\n"
        "include\n"
        "include nowhere.map\n"
        "fine alias\n");
  EXPECT_EQ(read_map(),
            "warning: " + map + ":1: Fontname alias missing for filename `lonely'.\n"
            "warning: " + map + ":2: Filename argument for include directive missing.\n"
            "warning: " + map + ":3: Can't find fontname include file `nowhere.map'.\n");
  EXPECT_EQ(lookup("alias"), names{"fine"});
}

TEST_F(FontMap, Includes) {
  write("maps/rylfonts.map", "before alias\ninclude extra.map\nafter alias\n");
  write("maps2/extra.map", "middle alias\ninclude more\n");
  write("maps2/more.map", "deep deepalias\n");
  EXPECT_EQ(read_map(), "");
  EXPECT_EQ(lookup("alias"), (names{"before", "middle", "after"}));
  EXPECT_EQ(lookup("deepalias"), names{"deep"});
}

TEST_F(FontMap, AMapThatIncludesItselfIsReadOnce) {
  std::string extra = at("maps2/extra.map");
  write("maps/rylfonts.map", "top alias\ninclude extra\n");
  write("maps2/extra.map", "inner alias\ninclude extra.map\n");
  EXPECT_EQ(read_map(), "warning: " + extra +
                            ":2: Fontname include file `extra.map' is already being read, "
                            "skipped.\n");
  EXPECT_EQ(lookup("alias"), (names{"top", "inner"}));
}

}  // namespace
