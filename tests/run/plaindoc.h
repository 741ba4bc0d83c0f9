// End-to-end cases of documents run with the format plain: the run and the guard for a
// build whose plain has no real faces.
#pragma once
#include <map>
#include <string>
#include "runcase.h"

namespace plaindoc {

// Our programs first on PATH, the metric-file cache inside dir: nothing of the caller's.
inline std::map<std::string, std::string> env_for(const std::string& dir) {
  return runcase::isolated_env(dir, {{"MKRYLGLY", ""}});
}

// Writes doc as dir/doc.ryl and runs xvirryl on it in non-stop mode.
inline runcase::Result typeset(const std::string& dir, const std::string& doc) {
  runcase::write_file(dir + "/doc.ryl", doc);
  return runcase::run(runcase::bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir,
                      env_for(dir));
}

}  // namespace plaindoc

// Skips the case when the format has no real faces (its roman face names no metric file).
#define NEED_FACES()                                                                     \
  do {                                                                                   \
    const std::string d = runcase::fresh_dir();                                          \
    if (!runcase::has(plaindoc::typeset(d, "\\message{[\\fontname\\tenrm]}\\stop\n").out, \
                      "[plain-serif]"))                                                  \
      GTEST_SKIP() << "the plain format was dumped without real fonts";                  \
  } while (0)
