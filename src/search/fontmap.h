// Seekwell: the font-name map, aliases of font files read from every "rylfonts.map"
// on the map kind's path. Relies on hash.h, pathsearch.h and ryl-file.h.
#pragma once

namespace xryl {

// The names mapped to name (a malloc'd null-terminated list of malloc'd names), or null.
// A suffix of name is dropped for a second look-up and given to results that have none.
// The map is read on the first call.
char** skw_fontmap_lookup(const char* name);

// Forgets the map; the next look-up reads the map files again.
void skw_fontmap_forget();

}  // namespace xryl
