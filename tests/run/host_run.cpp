// End-to-end cases of generation and the font-name map through the seekwell command:
// our own generation scripts first on PATH, the requested names as they reach them,
// the missing-font log, and the aliases of a map file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include "runcase.h"

using namespace runcase;

namespace {

// A run directory with a generation script bin/program that records its arguments
// (count, then one a line) in calls and then runs body.
std::string with_script(const std::string& program, const std::string& body) {
  std::string dir = fresh_dir();
  mkdir((dir + "/bin").c_str(), 0755);
  mkdir((dir + "/docs").c_str(), 0755);
  mkdir((dir + "/fonts").c_str(), 0755);
  std::string path = dir + "/bin/" + program;
  // The script appends, so calls gathers every run made in one directory. printf reuses its format
  // for each argument: a run with the single argument one adds "1\none\n".
  write_file(path, "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$@\"; } >> " + dir + "/calls\n" + body);
  // Without the execute bit the PATH search would pass over the script.
  chmod(path.c_str(), 0755);
  return dir;
}

std::map<std::string, std::string> env_for(const std::string& dir,
                                           std::map<std::string, std::string> extra = {}) {
  std::map<std::string, std::string> env = {
      {"PATH", dir + "/bin:" + std::getenv("PATH")}, {"RYLZOCNF", ""}, {"RYLZODBS", dir + "/nodb"},
      {"RYLINPUTS", dir + "/docs"}, {"GLYFONTS", dir + "/fonts"}, {"RYLFONTMAPS", dir},
      {"MKRYLRYL", ""}, {"MKRYLGLY", ""}, {"MISSFONT_LOG", ""}, {"RYLZOOUTPUT", ""}};
  // Assignment through [] lets extra replace a default, as {"MKRYLRYL", "1"} does the empty value
  // above; insert would keep the default.
  for (auto& [k, v] : extra) env[k] = v;
  return env;
}

TEST(HostRun, DocumentGenerationOnlyWhenAskedFor) {
  std::string dir = with_script("mkrylryl", "exit 1\n");
  Result off = run(bin("seekwell"), {"find", "--must-exist", "one"}, dir, env_for(dir));
  EXPECT_EQ(off.status, 1);
  EXPECT_EQ(off.err, "");
  // The script writes calls before its body runs, so a missing file shows that it was never
  // started.
  EXPECT_FALSE(file_exists(dir + "/calls"));

  // The second name holds a quote, backquotes and a semicolon, which a shell would act on if the
  // name reached it unquoted.
  Result on = run(bin("seekwell"), {"find", "--must-exist", "--mkryl", "ryl", "one", "it's `x`;y"},
                  dir, env_for(dir));
  EXPECT_EQ(on.status, 1);
  // Each name arrives as one argument with its characters unchanged, hence a count of 1 before
  // each.
  EXPECT_EQ(read_file(dir + "/calls"), "1\none\n1\nit's `x`;y\n");
  // The message differs from what the script received: the name is quoted for a shell, with '
  // written as '\'', and its backquotes are shown as #.
  EXPECT_EQ(on.err, "seekwell: Running mkrylryl  'one'\nseekwell: Running mkrylryl  'it'\\''s #x#;y'\n");
  EXPECT_FALSE(file_exists(dir + "/missfont.log"));  // documents are never logged
}

TEST(HostRun, AGeneratedFileIsTheAnswer) {
  std::string dir = with_script("mkrylryl", "echo made > \"$1.ryl\"; echo \"$PWD/$1.ryl\"\n");
  Result r = run(bin("seekwell"), {"find", "--must-exist", "story"}, dir,
                 env_for(dir, {{"MKRYLRYL", "1"}}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, dir + "/story.ryl\n");
}

TEST(HostRun, MissingFontsAreLoggedInInteractiveRunsOnly) {
  std::string dir = with_script("mkrylgly", "echo cannot >&2; exit 1\n");
  // No option or variable asks for generation here: unlike documents, fonts are generated although
  // MKRYLGLY is empty.
  Result r = run(bin("seekwell"), {"find", "--kind", "gly", "--must-exist", "cmq", "cmr"}, dir,
                 env_for(dir, {{"MISSFONT_LOG", "1"}}));
  EXPECT_EQ(r.status, 1);
  // The note about missfont.log comes once, after the first failure, though both fonts are logged.
  EXPECT_EQ(r.err,
            "seekwell: Running mkrylgly  'cmq'\ncannot\n"
            "seekwell: Appending font creation commands to missfont.log.\n"
            "seekwell: Running mkrylgly  'cmr'\ncannot\n");
  EXPECT_EQ(read_file(dir + "/missfont.log"), "mkrylgly  'cmq'\nmkrylgly  'cmr'\n");

  // A second run appends.
  run(bin("seekwell"), {"find", "--kind", "gly", "--must-exist", "cms"}, dir,
      env_for(dir, {{"MISSFONT_LOG", "1"}}));
  EXPECT_EQ(read_file(dir + "/missfont.log"), "mkrylgly  'cmq'\nmkrylgly  'cmr'\nmkrylgly  'cms'\n");

  // A new directory, so that the calls and the log of the runs above can't be mistaken for this
  // one's.
  std::string quiet = with_script("mkrylgly", "echo cannot >&2; exit 1\n");
  Result b = run(bin("seekwell"), {"find", "--kind", "gly", "--must-exist", "--batch", "cmq"},
                 quiet, env_for(quiet, {{"MISSFONT_LOG", "1"}}));
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.err, "");
  // The script still runs under --batch; only the messages, its own error output included, and the
  // log are dropped.
  EXPECT_EQ(read_file(quiet + "/calls"), "1\ncmq\n");
  EXPECT_FALSE(file_exists(quiet + "/missfont.log"));
}

TEST(HostRun, FontsAreFoundThroughTheMap) {
  std::string dir = with_script("mkrylgly", "exit 1\n");
  write_file(dir + "/rylfonts.map", "% our fonts\nrealname alias\ninclude absent.map\n");
  write_file(dir + "/fonts/realname.gly", "x");
  Result r = run(bin("seekwell"), {"find", "--kind", "gly", "--must-exist", "alias"}, dir,
                 env_for(dir));
  // An include that can't be found costs a warning, not the lookup.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, dir + "/fonts/realname.gly\n");
  EXPECT_EQ(r.err, "warning: " + dir + "/rylfonts.map:3: Can't find fontname include file `absent.map'.\n");
  EXPECT_FALSE(file_exists(dir + "/calls"));  // nothing had to be generated

  Result m = run(bin("seekwell"), {"map", "alias.gly"}, dir, env_for(dir));
  // The extension is kept when the alias is replaced: alias.gly becomes realname.gly.
  EXPECT_EQ(m.out, "realname.gly\n");
}

}  // namespace
