// The format file's items: most significant byte first whatever the host, memory words as
// their right half then their left half, and a read past the end that stops the process.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include "format/fmtio.h"
#include "memory/word.h"

namespace {

using namespace xryl;

// The bytes that writing with f produced.
template <class F>
std::string dumped(F f) {
  // The three callers use this file again after the return. After the flush, ftell gives the
  // number of bytes written, and the last rewind puts the file back at its start, so a caller can
  // undump the same items before it closes the file and clears fmtfile.
  fmtfile = std::tmpfile();
  f();
  std::fflush(fmtfile);
  std::string bytes(static_cast<std::size_t>(std::ftell(fmtfile)), '\0');
  std::rewind(fmtfile);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), fmtfile), bytes.size());
  std::rewind(fmtfile);
  return bytes;
}

TEST(FormatItems, EverySizeIsWrittenMostSignificantByteFirst) {
  const uint16_t two = 0x0102;
  const uint32_t four = 0x01020304;
  const uint64_t eight = 0x0102030405060708ull;
  const std::string b = dumped([&] {
    do_dump(&two, 2, 1, fmtfile);
    do_dump(&four, 4, 1, fmtfile);
    do_dump(&eight, 8, 1, fmtfile);
    const uint8_t one[2] = {9, 10};
    do_dump(one, 1, 2, fmtfile);
  });
  // The lengths add up as 2 + 4 + 8 + 1 + 1 = 16; single bytes have no order to swap and come out
  // as they stand.
  EXPECT_EQ(b, std::string("\x01\x02\x01\x02\x03\x04\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 16));
  uint16_t t = 0;
  uint32_t f = 0;
  uint64_t e = 0;
  // Items carry no marks of their size, so they must be read in the order and sizes they were
  // written; the two single bytes stay unread.
  do_undump(&t, 2, 1, fmtfile);
  do_undump(&f, 4, 1, fmtfile);
  do_undump(&e, 8, 1, fmtfile);
  EXPECT_EQ(t, two);
  EXPECT_EQ(f, four);
  EXPECT_EQ(e, eight);
  std::fclose(fmtfile);
  fmtfile = nullptr;
}

TEST(FormatItems, MemoryWordsGiveTheirRightHalfFirst) {
  memory_word w[3];
  w[0].hh.rh = 0x01020304;  // link
  w[0].hh.lh = 0x05060708;  // info
  w[1].qqqq.lh = 0;
  w[1].qqqq.b0 = 0x11, w[1].qqqq.b1 = 0x12, w[1].qqqq.b2 = 0x13, w[1].qqqq.b3 = 0x14;
  w[2].gr = 1.5;  // 0x3FF8000000000000
  const std::string b = dumped([&] { dumpwords(w, 3); });
  EXPECT_EQ(b.substr(0, 8), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  // Each word takes eight bytes, so word 1 starts at byte 8; its four quarters come first, and its
  // lh half in bytes 12 to 15 goes unchecked.
  EXPECT_EQ(b.substr(8, 4), "\x11\x12\x13\x14");
  // The length 8 is needed because the zero bytes would otherwise end the string after two
  // characters.
  EXPECT_EQ(b.substr(16, 8), std::string("\x3f\xf8\0\0\0\0\0\0", 8));
  memory_word r[3];
  undumpwords(r, 3);
  EXPECT_EQ(r[0].hh.rh, w[0].hh.rh);
  EXPECT_EQ(r[0].hh.lh, w[0].hh.lh);
  EXPECT_EQ(r[1].qqqq.b0, 0x11);
  EXPECT_EQ(r[2].gr, 1.5);
  std::fclose(fmtfile);
  fmtfile = nullptr;
}

TEST(FormatItemsDeathTest, ShortReadsAndOddSizesStopTheProcess) {
  fmtfile = std::tmpfile();
  int32_t x;
  // The file is empty, so even one item is a short read. The exit happens in a child process of
  // the death test, which leaves this process running with fmtfile still open for the next check.
  EXPECT_EXIT(do_undump(&x, 4, 1, fmtfile), testing::ExitedWithCode(1),
              "fatal: Could not undump 1 4-byte item\\(s\\)\n");
  EXPECT_EXIT(do_dump(&x, 3, 1, fmtfile), testing::ExitedWithCode(1),
              "fatal: Can't swap a 3-byte item for \\(un\\)dumping\n");
  std::fclose(fmtfile);
  fmtfile = nullptr;
}

// The check sum is the Castagnoli CRC-32: the nine digits give its published check value,
// and a sum taken in pieces of many lengths (so the eight-byte steps meet every remainder
// and every start, and the instruction's blocks of three lanes are met whole and cut)
// equals the bit-by-bit definition worked here, both by the processor's instruction (where
// the host has one) and by the tables.
TEST(FormatCheckSum, IsTheCastagnoliCrcWhateverThePiecesAndTheWay) {
  const std::string digits = "123456789";
  std::string text;  // long enough for blocks of several lanes, and a tail
  for (int i = 0; i < 30000; ++i)
    text.push_back(static_cast<char>((i * 37 + 11 + i / 256) & 0xFF));
  uint32_t bitwise = 0xFFFFFFFFu;
  for (unsigned char b : text) {
    bitwise ^= b;
    for (int k = 0; k < 8; ++k) bitwise = (bitwise >> 1) ^ ((bitwise & 1) ? 0x82F63B78u : 0);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const bool hosts = crc32instruction;
  for (const bool instruction : {hosts, false}) {
    crc32instruction = instruction;
    EXPECT_EQ(crc32finish(crc32add(crc32start,
                                   reinterpret_cast<const unsigned char*>(digits.data()),
                                   digits.size())),
              0xE3069283u);
    for (std::size_t piece : {1, 2, 3, 5, 7, 8, 9, 13, 16, 17, 20, 12288, 13001, 30000}) {
      uint32_t crc = crc32start;
      for (std::size_t at = 0; at < text.size(); at += piece)
        crc = crc32add(crc, bytes + at, std::min(piece, text.size() - at));
      EXPECT_EQ(crc, bitwise) << "in pieces of " << piece
                              << (instruction ? " by the instruction" : " by the tables");
    }
    EXPECT_EQ(crc32add(crc32start, bytes, 0), crc32start);
  }
  crc32instruction = hosts;
}

}  // namespace
