// The character translation tables' set-up: identity, the host's printable characters, or
// a translation file.
#pragma once

namespace xryl {

extern char* translate_filename;          // the translation file in use (full path), or none
extern char* default_translate_filename;  // from the option "default-translate-file", or none

// Fills xord, xchr and isprintable. With translate_filename set, reads that file (searched
// as a host file, ".xlt" added when it has no suffix) and keeps its full path there, or
// warns and forgets it; otherwise adds the characters the host's locale calls printable.
// Called once before any input is read.
void setupcharset();

// Prints "(", the translation file's path, ")" and a line end through the selector, when a
// translation file is in use (after the banner and in the transcript header).
void printtranslatefilename();

}  // namespace xryl
