// The commands that read and show rather than assign: the read streams, messages, case
// changes and the show commands. Relies on the scanners, token-list builders and displays.
#pragma once

namespace xryl {

extern bool longhelpseen;  // the long help of a document's error message was shown once

// Opens (curchr 1) or closes (curchr 0) a read stream; a file that cannot be opened
// leaves the stream closed without a message.
void openorclosein();
// Writes a message (curchr 0) to the terminal or raises an error with it (curchr 1).
void issuemessage();
// Changes the case of a balanced text by the table whose base is curchr, and reads it.
void shiftcase();
// The show commands (curchr is the kind); a show never counts towards the error limit
// in the non-stop modes.
void showwhatever();
// The command tracing: the command about to be executed, in braces, as a diagnostic;
// the mode first when it changed since the last such line (shownmode).
void showcurcmdchr();
// The semantic nest from the innermost list out, with the page status at the outermost.
void showactivities();
// Lists every open group, innermost first, with the command that opened it as the author
// would have written it. Leaves the stack, level and group as it found them.
void showsavegroups();

}  // namespace xryl
