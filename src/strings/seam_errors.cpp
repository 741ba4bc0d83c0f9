// TEMPORARY stand-ins for the pieces declared in error_seams.h. Each does the least the
// error routines and their tests need; delete each one when the real piece lands.
// (The transcript and the job name now live in files/transcript.cpp and files/filenames.cpp.)
#include "strings/error_seams.h"

namespace xryl {

}  // namespace xryl
