// Seekwell, the file-search library: everything a program that finds files needs.
// Relies on nothing outside src/search.
#pragma once
#include "search/cnf.h"
#include "search/db.h"
#include "search/default-path.h"
#include "search/dir.h"
#include "search/elt-dirs.h"
#include "search/expand.h"
#include "search/fontmap.h"
#include "search/hash.h"
#include "search/path-elt.h"
#include "search/pathsearch.h"
#include "search/readable.h"
#include "search/ryl-file.h"
#include "search/ryl-make.h"
#include "search/tilde.h"
#include "search/variable.h"
#include "search/xfopen.h"
