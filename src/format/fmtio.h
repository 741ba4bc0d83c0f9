// The format file's items: every item is written most significant byte first, so a format
// moves between hosts of either byte order. Also the temporary file a format is written to
// and renamed from, so that a failed dump never damages the format already there.
// Relies on the host services (frame/host.h) for names and the output folder.
#pragma once
#include <cstdint>
#include <cstdio>
#include "memory/word.h"

namespace xryl {

// Fixed items of the layout, checked on loading.
constexpr int32_t fmt_magic = 0x5342524C;      // the four bytes "SBRL"
constexpr int32_t fmt_trailer = 69069;         // the last item of every format

extern std::FILE* fmtfile;  // the format being read or written (opened by the run sequence)

// Writes count items of size bytes (1, 2, 4, 8 or 16) from data, each big-endian. A short
// write removes the temporary format and ends the process with status 1.
void do_dump(const void* data, int size, int count, std::FILE* f);
// Reads count big-endian items of size bytes into data, from the format's image while one
// is open and f is fmtfile, else from f; a short read ends the process.
void do_undump(void* data, int size, int count, std::FILE* f);

// The format being loaded, whole in memory: the check sum and the items read the same bytes
// once, straight from the host's file cache where the file can be mapped (else from a
// buffer it is read into). Pages already read are handed back as the loading goes on, so
// the image never adds more than a few hundred kilobytes to the run's peak memory.
// False when fmtfile cannot be read; the image is then closed.
bool fmtopenimage();
void fmtcloseimage();
// The next n bytes of the format as they stand, valid until the next read: in the image
// while one is open, else read into a buffer of their own. A short format ends the process.
const unsigned char* fmtbytes(std::size_t n);
// Whether every byte of the format has been read, none left over (for a stream without an
// image: whether no read has met its end).
bool fmtreadwhole();

// One 4-byte integer item.
inline void dumpint(int32_t x) { do_dump(&x, 4, 1, fmtfile); }
inline int32_t undumpint() {
  int32_t x;
  do_undump(&x, 4, 1, fmtfile);
  return x;
}
// Memory words as 8-byte items: the right half (link, integer, quarters b0..b3) first,
// then the left half; a glue ratio comes out as a big-endian double.
inline void dumpwords(const memory_word* w, int n) { do_dump(w, 8, n, fmtfile); }
inline void undumpwords(memory_word* w, int n) { do_undump(w, 8, n, fmtfile); }
// Hash words in the same shape: the text (right half) first, then the next link.
void dumphashwords(const two_halves* h, int n);
void undumphashwords(two_halves* h, int n);

// Opens a temporary file beside nameoffile (or in RYLZOOUTPUT when the current folder
// refuses it or nameoffile is a folder there) for writing the format named by nameoffile; false when neither opens.
// nameoffile then names the final format (inside RYLZOOUTPUT if that was used).
bool openfmttemp();
// Finishes the format: flushes and closes fmtfile and renames the temporary over the
// final name. Any failure removes the temporary, leaves the old format as it was, and
// ends the process with status 1.
void closefmttemp();

// The check sum that ends every format: a 32-bit cyclic redundancy check of all the bytes
// before it (the Castagnoli polynomial, which detects every error burst of up to 32 bits,
// as the older CRC-32 does, and which processors compute in one instruction), written as
// the last 4-byte item, so that a file damaged anywhere is refused before any of it is
// trusted.
void dumpchecksum();  // writes the sum of the bytes written to fmtfile so far
// Whether the last four bytes of the open image are the sum of the bytes before them;
// false without an image. Always true while fmtchecksumchecked is off.
bool fmtchecksumagrees();
// On unless the environment has XRYL_TEST_FORMAT_NO_CHECKSUM set (the test suite's damage
// runs, which must reach the checks of every field); in-process drivers may turn it off.
extern bool fmtchecksumchecked;
// The running check sum over size bytes: start with crc32start, end with crc32finish.
// crc32instruction: whether the processor's instruction computes it (on when the host has
// one; the tests turn it off to check the tables give the same sum).
extern bool crc32instruction;
constexpr uint32_t crc32start = 0xFFFFFFFFu;
uint32_t crc32add(uint32_t crc, const unsigned char* bytes, std::size_t size);
inline uint32_t crc32finish(uint32_t crc) { return crc ^ 0xFFFFFFFFu; }

// The name used in the fatal messages of the item routines.
const char* fmtprogramname();

}  // namespace xryl
