// The extension commands: write streams opened, written and closed at ship-out or at once,
// specials for the page file, language changes inside paragraphs, and the shell-escape
// stream. Relies on the nest, the scanners and token-list builders, file names, the host's
// file and command services and the page writer's positions.
#pragma once
#include "memory/word.h"

namespace xryl {

// Stream numbers of write and close nodes beyond the sixteen files.
constexpr int write_to_terminal = 16;  // the terminal and the transcript
constexpr int write_to_log = 17;       // the transcript only
constexpr int write_to_shell = 18;     // the shell-escape stream

// Whether stream j has an open file. Only 0 .. 15 ever do: 16, 17 and 18 never count as
// open. The files themselves are writefile (strings/print.h), null while closed.
bool writeopen(int j);

// The chief loop's action for the extension commands (curchr is the kind), in every mode.
void doextension();
// Appends a new extension node of kind s and w words to the current list.
void newwhatsit(int s, int w);
// Appends an extension node of the current command's kind and w words and scans its
// stream number: 0 .. 15 for an open node (w = 3), else any integer mapped onto 0 .. 18.
void newwritewhatsit(int w);
// Appends a language node when current_language differs from the paragraph's language.
void fixlanguage();

// Performs extension node p while its box is shipped out, or at once for an immediate
// command; opens, writes and closes do nothing inside leaders.
void outwhat(pointer p);
// Expands the text of write node p and writes it to its stream (or runs it as a shell
// command on stream 18).
void writeout(pointer p);
// Writes special node p to the page file at the current position.
void specialout(pointer p);

}  // namespace xryl
