// The ligature/kern lookup of the chief loop: for a program start and a right character,
// the instruction the program's scan would stop at, found in constant time from a table
// built once per font.
#pragma once

namespace xryl {

// Forgets the table of font f (every font when f < 0): its program is being replaced.
void forgetligkern(int f);

// Builds the table of font f from its program (again, when one was built before).
void buildligkern(int f);

// The fontinfo index of the first instruction for right character r in font f's program
// scanned from fontinfo index s, or -1 when the scan ends without one. Builds f's table on
// first use.
int ligkernfind(int f, int s, int r);

}  // namespace xryl
