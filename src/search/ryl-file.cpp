// Seekwell: file kinds and finding a file.
#include "search/ryl-file.h"

namespace xryl {}
