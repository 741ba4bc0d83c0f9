// Companion faces: for a text face, its faces in the other 256-code layouts (the Central
// European, Greek and Cyrillic ones), found by a name rule and loaded at the face's size
// when a document first sets a character of that layout. Relies on the font arrays
// (files/fonts.h), the pool and the layout names (mkrylgly/layouts.h).
#pragma once

namespace xryl {

// The layout of font f (0, the text layout, unless its name ends with "-centraleuropean",
// "-greek" or "-cyrillic", as the companions' names do).
int fontlayout(int f);

// The face of layout l (1 .. 3) that goes with font f: f itself when it is of that
// layout, else the font named as f with its layout's ending replaced by "-NAME" of l, at
// f's size: one loaded already, or loaded now (the loading error, once, when it cannot
// be). null_font when there is none.
int companionfont(int f, int l);

// Sizes the tables for fonts 0 .. n-1; every font's layout and companions unknown.
void alloccompanions(int n);

}  // namespace xryl
