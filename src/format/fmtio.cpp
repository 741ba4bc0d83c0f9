// The format file's host side: big-endian items, the image a format is loaded from, and
// the staged file a format is written to before it replaces the old one. Relies on the host
// services for the name buffer and the staged output, and on the search library for the
// program's name.
#include "format/fmtio.h"
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include "frame/host.h"
#include "search/variable.h"

namespace xryl {

namespace {

staged_output staged;  // the format while it is written
uint32_t dumpsum = crc32start;  // running check sum of the bytes written to fmtfile

// Eight tables of the reflected Castagnoli polynomial 0x82F63B78: table 0 is the byte-wise
// one, and table k gives the effect of a byte followed by k zero bytes, so the loop below
// folds eight bytes a step where the host has no instruction for the sum.
constexpr auto crctables = [] {
  std::array<std::array<uint32_t, 256>, 8> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0x82F63B78u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t n = 0; n < 256; ++n) t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
  return t;
}();

uint32_t crc32bytable(uint32_t crc, const unsigned char* bytes, std::size_t size) {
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

// The product a * b of two remainders modulo the polynomial (bit 31 is the constant term,
// as in the sum itself).
uint32_t multiplymod(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = (b & 1) ? (b >> 1) ^ 0x82F63B78u : b >> 1;
  }
  return product;
}

// x to the power 8n modulo the polynomial: what running n zero bytes through the sum
// multiplies it by.
uint32_t zerobytes(std::size_t n) {
  uint32_t result = 1u << 31, power = 1u << 23;  // x^0, x^8
  for (; n != 0; n >>= 1) {
    if (n & 1) result = multiplymod(result, power);
    power = multiplymod(power, power);
  }
  return result;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The processor's own instruction, eight bytes at a time, on three lanes of a block at
// once: each instruction waits for the one before it on its lane, so one lane would run at
// a third of the processor's pace. The lanes' sums are joined as the sum of the whole:
// the sum after a lane is the sum before it moved past the lane's zero bytes, plus the
// lane's own.
constexpr std::size_t crc_lane = 4096;
const uint32_t crc_lane_shift = zerobytes(crc_lane);

__attribute__((target("sse4.2"))) uint32_t crc32byinstruction(uint32_t crc,
                                                               const unsigned char* bytes,
                                                               std::size_t size) {
  uint64_t c = crc;
  std::size_t i = 0;
  for (; i + 3 * crc_lane <= size; i += 3 * crc_lane) {
    uint64_t c1 = 0, c2 = 0;
    for (std::size_t k = i; k < i + crc_lane; k += 8) {
      uint64_t v0, v1, v2;
      std::memcpy(&v0, bytes + k, 8);
      std::memcpy(&v1, bytes + k + crc_lane, 8);
      std::memcpy(&v2, bytes + k + 2 * crc_lane, 8);
      c = __builtin_ia32_crc32di(c, v0);
      c1 = __builtin_ia32_crc32di(c1, v1);
      c2 = __builtin_ia32_crc32di(c2, v2);
    }
    c = multiplymod(crc_lane_shift, static_cast<uint32_t>(c)) ^ static_cast<uint32_t>(c1);
    c = multiplymod(crc_lane_shift, static_cast<uint32_t>(c)) ^ static_cast<uint32_t>(c2);
  }
  for (; i + 8 <= size; i += 8) {
    uint64_t v;
    std::memcpy(&v, bytes + i, 8);
    c = __builtin_ia32_crc32di(c, v);
  }
  uint32_t r = static_cast<uint32_t>(c);
  for (; i < size; ++i) r = __builtin_ia32_crc32qi(r, bytes[i]);
  return r;
}
bool hostcrcinstruction() { return __builtin_cpu_supports("sse4.2"); }
#else
uint32_t crc32byinstruction(uint32_t crc, const unsigned char* bytes, std::size_t size) {
  return crc32bytable(crc, bytes, size);
}
bool hostcrcinstruction() { return false; }
#endif

inline uint16_t byteswap(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t byteswap(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t byteswap(uint64_t v) { return __builtin_bswap64(v); }

// n items of type U from src to dst (which may be src), each with its bytes reversed: a
// loop the compiler turns into vector byte swaps.
template <class U>
void swapas(unsigned char* dst, const unsigned char* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    U v;
    std::memcpy(&v, src + sizeof(U) * i, sizeof(U));
    v = byteswap(v);
    std::memcpy(dst + sizeof(U) * i, &v, sizeof(U));
  }
}

// Copies count items of size bytes from src to dst (which may be src), reversing each
// item's bytes on a little-endian host (the file order is most significant byte first).
// The common sizes have loops of their own: a format's big arrays are most of its bytes.
void swapitems(unsigned char* dst, const unsigned char* src, int size, int count) {
  const std::size_t n = static_cast<std::size_t>(count);
  if constexpr (std::endian::native == std::endian::big) {
    std::memmove(dst, src, static_cast<std::size_t>(size) * n);
  } else if (size == 1) {
    std::memmove(dst, src, n);
  } else if (size == 2) {
    swapas<uint16_t>(dst, src, n);
  } else if (size == 4) {
    swapas<uint32_t>(dst, src, n);
  } else if (size == 8) {
    swapas<uint64_t>(dst, src, n);
  } else {  // each item through a copy, since dst may be src
    unsigned char item[16];
    for (int i = 0; i < count; ++i, src += size, dst += size) {
      std::memcpy(item, src, static_cast<std::size_t>(size));
      for (int b = 0; b < size; ++b) dst[b] = item[size - 1 - b];
    }
  }
}

void checksize(int size) {
  if (size == 1 || size == 2 || size == 4 || size == 8 || size == 16) return;
  std::fprintf(stderr, "%s: fatal: ", fmtprogramname());
  std::fprintf(stderr, "Can't swap a %d-byte item for (un)dumping", size);
  std::fputc('\n', stderr);
  uexit(1);
}

[[noreturn]] void shortread(int size, int count) {
  std::fprintf(stderr, "%s: fatal: ", fmtprogramname());
  std::fprintf(stderr, "Could not undump %d %d-byte item(s)", count, size);
  std::fputc('\n', stderr);
  uexit(1);
}

// The format being loaded. Invariant: at <= size; bytes before released are no longer
// mapped in (a mapped image) and are never read again.
struct formatimage {
  unsigned char* bytes = nullptr;  // the whole file, or nullptr while no image is open
  std::size_t size = 0;            // its length in bytes
  std::size_t at = 0;              // the next byte an item is read from
  std::size_t released = 0;        // a multiple of the page size
  bool mapped = false;             // mapped from the file (else a buffer from the heap)
};
formatimage image;

// Pages are handed back in steps of this many bytes: few calls, little memory held.
constexpr std::size_t release_step = std::size_t{256} << 10;

// Hands back the mapped pages wholly before byte end. A dropped page of a file mapping is
// read again from the file cache if touched, so this changes what the run holds, not what
// it reads.
void releasebefore(std::size_t end) {
  if (!image.mapped || end < image.released + release_step) return;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t upto = end / page * page;
  if (upto <= image.released) return;
  madvise(image.bytes + image.released, upto - image.released, MADV_DONTNEED);
  image.released = upto;
}

// Reads the rest of f into a heap buffer: for a format that cannot be mapped (a pipe, or a
// host without mappings of that file).
bool readwhole(std::FILE* f) {
  std::size_t cap = std::size_t{1} << 20, n = 0;
  auto* buf = static_cast<unsigned char*>(std::malloc(cap));
  while (buf != nullptr) {
    n += std::fread(buf + n, 1, cap - n, f);
    if (n < cap) break;
    auto* bigger = static_cast<unsigned char*>(std::realloc(buf, cap * 2));
    if (bigger == nullptr) std::free(buf);
    buf = bigger;
    cap *= 2;
  }
  if (buf == nullptr || std::ferror(f)) {
    std::free(buf);
    return false;
  }
  image.bytes = buf;
  image.size = n;
  return true;
}

}  // namespace

bool fmtopenimage() {
  fmtcloseimage();
  struct stat st;
  const int fd = fileno(fmtfile);
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      image.bytes = static_cast<unsigned char*>(p);
      image.size = static_cast<std::size_t>(st.st_size);
      image.mapped = true;
      return true;
    }
  }
  return readwhole(fmtfile);
}

void fmtcloseimage() {
  if (image.mapped)
    munmap(image.bytes, image.size);
  else
    std::free(image.bytes);
  image = formatimage{};
}

const unsigned char* fmtbytes(std::size_t n) {
  if (image.bytes != nullptr) {
    if (n > image.size - image.at) shortread(1, static_cast<int>(std::min<std::size_t>(n, INT32_MAX)));
    const unsigned char* p = image.bytes + image.at;
    image.at += n;
    return p;
  }
  static std::vector<unsigned char> bytes;
  bytes.resize(n);
  if (std::fread(bytes.data(), 1, n, fmtfile) != n)
    shortread(1, static_cast<int>(std::min<std::size_t>(n, INT32_MAX)));
  return bytes.data();
}

bool fmtreadwhole() {
  if (image.bytes == nullptr) return !std::feof(fmtfile);
  return image.at == image.size;
}

bool fmtchecksumchecked = std::getenv("XRYL_TEST_FORMAT_NO_CHECKSUM") == nullptr;

bool crc32instruction = hostcrcinstruction();

uint32_t crc32add(uint32_t crc, const unsigned char* bytes, std::size_t size) {
  return crc32instruction ? crc32byinstruction(crc, bytes, size) : crc32bytable(crc, bytes, size);
}

void dumpchecksum() {
  const int32_t sum = static_cast<int32_t>(crc32finish(dumpsum));
  dumpint(sum);
}

bool fmtchecksumagrees() {
  if (!fmtchecksumchecked) return true;
  if (image.bytes == nullptr || image.size < 4) return false;
  const std::size_t body = image.size - 4;
  uint32_t crc = crc32start;
  for (std::size_t at = 0; at < body;) {
    const std::size_t n = std::min(release_step, body - at);
    crc = crc32add(crc, image.bytes + at, n);
    at += n;
    releasebefore(at);
  }
  const unsigned char* last = image.bytes + body;
  const uint32_t stored = uint32_t{last[0]} << 24 | uint32_t{last[1]} << 16 |
                          uint32_t{last[2]} << 8 | uint32_t{last[3]};
  // The items are read from the start again.
  releasebefore(image.size);
  image.released = 0;
  return stored == crc32finish(crc);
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
  if (image.bytes != nullptr && f == fmtfile) {
    if (count < 0 || bytes > image.size - image.at) shortread(size, count);
    swapitems(p, image.bytes + image.at, size, count);
    image.at += bytes;
    releasebefore(image.at);
    return;
  }
  if (std::fread(p, static_cast<std::size_t>(size), static_cast<std::size_t>(count), f) !=
      static_cast<std::size_t>(count))
    shortread(size, count);
  swapitems(p, p, size, count);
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
