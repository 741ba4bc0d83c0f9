// TEMPORARY: what the page writer needs from pieces that have not landed yet: the font
// definitions' fields, the output file's name and opening, the magnification check and
// the extensions' output action. Each declaration goes away when its owner's header lands.
#pragma once
#include <cstdint>
#include <cstdio>
#include "memory/word.h"

namespace xryl {

// Fonts: the fields written into font definitions, and whether a font was defined yet.
const uint8_t* font_check(int f);  // the metric file's four check-sum bytes
scaled font_size(int f);
scaled font_dsize(int f);
str_number font_name(int f);
str_number font_area(int f);
extern bool* fontused;             // per font (files/fonts.h)
// Sets a font's definition fields in the temporary table (tests only).
void seam_set_font(int f, uint32_t check, scaled size, scaled dsize, str_number name,
                   str_number area);

// File names: the page file's name (0 until it is opened) and opening it for writing
// under the job name with the page file extension; prompts until it opens.
extern str_number outputfilename;
std::FILE* open_page_file();

// Scanning: fixes the magnification for the whole file, forcing a bad one to 1000.
void preparemag();  // landed: input/scanning.h

// Extensions: carries out the whatsit p while its list is shipped out.
void outwhat(pointer p);

}  // namespace xryl
