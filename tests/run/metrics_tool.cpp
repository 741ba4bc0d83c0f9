// End-to-end cases of xryl-metrics: round trips on the fixture fonts and on crafted files,
// refusals of bad descriptions with their line, and the decoder's checks of bad files.
#include <gtest/gtest.h>
#include "runcase.h"

using namespace runcase;

namespace {

// Has to resolve from inside a case folder, because metrics() runs the tool there and not in the
// source tree.
const std::string fonts_src = std::string(XRYL_SOURCE_DIR) + "/tests/fixtures/fonts/";

// Runs the tool with dir as its working folder, so cases can pass bare names such as t.txt and
// expect messages that begin with that same bare name.
Result metrics(const std::vector<std::string>& args, const std::string& dir) {
  return run(bin("xryl-metrics"), args, dir);
}

// compile(decode(f)) must give f again, byte for byte.
void expect_round_trip(const std::string& dir, const std::string& gly) {
  // Decode prints the description on standard output, and that text becomes the input of compile.
  // Both statuses are checked first, so a refusal shows the tool's message instead of a mismatch
  // of bytes. A fatal failure leaves only this helper; the calling test goes on.
  Result d = metrics({"decode", gly}, dir);
  ASSERT_EQ(d.status, 0) << d.err;
  write_file(dir + "/again.txt", d.out);
  Result c = metrics({"compile", "again.txt", "again.gly"}, dir);
  ASSERT_EQ(c.status, 0) << c.err << "\n" << d.out;
  EXPECT_EQ(read_file(dir + "/again.gly"), read_file(dir + "/" + gly)) << d.out;
}

// A small font with one ligature, one kern, a chain and a recipe.
const char* tiny =
    "design-size 10pt\n"             // 1
    "checksum 7\n"                   // 2
    "char 'a' width 0.5 height 0.4\n"  // 3
    "char 'b' width 0.5 larger 'c'\n"  // 4
    "char 'c' width 0.75 extensible top 'a' repeat 'b'\n"  // 5
    "ligtable\n"                     // 6
    "program 'a'\n"                  // 7
    "  lig 'b' 'c'\n"                // 8
    "  kern 'a' -0.1 stop\n"         // 9
    "end\n"                          // 10
    "param quad 1\n";                // 11

// Reads four bytes, high byte first: 00 1C 00 02 gives 0x001C0002. Each char goes through uint8_t
// because a signed char of 0x80 or more would otherwise spread its sign over the higher bytes. The
// index is unchecked, so the caller must know that at + 3 lies inside the string.
uint32_t be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint8_t(s[at + 3]);
}

}  // namespace

TEST(MetricsTool, EveryFixtureRoundTripsAndMatchesTheBuiltFont) {
  for (const char* name : {"xrtext", "xrsymbols", "xrextension"}) {
    SCOPED_TRACE(name);
    std::string dir = fresh_dir();
    Result c = metrics({"compile", fonts_src + name + ".txt", "f.gly"}, dir);
    ASSERT_EQ(c.status, 0) << c.err;
    // The fixture must also equal the font in the share folder, so a description changed without
    // rebuilding that font fails here.
    EXPECT_EQ(read_file(dir + "/f.gly"), read_file(std::string(XRYL_SHARE_DIR) + "/fonts/" + name + ".gly"));
    expect_round_trip(dir, "f.gly");
  }
}

TEST(MetricsTool, TinyFontHasTheLayoutOfTheFormat) {
  std::string dir = fresh_dir();
  write_file(dir + "/t.txt", tiny);
  ASSERT_EQ(metrics({"compile", "t.txt", "t.gly"}, dir).status, 0);
  std::string f = read_file(dir + "/t.gly");
  // lh 2, bc 97, ec 99, widths 0 .5 .75, heights 0 .4, one depth, one italic, two
  // instructions, one kern, one recipe, six parameters: lf = 6+2+3+3+2+1+1+2+1+1+6 = 28.
  ASSERT_EQ(f.size(), 28u * 4);
  // Each count word packs two 16-bit counts, in this order: file length and header length in
  // words, first and last character code, widths and heights, depths and italics, instructions and
  // kerns, recipes and parameters.
  const uint32_t counts[6] = {(28u << 16) | 2, (97u << 16) | 99, (3u << 16) | 2, (1u << 16) | 1,
                              (2u << 16) | 1, (1u << 16) | 6};
  for (int i = 0; i < 6; i++) EXPECT_EQ(be32(f, 4 * i), counts[i]) << "count word " << i;
  EXPECT_EQ(be32(f, 24), 7u);           // check sum
  EXPECT_EQ(be32(f, 28), 10u << 20);    // design size 10pt as a fix-word
  // 'a': width 1, height 1, tag 1 at instruction 0; 'b': tag 2 to 'c'; 'c': width 2, tag 3.
  EXPECT_EQ(be32(f, 32), 0x01100100u);
  // Read byte by byte: width index 1, no height or depth, tag 2, then 0x63, the code of 'c'. In
  // the word of 'a' above, the height index sits in the high half of the second byte, hence 0x10
  // for height 1.
  EXPECT_EQ(be32(f, 36), 0x01000263u);
  EXPECT_EQ(be32(f, 40), 0x02000300u);
  // The character words end at byte 44, where width 0 holds the fixed zero entry, so the first
  // real width is at 48. Dimensions are multiples of 2^-20: 0.5 * 2^20 = 0x80000.
  EXPECT_EQ(be32(f, 48), 0x00080000u);  // width 0.5
  EXPECT_EQ(be32(f, 52), 0x000C0000u);  // width 0.75
  EXPECT_EQ(be32(f, 72), 0x00620063u);  // lig 'b' -> 'c', op 0
  // The first byte 0x80 marks the end of the program, 0x61 is the next character 'a', and an
  // operation byte of 0x80 makes this a kern, with index 0 in the last byte.
  EXPECT_EQ(be32(f, 76), 0x80618000u);  // kern 'a' #0, stop
  // 0.1 * 2^20 is 104857.6, so rounding to the nearest gives 104858; cutting off the fraction
  // would give 104857.
  EXPECT_EQ(be32(f, 80), uint32_t(-104858));  // -0.1 design units, rounded
  EXPECT_EQ(be32(f, 84), 0x61000062u);  // recipe: top 'a', repeat 'b'
  // Parameters start at byte 88 and count from 1, so parameter 6 is five words further on. Naming
  // only quad still makes a table of six.
  EXPECT_EQ(be32(f, 88 + 5 * 4), 1u << 20);   // parameter 6, quad
  expect_round_trip(dir, "t.gly");
}

TEST(MetricsTool, PointsAreDesignSizeUnits) {
  std::string dir = fresh_dir();
  write_file(dir + "/p.txt", "design-size 8pt\nchar 'a' width 4pt\nchar 'b' width 0.5\n");
  ASSERT_EQ(metrics({"compile", "p.txt", "p.gly"}, dir).status, 0);
  std::string f = read_file(dir + "/p.gly");
  // Two characters put the widths at 32 + 2 * 4 = 40, and the zero entry comes first there.
  EXPECT_EQ(be32(f, 40 + 4), 1u << 19);  // 4pt of 8pt is half a design unit: one shared width
  // The sum is the six count words, two header words, two characters, two widths, and one height,
  // depth and italic each: 15 words. A second copy of the 0.5 width would make it 16.
  EXPECT_EQ(be32(f, 0) >> 16, 6u + 2 + 2 + 2 + 1 + 1 + 1);
}

TEST(MetricsTool, NonCanonicalFilesRoundTrip) {
  std::string dir = fresh_dir();
  write_file(dir + "/t.txt", tiny);
  ASSERT_EQ(metrics({"compile", "t.txt", "t.gly"}, dir).status, 0);
  std::string base = read_file(dir + "/t.gly");
  struct Case { const char* name; size_t at; std::string bytes; };
  const Case cases[] = {
      {"width table in another order", 32, std::string("\x02", 1)},   // 'a' uses width 2
      {"a nonexistent character word with a height", 0, ""},
      {"trailing bytes", 0, "xyz"},
      {"an extra header word", 0, ""},
  };
  // The branches below pick the edit by comparing the name, so a name must stay the same in the
  // table and in its branch. Only the last branch uses the offset.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string f = base;
    if (std::string(c.name) == "trailing bytes") f += c.bytes;
    else if (std::string(c.name) == "a nonexistent character word with a height") {
      // Widen the range to 100 ('d') with a word of width 0, height 1.
      f[7] = 100;
      // Byte 44 is just past the words of 'a', 'b' and 'c', so the new word becomes that of 'd'.
      // The explicit length of 4 is needed because the bytes begin with a zero. The length count
      // goes from 28 to 29 words to match.
      f.insert(44, std::string("\x00\x10\x00\x00", 4));
      f[1] = char(uint8_t(f[1]) + 1);
    } else if (std::string(c.name) == "an extra header word") {
      // Two header words fill bytes 24 to 31, so the third goes in at 32, ahead of the character
      // words. Both the file length and the header length have to grow with it.
      f.insert(32, "HDR3");
      f[1] = char(uint8_t(f[1]) + 1);
      f[3] = 3;
    } else {
      f.replace(c.at, c.bytes.size(), c.bytes);
    }
    write_file(dir + "/n.gly", f);
    expect_round_trip(dir, "n.gly");
  }
}

TEST(MetricsTool, BadDescriptionsAreRefusedWithTheirLine) {
  struct Case { const char* name; std::string replace_line; int line; const char* reason; int reported = 0; };
  const Case cases[] = {
      {"ligature to a missing character", "  lig 'b' 'z'", 8, "ligature character 'z' (122) is not in the font"},
      {"next character missing", "  lig 'q' 'c'", 8, "next character 'q' (113) is not in the font"},
      {"kern index out of range", "  kern 'a' #3 stop", 9, "kern index 3 is beyond the 0 kerns"},
      {"loop in a ligature program", "  lig 'b' 'b' keep-both", 8, "ligature program of 'a' (97) loops", 7},
      {"bad value", "char 'c' width 17", 5, "width \"17\" is out of range"},
      {"bad character", "char 'c' width 1 larger 300", 5, "bad larger character \"300\""},
      {"chain loop", "char 'c' width 0.75 larger 'b'", 5, "comes back to itself"},
      {"recipe to a missing piece", "char 'c' width 0.75 extensible middle 'x' repeat 'b'", 5, "middle piece 'x' (120) is not in the font"},
      {"unknown statement", "chars 'c'", 5, "unknown statement \"chars\""},
      {"described twice", "char 'a' width 1", 5, "described twice (first on line 3)"},
      {"skip leaving the table", "  lig 'b' 'c' skip 5", 8, "skip of 5 leaves the table"},
      {"design size too small", "design-size 0.5pt", 1, "design size must be at least 1pt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text, rest = tiny;
    int n = 0;
    while (!rest.empty()) {
      // Each line of the tiny font must end in a newline. Without one, find gives npos, nl + 1
      // wraps to 0, and rest would never get shorter.
      size_t nl = rest.find('\n');
      std::string ln = rest.substr(0, nl);
      rest = rest.substr(nl + 1);
      text += (++n == c.line ? c.replace_line : ln) + "\n";
    }
    std::string dir = fresh_dir();
    write_file(dir + "/bad.txt", text);
    Result r = metrics({"compile", "bad.txt", "bad.gly"}, dir);
    EXPECT_EQ(r.status, 1);
    std::string want = "bad.txt:" + std::to_string(c.reported ? c.reported : c.line) + ": ";
    EXPECT_EQ(r.err.rfind(want, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // A refused description must leave no metric file behind.
    EXPECT_FALSE(file_exists(dir + "/bad.gly"));
  }
}

TEST(MetricsTool, BoundaryProgramLoopIsRefused) {
  // At the left boundary 'a' becomes 'a' with the boundary kept: the run never ends.
  std::string dir = fresh_dir();
  write_file(dir + "/b.txt",
             "design-size 10\nchar 'a' width 1\nligtable\nlabel start\n  lig 'a' 'a' keep-both stop\n"
             "  boundary-program start\nend\n");
  Result r = metrics({"compile", "b.txt", "b.gly"}, dir);
  EXPECT_EQ(r.status, 1);
  // The whole error text is compared, so any further message would fail the case too.
  EXPECT_EQ(r.err, "b.txt:5: ligature program of the left boundary loops on the next character 'a' (97)\n");
}

TEST(MetricsTool, DecoderRefusesBadFilesWithOffsetAndReason) {
  std::string dir = fresh_dir();
  write_file(dir + "/t.txt", tiny);
  ASSERT_EQ(metrics({"compile", "t.txt", "t.gly"}, dir).status, 0);
  std::string base = read_file(dir + "/t.gly");
  struct Case { const char* name; size_t at; std::string bytes; long offset; const char* reason; };
  // Offsets refer to the tiny font's layout, and the reported offset is mostly the start of the
  // damaged word: changing byte 33 is reported at 32. The width at 48 becomes 0x01080000, which is
  // 16.5 and so beyond 16. The case with one header word also lowers the length to 27, so that the
  // counts still add up and the header check is the one that answers.
  const Case cases[] = {
      {"count with high bit", 4, "\x80", 4, "count 3 is 32768 or more"},
      {"length disagrees", 1, "\x1d", 0, "file length 29 disagrees"},
      {"one header word", 0, std::string("\x00\x1b\x00\x01", 4), 2, "fewer than two header words"},
      {"negative design size", 28, "\x80", 28, "design size is negative"},
      {"width index too big", 32, "\x05", 32, "width index 5 is beyond the 3 widths"},
      {"height index too big", 33, "\x30", 32, "height index 3 is beyond the 2 heights"},
      {"first width not zero", 47, "\x01", 44, "first width is not zero"},
      {"dimension out of range", 48, "\x01", 48, "width 1 is not between -16 and 16"},
      {"program start beyond table", 35, "\x09", 32, "program start 9 is beyond the 2 instructions"},
      {"recipe index beyond table", 43, "\x04", 40, "recipe 4 is beyond the 1 recipes"},
      {"larger character out of range", 39, "\x10", 36, "larger character 16 is outside"},
      {"ligature to nonexistent", 75, "z", 72, "ligature character 'z' (122) is not in the font"},
      {"kern index too big", 79, "\x05", 76, "kern index 5 is beyond the 1 kerns"},
      {"jump out of table", 72, std::string("\xff\x00\x00\x07", 4), 72, "start 7 is beyond the 2 instructions"},
      {"repeat piece missing", 87, "z", 84, "repeatable piece 'z' (122) is not in the font"},
      {"parameter out of range", 92, "\x20", 92, "parameter 2 is not between -16 and 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string f = base;
    // Overwrites as many bytes as it puts in, so the file keeps its size and every later offset
    // stays valid.
    f.replace(c.at, c.bytes.size(), c.bytes);
    write_file(dir + "/bad.gly", f);
    Result r = metrics({"decode", "bad.gly"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("bad.gly: byte " + std::to_string(c.offset) + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // Nothing may be printed before the fault is found, or a caller could take part of a
    // description for a whole one.
    EXPECT_EQ(r.out, "");
  }
  // A file cut short anywhere is refused.
  for (size_t n : {size_t(0), size_t(23), size_t(60), base.size() - 1}) {
    write_file(dir + "/short.gly", base.substr(0, n));
    Result r = metrics({"decode", "short.gly"}, dir);
    EXPECT_EQ(r.status, 1) << n;
    EXPECT_NE(r.err.find("file ends"), std::string::npos) << r.err;
  }
}

TEST(MetricsTool, EmptyFontAndBoundaryCharacter) {
  std::string dir = fresh_dir();
  // No characters at all: bc 256, ec 255 is the empty range.
  write_file(dir + "/e.txt", "design-size 12pt\ncodes 256 255\n");
  ASSERT_EQ(metrics({"compile", "e.txt", "e.gly"}, dir).status, 0);
  std::string f = read_file(dir + "/e.gly");
  // The number of characters is last - first + 1, here 255 - 256 + 1 = 0.
  EXPECT_EQ(be32(f, 4), (256u << 16) | 255);
  expect_round_trip(dir, "e.gly");
  // A next character equal to the boundary character need not exist.
  write_file(dir + "/b.txt",
             "design-size 10\nchar 'a' width 1\nligtable\n  boundary-char 'z'\nprogram 'a'\n  kern 'z' 0.1 stop\nend\n");
  Result r = metrics({"compile", "b.txt", "b.gly"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  Result d = metrics({"decode", "b.gly"}, dir);
  // The kern is stored as 104858 / 2^20, slightly more than 0.1, yet decode must print the short
  // 0.1. 'z' has no character word, so its name here can come only from the boundary setting and
  // the kern instruction.
  EXPECT_NE(d.out.find("ligtable\n  boundary-char 'z'\nprogram 'a'\n  kern 'z' 0.1 stop\nend\n"), std::string::npos) << d.out;
}

// A dimension takes 16 design units only below them: -16 is the least a fix-word holds
// (first byte 255, the rest 0), 16 itself needs a fifth integer bit it has not. In points
// at a 10pt design size the same bound is 160pt. Just below 16, 15.999999 rounds to
// 16777215, the largest value.
TEST(MetricsTool, DimensionsReachDownToMinus16AndStopBelow16DesignUnits) {
  struct Case {
    const char* width;
    bool accepted;
    uint32_t stored;
  } cases[] = {
      {"-16", true, 0xFF000000u},    {"-160pt", true, 0xFF000000u},
      {"15.999999", true, 0x00FFFFFFu}, {"16", false, 0},
      {"160pt", false, 0},            {"-16.000001", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::string dir = fresh_dir();
    write_file(dir + "/w.txt", std::string("design-size 10pt\nchar 'a' width ") + c.width + "\n");
    Result r = metrics({"compile", "w.txt", "w.gly"}, dir);
    if (!c.accepted) {
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.err.find(std::string("width \"") + c.width + "\" is out of range"), std::string::npos)
          << r.err;
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string f = read_file(dir + "/w.gly");
    const size_t lh = be32(f, 0) & 0xffff;
    // After the six count words, the header and the one character's word: width 0 is the
    // zero width, width 1 the character's.
    EXPECT_EQ(be32(f, 24 + 4 * lh + 4 + 4), c.stored);
    Result d = metrics({"decode", "w.gly"}, dir);  // the decoder takes it back
    EXPECT_EQ(d.status, 0) << d.err;
  }
}
