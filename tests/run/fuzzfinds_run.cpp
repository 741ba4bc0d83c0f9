// The kept finds of the fuzz targets (tests/fixtures/fuzz/TARGET/*): each input is run as
// its target runs it (fuzz/jobs.h), through the built program, and must end as a run ends
// (an exit status, never a signal) with no sanitizer report.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include "fuzz/jobs.h"
#include "runcase.h"

using namespace runcase;

namespace {

TEST(FuzzFinds, EveryKeptInputEndsCleanly) {
  namespace fs = std::filesystem;
  const fs::path kept = fs::path(XRYL_SOURCE_DIR) / "tests" / "fixtures" / "fuzz";
  for (const std::string& target : xrylfuzz::targets()) {
    if (!fs::is_directory(kept / target)) continue;
    for (const auto& entry : fs::directory_iterator(kept / target)) {
      const std::string name = target + "/" + entry.path().filename().string();
      const std::string dir = fresh_dir();
      const xrylfuzz::Job job = xrylfuzz::make_job(target, read_file(entry.path().string()), dir);
      ASSERT_FALSE(job.program.empty()) << name;
      for (const auto& [file, text] : job.files) {
        fs::create_directories((fs::path(dir) / file).parent_path());
        write_file(dir + "/" + file, text);
      }
      if (!file_exists(bin(job.program))) continue;  // a tool this build lacks
      const Result r = run(bin(job.program), job.args, dir, isolated_env(dir, job.env));
      EXPECT_LT(r.status, 128) << name << " ended by a signal\n" << r.err;
      EXPECT_FALSE(has(r.err, "Sanitizer")) << name << "\n" << r.err;
      EXPECT_FALSE(has(r.err, "runtime error:")) << name << "\n" << r.err;
    }
  }
}

}  // namespace
