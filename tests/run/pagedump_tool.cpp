// End-to-end cases of xryl-pagedump: the listing of a small page file written byte by byte
// here, and each structural fault reported with its offset.
#include <gtest/gtest.h>
#include <cstdint>
#include "runcase.h"

using namespace runcase;

namespace {

// What a case changes in the otherwise sound file built below.
struct Knobs {
  int64_t prev = -1;          // the page's previous-page pointer
  int pop_op = 142;           // the opcode closing the page's push
  int push_op = 141;
  int64_t last_page = -1;     // postamble's last-page field; -1 means the right one
  int64_t max_stack = 1;
  int64_t pages = 1;
  int64_t post_font_size = 655360;
  bool post_font = true;
  int64_t post_pointer = -1;  // -1 means the right one
  int trailer = -1;           // count of 223 bytes; -1 means the right one
  bool select_first = false;  // select the font before defining it
  std::string comment = "test";
  std::string special;        // put before the closing rule when not empty
};

// Builds a file image in memory; at() is the offset of the next byte to be written, which is how
// page_file learns the pointers it has to store.
struct Bytes {
  std::string b;
  void put(int n, int64_t v) {
    // Highest byte first. The cast to unsigned keeps the two's-complement bits, so -1 in four
    // bytes is ff ff ff ff and -32768 in three is ff 80 00.
    for (int i = n - 1; i >= 0; i--) b += char((uint64_t(v) >> (8 * i)) & 0xff);
  }
  void op(int o) { put(1, o); }
  long at() const { return long(b.size()); }
};

// Takes 22 bytes, the same in the page and in the postamble, so only the size argument can make
// the two definitions differ. The last length byte, 6, must match the name appended after it.
void font_def(Bytes& d, int64_t size) {
  d.op(243); d.put(1, 0);
  d.put(4, 0x58525458); d.put(4, size); d.put(4, 655360);
  d.put(1, 0); d.put(1, 6); d.b += "xrtext";
}

// A one-page file: preamble (0), page at 19 with the font defined at 64, "AV", a push level
// with down moves through register y, a move left and a rule; postamble at 111; trailer at 168.
std::string page_file(const Knobs& k = {}) {
  Bytes d;
  d.op(247); d.op(2); d.put(4, 25400000); d.put(4, 473628672); d.put(4, 1000);
  d.op(int(k.comment.size())); d.b += k.comment;
  long bop = d.at();
  d.op(139);
  for (int i = 0; i < 10; i++) d.put(4, i == 0 ? 1 : i == 2 ? 2 : 0);
  d.put(4, k.prev);
  if (k.select_first) d.op(171);
  font_def(d, 655360);
  if (!k.select_first) d.op(171);
  d.op('A'); d.op('V');
  d.op(k.push_op);
  d.op(157); d.put(1, 127);
  d.op(163); d.put(2, 300);
  d.op(161);
  d.op(k.pop_op);
  d.op(145); d.put(3, -32768);
  if (!k.special.empty()) { d.op(239); d.put(1, long(k.special.size())); d.b += k.special; }
  d.op(132); d.put(4, 65536); d.put(4, 131072);
  d.op(140);
  long post = d.at();
  d.op(248); d.put(4, k.last_page < 0 ? bop : k.last_page);
  d.put(4, 25400000); d.put(4, 473628672); d.put(4, 1000);
  d.put(4, 1000000); d.put(4, 2000000); d.put(2, k.max_stack); d.put(2, k.pages);
  if (k.post_font) font_def(d, k.post_font_size);
  d.op(249); d.put(4, k.post_pointer < 0 ? post : k.post_pointer); d.op(2);
  int n = k.trailer >= 0 ? k.trailer : 4 + int((4 - d.at() % 4) % 4);
  d.b += std::string(n, char(223));
  return d.b;
}

// Each call gets a directory of its own. The file is passed by its bare name, which is why the
// expected messages begin with p.dvi and no path.
Result dump(const std::string& bytes, bool fonts = true) {
  std::string dir = fresh_dir();
  write_file(dir + "/p.dvi", bytes);
  std::vector<std::string> args;
  // Without this option the widths of xrtext stay unknown to the tool, which still lists the file.
  if (fonts) args.push_back(std::string("--fonts=") + XRYL_SHARE_DIR + "/fonts");
  args.push_back("p.dvi");
  return run(bin("xryl-pagedump"), args, dir);
}

}  // namespace

TEST(PagedumpTool, ListsEveryCommandWithThePositionAfterIt) {
  Result r = dump(page_file());
  ASSERT_EQ(r.status, 0) << r.err;
  // 'A' is 0.62 and 'V' 0.74 design units of the 10pt font xrtext: the fix-words 650117
  // and 775946 scale to 406323sp and 484966sp (truncated, as the engine scales them).
  const char* want =
      "0: preamble id=2 num=25400000 den=473628672 mag=1000 comment=\"test\"\n"
      "19: begin-page [1 0 2 0 0 0 0 0 0 0] previous=-1\n"
      "64: define-font/1 0 check=0x58525458 at=655360 design=655360 area=\"\" name=\"xrtext\"\n"
      "86: select-font 0  h=0 v=0\n"
      "87: set-char 65 'A'  h=406323 v=0\n"
      "88: set-char 86 'V'  h=891289 v=0\n"
      "89: push  h=891289 v=0\n"
      "90: down/1 127  h=891289 v=127\n"
      "92: set-y/2 300  h=891289 v=427 y=300\n"
      "95: down-y  h=891289 v=727 y=300\n"
      "96: pop  h=891289 v=0\n"
      "97: right/3 -32768  h=858521 v=0\n"
      "101: set-rule height=65536 width=131072  h=989593 v=0\n"
      "110: end-page\n"
      "111: postamble last-page=19 num=25400000 den=473628672 mag=1000 max-v=1000000 max-h=2000000 max-stack=1 pages=1\n"
      "140: define-font/1 0 check=0x58525458 at=655360 design=655360 area=\"\" name=\"xrtext\"\n"
      "162: postamble-end postamble=111 id=2\n"
      "168: trailer 4 bytes of 223\n";
  // Compares the whole listing, so a missing, extra or reordered line fails too. The pop takes v
  // from 727 back to 0; h then goes 891289 - 32768 = 858521, and the rule's width brings it to
  // 989593.
  EXPECT_EQ(r.out, want);
}

// Texts are quoted: a quote and a backslash get a backslash before them, bytes outside
// printable ASCII are written as \x and two hex digits; the same in a special.
TEST(PagedumpTool, TextsAreQuotedWithTheirQuotesAndBackslashesEscaped) {
  Knobs k;
  k.comment = "say \"hi\" \\ \x7f\x01\xc3\xa9";
  k.special = "a\"b\\\\c";
  Result r = dump(page_file(k));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string quoted_comment = "comment=\"say \\\"hi\\\" \\\\ \\x7f\\x01\\xc3\\xa9\"\n";
  EXPECT_NE(r.out.find(quoted_comment), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": special/1 \"a\\\"b\\\\\\\\c\"  h="), std::string::npos) << r.out;
}

TEST(PagedumpTool, UnknownFontWidthsLeaveTheHorizontalPositionOpenUntilAPop) {
  Result r = dump(page_file(), false);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("87: set-char 65 'A'  h=? v=0\n"), std::string::npos) << r.out;
  // The push at 89 comes after both characters and so saves an h that is already unknown; the pop
  // at 96 brings that back, and the rule still shows a question mark while v is known.
  EXPECT_NE(r.out.find("101: set-rule height=65536 width=131072  h=? v=0\n"), std::string::npos) << r.out;
}

TEST(PagedumpTool, StructuralFaultsAreReportedWithTheirOffset) {
  // Applies one change to fresh Knobs, so no case inherits another's fault.
  auto with = [](auto change) { Knobs k; change(k); return page_file(k); };
  struct Case { const char* name; std::string bytes; const char* err; };
  // The cases that cut or patch bytes start from this: 100 bytes leave three of the four bytes of
  // the move at 97, 111 end just after the page, and offset 170 is the third trailer byte.
  std::string good = page_file();
  const Case cases[] = {
      {"truncated inside a move", good.substr(0, 100), "p.dvi: byte 97: file ends inside right/3\n"},
      {"truncated before the postamble", good.substr(0, 111), "p.dvi: byte 111: file ends before the postamble\n"},
      {"not a preamble", "\x01\x02", "p.dvi: byte 0: file does not begin with a preamble\n"},
      {"wrong back pointer", with([](Knobs& k) { k.prev = 5; }),
       "p.dvi: byte 19: previous-page pointer is 5, the previous page begins at -1\n"},
      {"push never popped", with([](Knobs& k) { k.pop_op = 141; }),
       "p.dvi: byte 110: page ends with 2 push levels open\n"},
      {"pop with nothing pushed", with([](Knobs& k) { k.push_op = 138; }),
       "p.dvi: byte 96: pop with no push level open\n"},
      {"wrong page count", with([](Knobs& k) { k.pages = 2; }),
       "p.dvi: byte 138: page count is 2, the file has 1\n"},
      {"last page pointing at the postamble", with([](Knobs& k) { k.last_page = 111; }),
       "p.dvi: byte 112: last-page pointer is 111, the last page begins at 19\n"},
      {"stack depth too small", with([](Knobs& k) { k.max_stack = 0; }),
       "p.dvi: byte 136: maximum stack depth is 0, the pages reach 1\n"},
      {"postamble font differs", with([](Knobs& k) { k.post_font_size = 655361; }),
       "p.dvi: byte 140: font 0 of the postamble differs from its definition in the pages\n"},
      {"postamble font missing", with([](Knobs& k) { k.post_font = false; }),
       "p.dvi: byte 140: font 0 of the pages is missing from the postamble\n"},
      {"wrong postamble pointer", with([](Knobs& k) { k.post_pointer = 19; }),
       "p.dvi: byte 163: postamble pointer is 19, the postamble begins at 111\n"},
      {"short trailer", with([](Knobs& k) { k.trailer = 3; }),
       "p.dvi: byte 168: trailer has 3 bytes of 223, not 4 to 7\n"},
      {"long trailer", with([](Knobs& k) { k.trailer = 8; }),
       "p.dvi: byte 168: trailer has 8 bytes of 223, not 4 to 7\n"},
      {"trailer not a multiple of four", with([](Knobs& k) { k.trailer = 5; }),
       "p.dvi: byte 173: file length 173 is not a multiple of 4\n"},
      {"trailer byte not 223", good.substr(0, 170) + "\x01" + good.substr(171),
       "p.dvi: byte 170: trailer byte is 1, not 223\n"},
      {"font selected before its definition", with([](Knobs& k) { k.select_first = true; }),
       "p.dvi: byte 64: font 0 is selected before its definition\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = dump(c.bytes);
    EXPECT_EQ(r.status, 1);
    // Equality, not a search: the message must be the only thing on the error stream. A trailer of
    // 5 passes the count of 4 to 7, so it is the file length, 168 + 5 = 173, that gets reported.
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(PagedumpTool, AFileWithNoPagesIsRefused) {
  Bytes d;
  // The last byte is a comment length of zero, which makes the preamble 15 bytes long and puts the
  // postamble at 15, the offset in the expected message.
  d.op(247); d.op(2); d.put(4, 25400000); d.put(4, 473628672); d.put(4, 1000); d.op(0);
  long post = d.at();
  // With no page to point at, the last-page field is -1, and the sizes, stack depth and page count
  // below are zero, so the fields agree with one another.
  d.op(248); d.put(4, -1); d.put(4, 25400000); d.put(4, 473628672); d.put(4, 1000);
  d.put(4, 0); d.put(4, 0); d.put(2, 0); d.put(2, 0);
  d.op(249); d.put(4, post); d.op(2);
  // The postamble's end stops at 50, so the trailer is 4 + 2 = 6 bytes and the file 56; the
  // trailer is thus sound and the absence of pages is what gets reported.
  d.b += std::string(4 + (4 - d.at() % 4) % 4, char(223));
  Result r = dump(d.b);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "p.dvi: byte 15: the file has no pages\n");
}
