// The format file's host side: big-endian items, and the staged file a format is written
// to before it replaces the old one. Relies on the host services for the name buffer and
// the staged output, and on the search library for the program's name.
#include "format/fmtio.h"
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include "frame/host.h"
#include "search/variable.h"

namespace xryl {

namespace {

staged_output staged;  // the format while it is written
uint32_t dumpsum = crc32start;  // running check sum of the bytes written to fmtfile

// Eight tables of the reflected polynomial 0xEDB88320: table 0 is the byte-wise one, and
// table k gives the effect of a byte followed by k zero bytes, so the loop below folds eight
// bytes a step. A production run checks its whole format (about 2 MB for plain) at every
// start, and the byte-wise loop alone took a fifth of an empty run.
constexpr auto crctables = [] {
  std::array<std::array<uint32_t, 256>, 8> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t n = 0; n < 256; ++n) t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
  return t;
}();

// Copies count items of size bytes from src to dst, reversing each item's bytes on a
// little-endian host (the file order is most significant byte first).
void swapitems(unsigned char* dst, const unsigned char* src, int size, int count) {
  if constexpr (std::endian::native == std::endian::big) {
    std::memcpy(dst, src, static_cast<std::size_t>(size) * static_cast<std::size_t>(count));
  } else {
    for (int i = 0; i < count; ++i, src += size, dst += size)
      for (int b = 0; b < size; ++b) dst[b] = src[size - 1 - b];
  }
}

void checksize(int size) {
  if (size == 1 || size == 2 || size == 4 || size == 8 || size == 16) return;
  std::fprintf(stderr, "%s: fatal: ", fmtprogramname());
  std::fprintf(stderr, "Can't swap a %d-byte item for (un)dumping", size);
  std::fputc('\n', stderr);
  uexit(1);
}

}  // namespace

bool fmtchecksumchecked = std::getenv("XRYL_TEST_FORMAT_NO_CHECKSUM") == nullptr;

uint32_t crc32add(uint32_t crc, const unsigned char* bytes, std::size_t size) {
  const auto& t = crctables;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint32_t lo = crc ^ (uint32_t{bytes[i]} | uint32_t{bytes[i + 1]} << 8 |
                               uint32_t{bytes[i + 2]} << 16 | uint32_t{bytes[i + 3]} << 24);
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][bytes[i + 4]] ^ t[2][bytes[i + 5]] ^ t[1][bytes[i + 6]] ^ t[0][bytes[i + 7]];
  }
  for (; i < size; ++i) crc = t[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

void dumpchecksum() {
  const int32_t sum = static_cast<int32_t>(crc32finish(dumpsum));
  dumpint(sum);
}

bool fmtchecksumagrees() {
  if (!fmtchecksumchecked) return true;
  // The format must be a file with a length: the items are read again from its start.
  if (std::fseek(fmtfile, 0, SEEK_END) != 0) return false;
  const long length = std::ftell(fmtfile);
  std::rewind(fmtfile);
  if (length < 4) return false;
  uint32_t crc = crc32start;
  unsigned char chunk[65536];
  for (long left = length - 4; left > 0;) {
    const std::size_t want =
        left < static_cast<long>(sizeof chunk) ? static_cast<std::size_t>(left) : sizeof chunk;
    if (std::fread(chunk, 1, want, fmtfile) != want) break;
    crc = crc32add(crc, chunk, want);
    left -= static_cast<long>(want);
  }
  unsigned char last[4];
  const bool whole = std::fread(last, 1, 4, fmtfile) == 4;
  std::clearerr(fmtfile);
  std::rewind(fmtfile);
  const uint32_t stored = uint32_t{last[0]} << 24 | uint32_t{last[1]} << 16 |
                          uint32_t{last[2]} << 8 | uint32_t{last[3]};
  return whole && stored == crc32finish(crc);
}

const char* fmtprogramname() {
  return skw_invocation_short_name ? skw_invocation_short_name : "xryl";
}

// Items go through a small buffer so that a large array costs one write per 4 KiB.
void do_dump(const void* data, int size, int count, std::FILE* f) {
  checksize(size);
  unsigned char chunk[4096];
  const int per = static_cast<int>(sizeof chunk) / size;
  const auto* p = static_cast<const unsigned char*>(data);
  for (int done = 0; done < count;) {
    const int n = count - done < per ? count - done : per;
    swapitems(chunk, p + static_cast<std::size_t>(done) * static_cast<std::size_t>(size), size, n);
    if (f == fmtfile)
      dumpsum = crc32add(dumpsum, chunk, static_cast<std::size_t>(size) * static_cast<std::size_t>(n));
    if (std::fwrite(chunk, static_cast<std::size_t>(size), static_cast<std::size_t>(n), f) !=
        static_cast<std::size_t>(n)) {
      if (f == fmtfile) discard_staged_output(fmtfile, staged);
      std::fprintf(stderr, "! Could not write %d %d-byte item(s).\n", count, size);
      uexit(1);
    }
    done += n;
  }
}

void do_undump(void* data, int size, int count, std::FILE* f) {
  checksize(size);
  auto* p = static_cast<unsigned char*>(data);
  const std::size_t bytes = static_cast<std::size_t>(size) * static_cast<std::size_t>(count);
  if (std::fread(p, static_cast<std::size_t>(size), static_cast<std::size_t>(count), f) !=
      static_cast<std::size_t>(count)) {
    std::fprintf(stderr, "%s: fatal: ", fmtprogramname());
    std::fprintf(stderr, "Could not undump %d %d-byte item(s)", count, size);
    std::fputc('\n', stderr);
    uexit(1);
  }
  if constexpr (std::endian::native == std::endian::little) {
    for (std::size_t i = 0; i < bytes; i += static_cast<std::size_t>(size))
      for (int a = 0, b = size - 1; a < b; ++a, --b) {
        const unsigned char t = p[i + a];
        p[i + a] = p[i + b];
        p[i + b] = t;
      }
  }
}

// A hash word is written as a memory word would be: right half (text) first.
void dumphashwords(const two_halves* h, int n) {
  for (int i = 0; i < n; ++i) {
    const int32_t w[2] = {h[i].rh, h[i].lh};
    do_dump(w, 4, 2, fmtfile);
  }
}

void undumphashwords(two_halves* h, int n) {
  for (int i = 0; i < n; ++i) {
    int32_t w[2];
    do_undump(w, 4, 2, fmtfile);
    h[i].rh = w[0];
    h[i].lh = w[1];
  }
}

bool openfmttemp() {
  dumpsum = crc32start;
  return open_staged_output(fmtfile, staged, "wb");
}

void closefmttemp() {
  const int e = commit_staged_output(fmtfile, staged);
  if (e == 0) return;
  std::fprintf(stderr, "%s: fatal: could not write the format %s: %s\n", fmtprogramname(),
               staged.final.c_str(), std::strerror(e > 0 ? e : EIO));
  uexit(1);
}

}  // namespace xryl
