// TEMPORARY: what the alignment uses from display math, which has not landed yet. Each name
// is its owner's; when the math commands land, delete this file and seam_align.cpp and
// include their header in align.cpp instead.
#pragma once

namespace xryl {

// Discards the current math list and its pending fraction.
void flushmath();
// Resumes the paragraph after a display.
void resumeafterdisplay();

}  // namespace xryl
