// Seekwell's path search: subdirectory expansion, the element cache, move-to-front,
// readability, the ls-R database with its aliases, and the search log.
#include <algorithm>
#include "search_fixture.h"

using namespace xryl;
using namespace skwtest;

namespace {

using PathTest = SearchTest;

// The list is returned by value, so a test may sort its result freely; calling it again shows the
// order the directories have at that moment.
std::vector<std::string> dirs_of(const std::string& element) {
  return skw_element_dirs(element.c_str());
}

// `.c` is left out together with its child `f`, although that child's own name is not hidden, and
// the plain file adds no entry.
TEST_F(PathTest, DoubleSlashListsTheTreeButNotHiddenDirectories) {
  mkdirs("a/b/d/e");
  mkdirs("a/.c/f");
  write("a/file");
  std::vector<std::string> got = dirs_of(at("a//"));
  // This stops the test on an empty list, where got[0] below would be out of bounds.
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], at("a/"));  // the base comes first, then what lies below it
  // Apart from the base, the order of the directories is left open, so the full comparison works
  // on a sorted copy.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{at("a/"), at("a/b/"), at("a/b/d/"), at("a/b/d/e/")}));
}

// The "//" stands for zero, one or three levels here (a/fonts, a/x/fonts, a/x/y/z/fonts).
// `nofonts` must not match: the last component is compared whole, not as a suffix.
TEST_F(PathTest, DoubleSlashInTheMiddleFindsEveryMatchingDirectory) {
  mkdirs("a/fonts");
  mkdirs("a/x/fonts");
  mkdirs("a/x/y/z/fonts");
  mkdirs("a/x/nofonts");
  std::vector<std::string> got = dirs_of(at("a//fonts"));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{at("a/fonts/"), at("a/x/fonts/"),
                                           at("a/x/y/z/fonts/")}));
}

// A directory comes back with exactly one slash at its end, whether or not the element had one.
TEST_F(PathTest, PlainElements) {
  mkdirs("p");
  write("f");
  EXPECT_EQ(dirs_of(at("p")), (std::vector<std::string>{at("p/")}));
  EXPECT_EQ(dirs_of(at("p/")), (std::vector<std::string>{at("p/")}));
  EXPECT_TRUE(dirs_of(at("f")).empty());        // not a directory
  EXPECT_TRUE(dirs_of(at("missing//")).empty());  // missing trees are skipped silently
  EXPECT_TRUE(dirs_of("").empty());
}

// The link a/b/up leads back to a, so following it would list a/b/up/, a/b/up/b/ and so on without
// end. The expected list has no entry for the link at all.
TEST_F(PathTest, LinkToAnAncestorDoesNotLoop) {
  mkdirs("a/b");
  ASSERT_EQ(symlink("..", at("a/b/up").c_str()), 0);
  std::vector<std::string> got = dirs_of(at("a//"));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{at("a/"), at("a/b/")}));
}

// x lies in a/c alone, which makes its directory the one that must move; y lies in both a/b and
// a/c, so the answer for y depends on the order left by the search for x.
TEST_F(PathTest, HitMovesItsDirectoryToTheFront) {
  write("a/b/y");
  write("a/c/x");
  write("a/c/y");
  std::string elt = at("a//");
  std::vector<std::string> before = dirs_of(elt);
  // The three are a/, a/b/ and a/c/.
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(take(skw_path_search(elt.c_str(), "x", false)), at("a/c/x"));
  EXPECT_EQ(dirs_of(elt)[0], at("a/c/"));
  // y is in both: the directory that answered last time is tried first.
  EXPECT_EQ(take(skw_path_search(elt.c_str(), "y", false)), at("a/c/y"));
}

// `none` does not exist and is passed over without ending the search. A single search stops at the
// first match in path order, while the search for all matches goes on and keeps that order.
TEST_F(PathTest, SearchOrderAndAllMatches) {
  write("one/f");
  write("two/f");
  write("two/g");
  std::string path = at("none") + ";" + at("one") + ";" + at("two");
  EXPECT_EQ(take(skw_path_search(path.c_str(), "f", false)), at("one/f"));
  EXPECT_EQ(take(skw_path_search(path.c_str(), "g", false)), at("two/g"));
  EXPECT_EQ(take_list(skw_all_path_search(path.c_str(), "f")),
            (std::vector<std::string>{at("one/f"), at("two/f")}));
  EXPECT_TRUE(take_list(skw_all_path_search(path.c_str(), "h")).empty());
  // An explicit name is its own only candidate, whatever the path.
  EXPECT_EQ(take(skw_path_search(path.c_str(), at("two/g").c_str(), false)), at("two/g"));
  // The directory `one` exists, but an explicit name that is missing is not looked for there.
  EXPECT_EQ(take(skw_path_search(at("one").c_str(), at("two/x").c_str(), false)), "<null>");
}

// Makes dirs directories of files each below root/t (two levels) and returns how many
// directories the tree has in all.
unsigned make_tree(PathTest& t, unsigned dirs, unsigned files) {
  // Counting starts at 1 for t itself. With dirs = 2000 the tree has 50 groups of 40, so the
  // result is 1 + 50 + 2000 = 2051.
  unsigned fan = 40, made = 1;
  for (unsigned top = 0; top * fan < dirs; top++) {
    made++;
    // The first bound ends the last group early when dirs is not a multiple of fan.
    for (unsigned d = top * fan; d < dirs && d < (top + 1) * fan; d++) {
      std::string dir = "t/g" + std::to_string(top) + "/d" + std::to_string(d);
      // The directory has to exist first, because opening an ofstream creates the file but no
      // directories.
      t.mkdirs(dir);
      made++;
      // Each temporary stream is closed at once and leaves an empty file. The directory number is
      // part of the name, so a name such as f7_3 occurs in one directory of the tree.
      for (unsigned f = 0; f < files; f++)
        std::ofstream(t.at(dir + "/f" + std::to_string(d) + "_" + std::to_string(f)));
    }
  }
  return made;
}

// Reads are measured as differences of skw_dir_reads, so its value at the start of the test does
// not matter.
TEST_F(PathTest, EachDirectoryIsReadOnceAndThenNeverAgain) {
  unsigned dirs = make_tree(*this, 2000, 10);
  std::string elt = at("t//");
  unsigned long start = skw_dir_reads;
  EXPECT_EQ(take(skw_path_search(elt.c_str(), "f1999_9", false)), at("t/g49/d1999/f1999_9"));
  // One read for each of the 2051 directories, the group directories and t included.
  EXPECT_EQ(skw_dir_reads - start, dirs);
  start = skw_dir_reads;
  EXPECT_EQ(take(skw_path_search(elt.c_str(), "f7_3", false)), at("t/g0/d7/f7_3"));
  // Even a miss with must_exist set is answered from what was read before, as the zero below
  // shows.
  EXPECT_EQ(take(skw_path_search(elt.c_str(), "missing", true)), "<null>");
  EXPECT_EQ(skw_dir_reads - start, 0u);
}

// In the listing a header such as `./sub:` is relative to the directory of ls-R, and the names
// after it lie there. The files are written to disk too, since a listed name without a file is no
// answer.
TEST_F(PathTest, DatabaseAnswersWithoutReadingDirectories) {
  write("db/ls-R", "% listing\n./:\ntop.ryl\n./sub:\nf.ryl\n/elsewhere/abs:\nfar.ryl\n");
  write("db/top.ryl");
  write("db/sub/f.ryl");
  setenv("RYLZODBS", at("db").c_str(), 1);
  skw_init_format(skw_ryl_format);  // reads the configuration and the listing
  // Taken after the initialisation, so that directory reads made by it are not counted.
  unsigned long start = skw_dir_reads;
  std::string elt = at("db//");
  EXPECT_EQ(take(skw_path_search(elt.c_str(), "f.ryl", false)), at("db/sub/f.ryl"));
  EXPECT_EQ(take(skw_path_search(elt.c_str(), "top.ryl", false)), at("db/top.ryl"));
  // A name with a directory part is matched against the end of the listed path, so `sub/f.ryl` is
  // found although the element has no "//".
  EXPECT_EQ(take(skw_path_search(at("db").c_str(), "sub/f.ryl", false)), at("db/sub/f.ryl"));
  // Without "//" only files directly in the directory match.
  EXPECT_EQ(take(skw_path_search(at("db").c_str(), "f.ryl", false)), "<null>");
  EXPECT_EQ(skw_dir_reads - start, 0u);
}

TEST_F(PathTest, DeletedFilesAndDatabaseOnlyElements) {
  // gone.ryl is listed in db/a but lies only in db/b on disk (and is not listed there).
  write("db/ls-R", "./a:\ngone.ryl\n./b:\nother\n");
  write("db/b/gone.ryl");
  write("db/c/unlisted.ryl");
  setenv("RYLZODBS", at("db").c_str(), 1);
  skw_init_format(skw_ryl_format);
  std::string elt = at("db//");
  // The database knows gone.ryl in db/a, where no file exists. Without must_exist the disk is not
  // tried, so the copy in db/b stays unseen; with must_exist it is found.
  EXPECT_EQ(take(skw_path_search(elt.c_str(), "gone.ryl", false)), "<null>");
  EXPECT_EQ(take(skw_path_search(elt.c_str(), "gone.ryl", true)), at("db/b/gone.ryl"));
  // The "!!" prefix confines an element to the database, even when must_exist is set. The same
  // element without it finds the file on disk.
  std::string db_only = "!!" + elt;
  EXPECT_EQ(take(skw_path_search(db_only.c_str(), "unlisted.ryl", true)), "<null>");
  EXPECT_EQ(take(skw_path_search(elt.c_str(), "unlisted.ryl", true)), at("db/c/unlisted.ryl"));
}

// Both headers have a component that begins with a dot, in the second case in the middle of the
// path, and the last name belongs to the skipped header before it.
TEST_F(PathTest, ListingWithOnlyHiddenDirectoriesWarns) {
  write("db/ls-R", "./.git:\nconfig\n/x/.hidden/y:\nz\nfile-before-any-header\n");
  setenv("RYLZODBS", at("db").c_str(), 1);
  // The capture must enclose the initialisation, because that is when the listing is read and the
  // warning printed.
  capture();
  skw_init_format(skw_ryl_format);
  std::string err = stop_capture();
  EXPECT_EQ(err, "warning: seekwell: No usable entries in " + at("db/ls-R") +
                     ".\nwarning: seekwell: See the manual for how to generate ls-R.\n");
  // There is no database now: the disk is searched.
  write("db/.git/../plain.ryl");
  // must_exist is false here, so a usable database covering db would have given "<null>" for this
  // unlisted file.
  EXPECT_EQ(take(skw_path_search(at("db").c_str(), "plain.ryl", false)), at("db/plain.ryl"));
}

// The order of the answers follows RYLZODBS, not the tree: putting r/sub first makes its f come
// before r/z/f. A `./:` header means the directory of the listing itself.
TEST_F(PathTest, TwoListingsAnswerInReadOrder) {
  write("r/ls-R", "./z:\nf\n");
  write("r/sub/ls-R", "./:\nf\n");
  write("r/z/f");
  write("r/sub/f");
  struct Case {
    std::string dbs;
    std::vector<std::string> expected;
  } cases[] = {
      {at("r/sub") + ";" + at("r"), {at("r/sub/f"), at("r/z/f")}},
      {at("r") + ";" + at("r/sub"), {at("r/z/f"), at("r/sub/f")}},
  };
  for (auto& c : cases) {
    // The state of the previous case has to go before the new RYLZODBS is read; the program name
    // is then set again ahead of the initialisation.
    skw_forget_all();
    skw_set_program_name("/opt/ryl/bin/xryl", "xryl");
    setenv("RYLZODBS", c.dbs.c_str(), 1);
    skw_init_format(skw_ryl_format);
    EXPECT_EQ(take_list(skw_all_path_search(at("r//").c_str(), "f")), c.expected) << c.dbs;
  }
}

// In the aliases file the real name comes first and the alias second. No file nick.gly exists; the
// answer is the path of the real file.
TEST_F(PathTest, AliasesAndInsertedFiles) {
  write("db/ls-R", "./:\nreal.gly\n");
  write("db/aliases", "% comment\nreal.gly  nick.gly\n");
  write("db/real.gly");
  setenv("RYLZODBS", at("db").c_str(), 1);
  skw_init_format(skw_gly_format);
  EXPECT_EQ(take(skw_path_search(at("db").c_str(), "nick.gly", false)), at("db/real.gly"));
  write("db/new.gly");
  // The file is on disk but not in the database, so this search misses it until skw_db_insert adds
  // it.
  EXPECT_EQ(take(skw_path_search(at("db").c_str(), "new.gly", false)), "<null>");
  skw_db_insert(at("db/new.gly").c_str());
  EXPECT_EQ(take(skw_path_search(at("db").c_str(), "new.gly", false)), at("db/new.gly"));
}

// No files are made, as the names are compared as text. Letter case is ignored, a plain element
// matches just its own files, and components count whole (`ab` is not `a`). With `/r//fonts`,
// fonts must be the file's last directory, unless another "//" follows.
TEST_F(PathTest, MatchingAFileAgainstAnElement) {
  struct Case {
    const char* file;
    const char* element;
    bool match;
  } cases[] = {
      {"/r/a/x", "/r/a", true},          {"/r/a/x", "/r/a/", true},
      {"/R/A/x", "/r/a", true},          {"/r/a/b/x", "/r/a", false},
      {"/r/a/b/x", "/r/a//", true},      {"/r/a/b/c/fonts/x", "/r//fonts", true},
      {"/r/a/b/x", "/r//fonts", false},  {"/r/fonts/b/x", "/r//fonts", false},
      {"/r/ab/x", "/r/a", false},        {"/r/a/fonts/gly/x", "/r//fonts//", true},
  };
  for (auto& c : cases)
    EXPECT_EQ(skw_db_match(c.file, c.element), c.match) << c.file << " in " << c.element;
}

TEST_F(PathTest, FirstSearchIsNeitherLoggedNorAnsweredByTheDatabase) {
  // The log's name is set in the configuration file, so it becomes known through the very search
  // that must stay out of the log.
  write("cnf/rylzo.cnf", "RYLZOLOG = " + at("search.log") + "\n");
  write("f/x");
  skw_init_format(skw_ryl_format);  // the first search: the configuration files
  EXPECT_EQ(take(skw_path_search(at("f").c_str(), "x", false)), at("f/x"));
  std::string log;
  std::ifstream in(at("search.log"));
  std::getline(in, log);
  // A log line is a number, a space and the path found. This compares everything from the first
  // space on; the next check shows that there are nothing but digits before it.
  EXPECT_EQ(log.substr(log.find(' ')), " " + at("f/x"));
  EXPECT_EQ(log.find_first_not_of("0123456789"), log.find(' '));
  std::string rest;
  EXPECT_FALSE(std::getline(in, rest)) << rest;  // nothing about rylzo.cnf
}

TEST_F(PathTest, SearchDebugLines) {
  write("f/x");
  skw_init_format(skw_ryl_format);
  // Set after the initialisation, so the search for configuration files adds no debug lines. The
  // checks look for single lines within the output and allow others around them.
  skw_debug = skw_debug_search | skw_debug_expand;
  capture();
  take(skw_path_search(at("f").c_str(), "x", false));
  std::string err = stop_capture();
  EXPECT_NE(err.find("kdebug:start search(file=x, must_exist=0, find_all=0, path=" + at("f") +
                     ").\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("kdebug:path element " + at("f") + " => " + at("f/") + "\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("kdebug:search(x) => " + at("f/x") + "\n"), std::string::npos) << err;
}

TEST_F(PathTest, Readability) {
  write("file");
  mkdirs("dir");
  EXPECT_EQ(take(skw_readable_file(at("file").c_str())), at("file"));
  // A directory can be opened for reading, yet it is no answer.
  EXPECT_EQ(take(skw_readable_file(at("dir").c_str())), "<null>");
  EXPECT_EQ(take(skw_readable_file(at("missing").c_str())), "<null>");
}

TEST_F(PathTest, OverlongNameIsShortenedWithAWarning) {
  // Every component of root is short, so only the last one is cut (to 14 bytes).
  write("abcdefghijklmn");
  // The last component has 14 + 300 = 314 bytes, beyond the usual limit of 255; cut to 14 bytes it
  // is the file written above.
  std::string longname = at("abcdefghijklmn" + std::string(300, 'z'));
  capture();
  std::string got = take(skw_readable_file(longname.c_str()));
  std::string err = stop_capture();
  EXPECT_EQ(got, at("abcdefghijklmn"));
  EXPECT_NE(err.find("warning: seekwell: name too long"), std::string::npos) << err;
  // A name that is merely missing is never shortened.
  EXPECT_EQ(take(skw_readable_file(at("abcdefghijklmnopq").c_str())), "<null>");
}

TEST_F(PathTest, UnreadableFileWarnsUnlessHushed) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may read every file";
  write("secret");
  chmod(at("secret").c_str(), 0);
  capture();
  EXPECT_EQ(take(skw_readable_file(at("secret").c_str())), "<null>");
  // Both calls fail, but the expected text holds one message: hushing drops the message and leaves
  // the result as it is.
  setenv("RYL_HUSH", "readable", 1);
  EXPECT_EQ(take(skw_readable_file(at("secret").c_str())), "<null>");
  std::string err = stop_capture();
  EXPECT_EQ(err, at("secret") + ": Permission denied\n");
}

}  // namespace
