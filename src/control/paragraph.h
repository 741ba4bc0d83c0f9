// Paragraphs, insertions, discretionaries, accents, removal and unboxing, and the end of
// every kind of group with the recovery for groups closed by the wrong token. Relies on
// the box commands (control/boxcmds.h), packaging, the line breaker and the page builder.
#pragma once
#include "memory/word.h"

namespace xryl {

// Starts a paragraph: the paragraph glue, a horizontal list with its language and
// hyphenation minima in prev_graf, the indentation box when indented, every-paragraph.
void newgraf(bool indented);
// Opens a paragraph's horizontal list: space factor 1000, the current language (also made
// curlang) and the hyphenation minima in prev_graf. Also used after a display.
void beginparagraphlist();
// The indent command inside a paragraph or formula: an empty box of the indentation.
void indentinhmode();
// Vertical material met in horizontal mode: ends the paragraph first so that the command
// is read again in vertical mode; in a box, the box's group is closed or the rule refused.
void headforvmode();
// Ends the paragraph being built in outer horizontal mode, breaking it into lines.
void endgraf();
// Restores looseness, hanging indentation, the paragraph shape and (extended mode) the
// inter-line penalties to their normal values, defining only those that differ.
void normalparagraph();
// Opens the group of an insertion or vertical adjustment and its internal vertical list.
void begininsertoradjust();
// Appends a discretionary: the explicit hyphen at once, or the three-text form whose
// texts are read in brace groups.
void appenddiscretionary();
// Ends one text of a discretionary: checks it and attaches it, or opens the next text.
void builddiscretionary();
// Builds an accent over the character that follows, raised or lowered for its height.
void makeaccent();
// Appends the italic correction of the character or ligature at the tail.
void appenditaliccorrection();
// Removes the last penalty, kern or glue (modifier curchr, the node type) of the list.
void deletelast();
// Splices a box's list (or the saved discards, extended mode) into the current list.
void unpackage();
// Finishes the innermost group on a right brace, as its group code requires.
void handlerightbrace();
// A group closed by a token of the wrong kind: inserts the right closing token(s) before
// it, or drops it outside every group.
void offsave();
// A right brace that closes a group begun otherwise: reported and dropped.
void extrarightbrace();
// Alignment tokens and commands out of place.
void alignerror();
void noalignerror();
void omiterror();
void doendv();
void cserror();

}  // namespace xryl
