// TEMPORARY stand-ins for the pieces declared in error_seams.h. Each does the least the
// error routines and their tests need; delete each one when the real piece lands.
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include "frame/lineinput.h"
#include "strings/error.h"
#include "strings/error_seams.h"
#include "strings/pool.h"
#include "strings/print.h"

namespace xryl {

// TEMPORARY (transcript).
bool logopened = false;
str_number jobname = 0;



}  // namespace xryl
