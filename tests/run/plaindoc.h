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

// Skips the case when the build made no real faces for the format: without the font
// generator or the installed fonts, the metric files of the four faces are missing from
// the runtime tree. The guard looks only at those files, never at what the engine prints:
// when they are there, the format must have its faces and the cases must pass.
inline bool build_made_faces() {
  for (const char* face : {"plain-serif", "plain-serif-bold", "plain-serif-italic", "plain-mono"})
    if (!runcase::file_exists(std::string(XRYL_SHARE_DIR) + "/fonts/plain/" + face + ".gly"))
      return false;
  return true;
}

// Whether the build made plain's math fonts (letters, symbols and extension) beside its
// faces, which the format then holds.
inline bool build_made_math_fonts() {
  for (const char* kind : {"letters", "symbols", "extension"})
    if (!runcase::file_exists(std::string(XRYL_SHARE_DIR) + "/fonts/plain/STIXMath-Regular-" +
                              kind + ".gly"))
      return false;
  return true;
}

// Whether the engine was built with its PDF writer.
inline bool build_writes_pdf() {
#ifdef XRYL_PDF
  return true;
#else
  return false;
#endif
}

}  // namespace plaindoc

#define NEED_FACES() \
  if (!plaindoc::build_made_faces()) GTEST_SKIP() << "the plain format was dumped without real fonts"
