// TEMPORARY: the hyphenation exceptions and the packed pattern trie are not part of the
// engine yet. These stand-ins write an empty dictionary and an empty trie in the format's
// layout and check (and drop) what a format holds there; the real pair replaces them when
// the tables land.
#pragma once

namespace xryl {

void dumphyphtables();    // the exception and trie items, with their statistics lines
bool undumphyphtables();  // reads them back; false on a format error

}  // namespace xryl
