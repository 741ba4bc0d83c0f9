// End-to-end cases of format files: dumping in the initialising variant and loading in
// either variant, the statistics of a dump, the layout of the items, the checks that refuse
// damaged or crafted formats, and a failed write that leaves the old format alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "runcase.h"

using namespace runcase;

namespace {

const std::string stymied = "(Fatal format file error; I'm stymied)\n";

// The macros, registers and fonts a format under test carries.
const std::string macros =
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6\n"
    "\\font\\body=xrtext \\font\\big=xrtext at 20pt \\body\n"
    "\\linewidth=200pt \\pageheight=300pt \\pagemaxdepth=2pt\n"
    "\\paragraphindent=15pt \\baselinedistanceglue=12pt \\lastlinefillglue=0pt plus 1fil\n"
    "\\def\\greeting#1{Hello, #1!} \\integer7=42 \\dimension3=7.5pt\n"
    "\\tokens2={kept tokens} \\tracestatistics=1\n"
    "\\patterns{1na 1ta 1la} \\hyphenation{ex-cep-tion ta-ble}\n";

// A document that uses everything the macros set up.
const std::string document =
    "\\greeting{world} \\the\\integer7, \\the\\dimension3, \\the\\tokens2.\n"
    "{\\big AVA} fine office.\n"
    "{\\linewidth=60pt banana tantalum palatal exception table\\endpar}\n"
    "\\stop\n";

// Writes macros.ryl, fmt.ryl (which dumps them) and doc.ryl into dir and dumps fmt.xfmt.
Result dump_test_format(const std::string& dir) {
  write_file(dir + "/macros.ryl", macros);
  write_file(dir + "/fmt.ryl", "\\input macros \\dumpformat\n");
  write_file(dir + "/doc.ryl", document);
  return run(bin("xiniryl"), {"-interaction=nonstopmode", "fmt"}, dir);
}

uint32_t be32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(b.at(at + i));
  return v;
}

void put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 3; i >= 0; --i, v >>= 8) b.at(at + static_cast<size_t>(i)) = static_cast<char>(v & 0xFF);
}

void put16(std::string& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<char>(v >> 8);
  b.at(at + 1) = static_cast<char>(v & 0xFF);
}

// Where the items of a format lie, found by walking its layout item by item.
struct FormatMap {
  uint32_t poolptr = 0, strptr = 0, memtop = 0, fmemptr = 0, fontptr = 0, cscount = 0;
  size_t str_start_at = 52;  // item 14 follows thirteen integers
  size_t himemmin_at = 0, last_pair_at = 0;  // item 20; the hash word of the last pair
  uint32_t hashused = 0;
  size_t lomemmax_at = 0, eqtb_at = 0, cscount_at = 0, fmemptr_at = 0, fontptr_at = 0;
  size_t fonts_at = 0;  // item 36
  size_t mem_words = 0;  // memory words of items 19 and 22
  uint32_t eqtb_literal = 0, eqtb_longest_repeat = 0;  // item 24
  size_t exceptions_at = 0, trie_at = 0, ops_at = 0, pairs_at = 0;  // items 37, 40, 43, 45
  uint32_t triemax = 0;
  size_t interaction_at = 0, ident_at = 0, trailer_at = 0;

  // Item 36 holds one array after another, fontptr + 1 entries each; offset of array i.
  size_t fontarray(const std::string& name, uint32_t f) const {
    const size_t n = fontptr + 1;
    static const std::vector<std::pair<std::string, size_t>> widths = {
        {"check", 4}, {"size", 4}, {"dsize", 4}, {"params", 4}, {"hyphen", 4}, {"skew", 4},
        {"name", 2}, {"area", 2}, {"bc", 1}, {"ec", 1}, {"charbase", 4}, {"widthbase", 4},
        {"heightbase", 4}, {"depthbase", 4}, {"italicbase", 4}, {"ligkernbase", 4},
        {"kernbase", 4}, {"extenbase", 4}, {"parambase", 4}, {"glue", 4}, {"label", 4},
        {"bchar", 2}, {"falsebchar", 2}};
    size_t at = fonts_at;
    for (const auto& [key, w] : widths) {
      if (key == name) return at + w * f;
      at += w * n;
    }
    return 0;
  }
};

FormatMap map_format(const std::string& b) {
  FormatMap m;
  size_t at = 44;
  auto next = [&] {
    uint32_t v = be32(b, at);
    at += 4;
    return v;
  };
  m.memtop = be32(b, 20);
  m.poolptr = next();
  m.strptr = next();
  at += 4 * (m.strptr + 1) + m.poolptr;
  m.lomemmax_at = at;
  const uint32_t lomemmax = next(), rover = next();
  if (be32(b, 12) == 1) at += 6 * 4;
  uint32_t p = 0, q = rover;
  do {  // words p .. q+1, then on past the free block q
    const size_t chunk = at;
    at += 8 * (q + 2 - p);
    m.mem_words += q + 2 - p;
    const uint32_t size = be32(b, chunk + 8 * (q - p) + 4);  // left half of word q
    const uint32_t rlink = be32(b, chunk + 8 * (q + 1 - p));  // right half of word q+1
    p = q + size;
    q = rlink;
  } while (q != rover);
  at += 8 * (lomemmax + 1 - p);
  m.mem_words += lomemmax + 1 - p;
  m.himemmin_at = at;
  const uint32_t himemmin = next();
  next();
  at += 8 * (m.memtop + 1 - himemmin);
  m.mem_words += m.memtop + 1 - himemmin;
  at += 8;
  m.eqtb_at = at;
  for (uint32_t k = 1; k <= 16024;) {
    const uint32_t n = next();
    at += 8 * n;
    m.eqtb_literal += n;
    const uint32_t repeat = next();
    if (repeat > m.eqtb_longest_repeat) m.eqtb_longest_repeat = repeat;
    k += n + repeat;
  }
  const uint32_t hashhigh = be32(b, 8);
  at += 8 * hashhigh + 8;
  const uint32_t hashused = next();
  m.hashused = hashused;
  for (uint32_t loc = 0; loc != hashused;) {
    loc = next();
    m.last_pair_at = at;
    at += 8;
  }
  at += 8 * (12524 - hashused) + 8 * hashhigh;
  m.cscount_at = at;
  m.cscount = next();
  m.fmemptr_at = at;
  m.fmemptr = next();
  at += 4 * m.fmemptr;
  m.fontptr_at = at;
  m.fontptr = next();
  m.fonts_at = at;
  at += 78 * (m.fontptr + 1);
  m.exceptions_at = at;
  const uint32_t exceptions = next();
  at += 4 + 12 * exceptions;
  m.trie_at = at;
  m.triemax = next();
  at += 4 + 9 * (m.triemax + 1);
  m.ops_at = at;
  at += 4 + 6 * be32(b, m.ops_at);
  m.pairs_at = at;
  m.trailer_at = b.size() - 8;  // the check sum follows it
  m.ident_at = b.size() - 12;
  m.interaction_at = b.size() - 16;
  return m;
}

// Whether text holds the line " (format NAME Y.M.D)" with a four-digit year.
bool is_identity_line(const std::string& text, const std::string& name) {
  const std::string intro = "\n (format " + name + " ";
  const size_t at = text.find(intro);
  if (at == std::string::npos) return false;
  const size_t end = text.find(")\n", at);
  if (end == std::string::npos) return false;
  const std::string date = text.substr(at + intro.size(), end - at - intro.size());
  int dots = 0;
  for (char c : date) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      return false;
  }
  return dots == 2 && date.find('.') == 4;
}

}  // namespace

// A document run on a loaded format sets the same pages as the same document run after
// reading the format's macros directly, in the production variant and in the initialising
// one given an ampersand word.
TEST(FormatRun, LoadedFormatGivesTheSamePagesAsItsMacros) {
  const std::string dir = fresh_dir();
  Result d = dump_test_format(dir);
  ASSERT_EQ(d.status, 0) << d.out << d.err;
  write_file(dir + "/direct.ryl", "\\input macros \\input doc\n");
  const std::vector<std::string> fixed = {"-interaction=nonstopmode", "-output-comment=same"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = fixed;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  Result r = run(bin("xiniryl"), with({"direct"}), dir);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string expected = read_file(dir + "/direct.dvi");
  ASSERT_FALSE(expected.empty());

  r = run(bin("xvirryl"), with({"&fmt", "doc"}), dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file(dir + "/doc.dvi"), expected);
  // The narrow paragraph broke at the exception's hyphen (the patterns alone allow none).
  EXPECT_TRUE(has(transcript(dir), " excep\n")) << transcript(dir);

  // Memory added below and above the format's own changes nothing.
  std::remove((dir + "/doc.dvi").c_str());
  r = run(bin("xvirryl"), with({"&fmt", "doc"}), dir,
          {{"extra_mem_bot", "30000"}, {"extra_mem_top", "30000"}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file(dir + "/doc.dvi"), expected);

  std::remove((dir + "/doc.dvi").c_str());
  // Under its own name the program writes PDF unless told otherwise.
  r = run(bin("xryl"), with({"-xfmt=fmt", "-output-format=dvi", "doc"}), dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file(dir + "/doc.dvi"), expected);

  std::remove((dir + "/doc.dvi").c_str());
  r = run(bin("xiniryl"), with({"&fmt", "doc"}), dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file(dir + "/doc.dvi"), expected);
}

// A production run takes its memory layout from the format, whatever main_memory says:
// larger, smaller or equal, with or without extra words above and below. A run on the
// configured layout instead would set its lists at the wrong top of memory.
TEST(FormatRun, MemoryLayoutComesFromTheFormat) {
  const std::string dir = fresh_dir();
  write_file(dir + "/macros.ryl", macros);
  write_file(dir + "/fmt.ryl", "\\input macros \\dumpformat\n");
  write_file(dir + "/doc.ryl", document);
  write_file(dir + "/direct.ryl", "\\input macros \\input doc\n");
  const std::map<std::string, std::string> small = {{"main_memory", "100000"}};
  const std::vector<std::string> fixed = {"-interaction=nonstopmode", "-output-comment=same"};
  ASSERT_EQ(run(bin("xiniryl"), {"-interaction=nonstopmode", "fmt"}, dir, small).status, 0);
  EXPECT_EQ(be32(read_file(dir + "/fmt.xfmt"), 20), 100000u);  // the format's memtop
  std::vector<std::string> args = fixed;
  args.push_back("direct");
  ASSERT_EQ(run(bin("xiniryl"), args, dir, small).status, 0);
  const std::string expected = read_file(dir + "/direct.dvi");
  ASSERT_FALSE(expected.empty());

  struct Case {
    std::string main_memory, extra_bot, extra_top;
  };
  const std::vector<Case> cases = {
      {"250000", "", ""},       {"3000", "", ""},       {"100000", "", ""},
      {"250000", "20000", "20000"}, {"3000", "0", "50000"}, {"100000", "50000", "0"},
  };
  for (const Case& c : cases) {
    const std::string name =
        "main_memory=" + c.main_memory + " extra_mem_bot=" + c.extra_bot + " extra_mem_top=" + c.extra_top;
    std::remove((dir + "/doc.dvi").c_str());
    // A wrong layout ships empty pages without end: a small file-size limit stops it.
    args = {"-c", "ulimit -f 2048; exec \"$0\" \"$@\"", bin("xvirryl")};
    args.insert(args.end(), fixed.begin(), fixed.end());
    args.insert(args.end(), {"&fmt", "doc"});
    Result r = run("/bin/sh", args, dir,
                   {{"main_memory", c.main_memory},
                    {"extra_mem_bot", c.extra_bot},
                    {"extra_mem_top", c.extra_top}});
    EXPECT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
    EXPECT_EQ(read_file(dir + "/doc.dvi"), expected) << name;
  }

  // The shipped plain format under a main memory twice its own sets one page and stops.
  write_file(dir + "/hello.ryl", "Hello.\\bye\n");
  Result r = run(bin("xvirryl"), {"-interaction=batchmode", "hello"}, dir, {{"main_memory", "500000"}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(transcript(dir, "hello"), "\nOutput written on hello.dvi (1 page, ")) << transcript(dir, "hello");
}

// The manual's commands for making a format: the initialising variant names it after the
// job, or as -xfmt says when the program runs as "xryl -ini"; a production run loads either
// by '&' or by -xfmt. The same option given to xiniryl asks for a format to load.
TEST(FormatRun, TheManualsWaysOfNamingAFormat) {
  const std::string dir = fresh_dir();
  write_file(dir + "/mymacros.ryl",
             "\\categorycode`\\{=1 \\categorycode`\\}=2 \\def\\hello{Hi there}\\dumpformat\n");
  write_file(dir + "/mydoc.ryl", "\\message{[\\hello]}\\stop\n");
  Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "mymacros"}, dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(file_exists(dir + "/mymacros.xfmt"));
  r = run(bin("xryl"), {"-ini", "-interaction=nonstopmode", "-xfmt=house", "mymacros"}, dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(file_exists(dir + "/house.xfmt"));
  const std::vector<std::pair<std::string, std::vector<std::string>>> loads = {
      {"xvirryl", {"&mymacros", "mydoc"}},
      {"xryl", {"-xfmt=mymacros", "mydoc"}},
      {"xryl", {"-xfmt=house", "mydoc"}},
  };
  for (const auto& [program, args] : loads) {
    r = run(bin(program), args, dir);
    EXPECT_EQ(r.status, 0) << program << " " << args[0] << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "[Hi there]")) << program << " " << args[0] << "\n" << r.out;
  }
  r = run(bin("xiniryl"), {"-interaction=nonstopmode", "-xfmt=elsewhere", "mymacros"}, dir);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(file_exists(dir + "/elsewhere.xfmt"));
}

// The lines a dump prints agree with what the file holds; statistics stay off afterwards.
TEST(FormatRun, DumpReportsWhatItWrote) {
  const std::string dir = fresh_dir();
  Result d = dump_test_format(dir);
  ASSERT_EQ(d.status, 0) << d.out << d.err;
  const std::string f = read_file(dir + "/fmt.xfmt");
  const FormatMap m = map_format(f);
  const std::string log = transcript(dir, "fmt");
  for (const std::string& text : {d.out, log}) {
    EXPECT_TRUE(has(text, "\nWriting the format to fmt.xfmt\n")) << text;
    EXPECT_TRUE(is_identity_line(text, "fmt")) << text;
    EXPECT_TRUE(has(text, "\n" + std::to_string(m.strptr) + " strings of total length " +
                              std::to_string(m.poolptr) + "\n"));
    EXPECT_TRUE(has(text, "\n" + std::to_string(m.mem_words) + " words of memory written; in use now "));
    EXPECT_TRUE(has(text, "\n" + std::to_string(m.cscount) + " multiletter control sequences\n"));
    EXPECT_TRUE(has(text, "\n\\font\\nullfont=nullfont\n\\font\\body=xrtext\n"
                          "\\font\\big=xrtext at 20.0pt\n"));
    EXPECT_TRUE(has(text, "\n" + std::to_string(m.fmemptr - 7) +
                              " words of font information for 2 preloaded fonts\n"));
    EXPECT_TRUE(has(text, "\n2 hyphenation exceptions\n"));
    // Three patterns of one operation each, sharing it: one operation for language 0.
    EXPECT_TRUE(has(text, " has 1 operation out of 35111\n  1 for language 0 (3 patterns)\n"))
        << text;
  }
  EXPECT_EQ(m.fontptr, 2u);
  // Runs of equal equivalents (undefined names, zero registers) are stored once each.
  EXPECT_LT(m.eqtb_literal, 16024u / 4);
  EXPECT_GE(m.eqtb_longest_repeat, 200u);
  EXPECT_FALSE(has(log, "Here is how much")) << log;
}

// The debugging option traces the sizes read and lists the names of the hash.
TEST(FormatRun, DebugFormatTracesTheLoad) {
  const std::string dir = fresh_dir();
  ASSERT_EQ(dump_test_format(dir).status, 0);
  const std::string f = read_file(dir + "/fmt.xfmt");
  Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "-debug-format", "&fmt", "doc"}, dir);
  EXPECT_EQ(r.status, 0);
  const int32_t checksum = static_cast<int32_t>(be32(f, 0));
  EXPECT_TRUE(has(r.err, "fmtdebug:string pool checksum = " + std::to_string(checksum) + "\n"
                         "fmtdebug:mem_bot = 0\nfmtdebug:mem_top = " +
                         std::to_string(be32(f, 20)) + "\n"))
      << r.err;
  EXPECT_TRUE(has(r.err, "\nfmtdebug:csnames from 514 to 12524:\n")) << r.err;
  EXPECT_TRUE(has(r.err, "\ngreeting|\n"));
  EXPECT_TRUE(has(r.err, "\nfmtdebug:font max = 2\n"));
  EXPECT_TRUE(has(r.err, "\nfmtdebug:trie op size = 1\n"));
}

// Every item is big-endian: the fixed ones can be read off the file's bytes.
TEST(FormatRun, ItemsAreBigEndian) {
  const std::string dir = fresh_dir();
  ASSERT_EQ(dump_test_format(dir).status, 0);
  const std::string f = read_file(dir + "/fmt.xfmt");
  ASSERT_GT(f.size(), 64u);
  EXPECT_EQ(be32(f, 4), 268435455u);
  EXPECT_EQ(be32(f, 16), 0u);  // the bottom of memory
  EXPECT_EQ(be32(f, 24), 16024u);
  EXPECT_EQ(be32(f, 28), 8501u);
  EXPECT_EQ(be32(f, 32), 607u);
  EXPECT_EQ(f.substr(36, 4), "SBRL");
  EXPECT_EQ(be32(f, 52), 0u);  // the first string starts the pool
  EXPECT_EQ(be32(f, f.size() - 8), 69069u);
  EXPECT_EQ(be32(f, f.size() - 16), 1u);  // dumped in nonstop mode
  // The last item is the cyclic redundancy check (reflected Castagnoli polynomial
  // 0x82F63B78, all ones in and out) of every byte before it.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i + 4 < f.size(); ++i) {
    crc ^= static_cast<uint8_t>(f[i]);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0x82F63B78u ^ (crc >> 1) : crc >> 1;
  }
  EXPECT_EQ(be32(f, f.size() - 4), crc ^ 0xFFFFFFFFu);
}

// A format made in extended mode brings the mode and its register limit back; a format
// with one font says so in the singular.
TEST(FormatRun, ExtendedModeComesBackWithTheFormat) {
  const std::string dir = fresh_dir();
  write_file(dir + "/ext.ryl", "\\categorycode`\\{=1 \\categorycode`\\}=2\n"
                               "\\font\\body=xrtext \\integer300=7 \\bidistate=1 \\dumpformat\n");
  Result d = run(bin("xiniryl"), {"-interaction=nonstopmode", "*ext"}, dir);
  ASSERT_EQ(d.status, 0) << d.out;
  EXPECT_TRUE(has(d.out, " words of font information for 1 preloaded font\n")) << d.out;
  write_file(dir + "/use.ryl",
             "\\message{[\\the\\integer300,\\the\\bidistate]}\\integer4000=1 \\stop\n");
  Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "&ext", "use"}, dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "entering extended mode\n")) << r.out;
  // Bidirectional typesetting was on at the dump; no format keeps it on.
  EXPECT_TRUE(has(r.out, "[7,0]")) << r.out;
}

// A format that uses hash slots beyond the fixed 10000 raises hash_extra to them.
TEST(FormatRun, FormatWithExtraHashSlotsRaisesHashExtra) {
  const std::string dir = fresh_dir();
  write_file(dir + "/many.ryl",
             "\\categorycode`\\{=1 \\categorycode`\\}=2\n"
             "\\def\\loop{\\ifnumber\\integer1<10200 \\advance\\integer1 by1\n"
             "  \\expandafter\\def\\makecs n\\number\\integer1\\endmakecs{}\\expandafter\\loop\\fi}\n"
             "\\loop \\dumpformat\n");
  Result d = run(bin("xiniryl"), {"-interaction=nonstopmode", "many"}, dir, {{"hash_extra", "1000"}});
  ASSERT_EQ(d.status, 0) << d.out;
  EXPECT_GT(be32(read_file(dir + "/many.xfmt"), 8), 0u);  // extra slots in use
  write_file(dir + "/use.ryl",
             "\\categorycode`\\{=1 \\categorycode`\\}=2 \\def\\newone{y}\n"
             "\\message{[\\expandafter\\meaning\\makecs n10200\\endmakecs]"
             "[\\expandafter\\meaning\\makecs n1\\endmakecs][\\meaning\\newone]}\\stop\n");
  Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "&many", "use"}, dir,
                 {{"hash_extra", "0"}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "[macro:->][macro:->][macro:->y]")) << r.out;
}

// The interaction mode in force at the dump is the loading run's, unless an option says
// otherwise; the built plain format stops at errors.
TEST(FormatRun, InteractionComesFromTheFormatUnlessGiven) {
  const std::string dir = fresh_dir();
  write_file(dir + "/quiet.ryl", "\\categorycode`\\{=1 \\categorycode`\\}=2 \\batchmode\\dumpformat\n");
  ASSERT_EQ(run(bin("xiniryl"), {"-interaction=nonstopmode", "quiet"}, dir).status, 0);
  write_file(dir + "/use.ryl", "\\message{visible}\\stop\n");
  Result r = run(bin("xvirryl"), {"&quiet", "use"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(has(r.out, "visible")) << r.out;
  r = run(bin("xvirryl"), {"-interaction=nonstopmode", "&quiet", "use"}, dir);
  EXPECT_TRUE(has(r.out, "visible")) << r.out;
  // plain: an undefined command in the document asks the terminal, which has ended.
  write_file(dir + "/bad.ryl", "\\nosuchcommand\\stop\n");
  r = run(bin("xvirryl"), {"bad"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "? ")) << r.out;
}

// The register allocation and helpers of the built plain format.
TEST(FormatRun, PlainFormatIsBuiltAndLoadedByDefault) {
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl",
             "\\newinteger\\a \\newinteger\\b \\b=5 \\a=3 \\newdimension\\d \\d=2pt\n"
             "\\message{[\\the\\a,\\the\\b,\\the\\d][\\meaning\\b][\\string\\integer\\the\\integer10]}\\stop\n");
  Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "doc"}, dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "[3,5,2.0pt]")) << r.out;
  // The last register handed out is the one the count in integer 10 names.
  const size_t m = r.out.find("[\\integer");
  ASSERT_NE(m, std::string::npos) << r.out;
  const size_t close = r.out.find(']', m);
  const std::string meaning = r.out.substr(m, close - m + 1);
  EXPECT_TRUE(has(r.out.substr(close + 1), meaning)) << r.out;
  EXPECT_NE(meaning, "[\\integer15]");  // plain allocates registers of its own first
}

// A dump inside a group is fatal and writes nothing.
TEST(FormatRun, DumpInsideAGroupIsFatal) {
  const std::string dir = fresh_dir();
  write_file(dir + "/grp.ryl", "\\begingroup \\dumpformat\n");
  Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "grp"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "! A format cannot be dumped inside a group.\n")) << r.out;
  EXPECT_FALSE(file_exists(dir + "/grp.xfmt"));
  EXPECT_FALSE(dir_has_name_containing(dir, ".tmp"));
}

// A write that fails part-way (here the file-size limit) removes the temporary and leaves
// the format already there as it was.
TEST(FormatRun, FailedWriteLeavesTheOldFormatAlone) {
  const std::string dir = fresh_dir();
  write_file(dir + "/macros.ryl", macros);
  write_file(dir + "/fmt.ryl", "\\input macros \\dumpformat\n");
  write_file(dir + "/fmt.xfmt", "the old format");
  Result r = run("/bin/sh",
                 {"-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" -interaction=nonstopmode fmt",
                  bin("xiniryl")},
                 dir);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(has(r.err, "! Could not write ")) << r.err;
  EXPECT_EQ(read_file(dir + "/fmt.xfmt"), "the old format");
  EXPECT_FALSE(dir_has_name_containing(dir, ".tmp"));
}

// A format whose name is taken by a folder goes to RYLZOOUTPUT, as the transcript does;
// without an output folder the run asks for another name and, unable to, ends.
TEST(FormatRun, FormatFallsBackToTheOutputFolder) {
  const std::string dir = fresh_dir();
  write_file(dir + "/taken.ryl", "\\categorycode`\\{=1 \\categorycode`\\}=2 \\integer5=17 \\dumpformat\n");
  ASSERT_EQ(mkdir((dir + "/taken.xfmt").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir + "/out").c_str(), 0755), 0);
  Result d = run(bin("xiniryl"), {"-interaction=nonstopmode", "taken"}, dir, {{"RYLZOOUTPUT", dir + "/out"}});
  EXPECT_EQ(d.status, 0) << d.out << d.err;
  EXPECT_TRUE(has(d.out, "\nWriting the format to " + dir + "/out/taken.xfmt\n")) << d.out;
  EXPECT_EQ(be32(read_file(dir + "/out/taken.xfmt"), 4), 268435455u);
  EXPECT_FALSE(dir_has_name_containing(dir, ".tmp"));
  EXPECT_FALSE(dir_has_name_containing(dir + "/out", ".tmp"));
  write_file(dir + "/use.ryl", "\\message{[\\the\\integer5]}\\stop\n");
  Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "&" + dir + "/out/taken", "use"}, dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "[17]")) << r.out;

  std::remove((dir + "/out/taken.xfmt").c_str());
  d = run(bin("xiniryl"), {"-interaction=nonstopmode", "taken"}, dir, {{"RYLZOOUTPUT", ""}});
  EXPECT_EQ(d.status, 1) << d.out << d.err;
  EXPECT_FALSE(has(d.err, "Is a directory")) << d.err;
  EXPECT_FALSE(dir_has_name_containing(dir, ".tmp"));
}

// Damaged and crafted formats: each is refused with the format error, a limit, or the
// message of a bad array item, and the run ends with status 1 (under the sanitizers too).
TEST(FormatRun, BadFormatsAreRefused) {
  const std::string dir = fresh_dir();
  ASSERT_EQ(dump_test_format(dir).status, 0);
  const std::string good = read_file(dir + "/fmt.xfmt");
  const FormatMap m = map_format(good);
  // Font 1 is \body, loaded from xrtext; its glyph word of "A".
  const uint32_t charbase1 = be32(good, m.fontarray("charbase", 1));
  const size_t glyph_a = m.fmemptr_at + 4 + 4 * static_cast<size_t>(charbase1 + 'A');

  struct Case {
    std::string name;
    std::function<void(std::string&)> damage;
    std::string out;  // expected on standard output
    std::string err;  // expected on standard error
  };
  const std::string item = ": fatal: Item ";
  // The word of the letter H that starts the body of \greeting ("Hello, #1!"): a letter
  // token (category 11) whose link leads to the letter e. A word is its link, then its info.
  auto greeting_h = [&](const std::string& f) -> size_t {
    const uint32_t himemmin = be32(f, m.himemmin_at);
    const size_t words = m.himemmin_at + 8;
    for (uint32_t k = himemmin; k <= m.memtop; ++k) {
      const size_t w = words + 8 * static_cast<size_t>(k - himemmin);
      const uint32_t next = be32(f, w);
      if (be32(f, w + 4) != 11 * 256 + 'H' || next < himemmin || next > m.memtop) continue;
      if (be32(f, words + 8 * static_cast<size_t>(next - himemmin) + 4) == 11 * 256 + 'e')
        return w;
    }
    ADD_FAILURE() << "no body of \\greeting in the format";
    return words;
  };
  const std::vector<Case> cases = {
      {"empty file", [](std::string& f) { f.clear(); }, "", "Could not undump 1 4-byte item(s)\n"},
      {"truncated in the pool", [&](std::string& f) { f.resize(m.str_start_at + 4000); }, "",
       "Could not undump"},
      {"last byte missing", [](std::string& f) { f.pop_back(); }, "",
       "Could not undump 1 4-byte item(s)\n"},
      {"check sum of another pool", [](std::string& f) { f[3] ^= 1; }, stymied, ""},
      {"trailer not 69069", [&](std::string& f) { put32(f, m.trailer_at, 69070); }, stymied, ""},
      {"hash extra past 65535", [](std::string& f) { put32(f, 8, 65536); }, stymied, ""},
      {"mode other than 0 or 1", [](std::string& f) { put32(f, 12, 2); }, stymied, ""},
      {"memory below 1100 words", [](std::string& f) { put32(f, 20, 1099); }, stymied, ""},
      {"memory past a halfword", [](std::string& f) { put32(f, 20, 268435000); }, stymied, ""},
      {"substitution flag 2", [](std::string& f) { put32(f, 40, 2); }, stymied, ""},
      {"pool beyond every limit", [](std::string& f) { put32(f, 44, 9999999); },
       "---! Must increase the string pool size\n" + stymied, ""},
      {"too many strings", [](std::string& f) { put32(f, 48, 65535); },
       "---! Must increase the sup strings\n" + stymied, ""},
      {"fewer strings than the program's own", [](std::string& f) { put32(f, 48, 300); },
       stymied, ""},
      {"string start past the pool",
       [&](std::string& f) { put32(f, m.str_start_at + 4 * 300, m.poolptr + 1); }, "",
       " <0 or >" + std::to_string(m.poolptr) + ".\n"},
      {"string starts going down",
       [&](std::string& f) { put32(f, m.str_start_at + 4 * 300, be32(f, m.str_start_at + 4 * 299) - 1); },
       stymied, ""},
      {"lower area past memtop", [&](std::string& f) { put32(f, m.lomemmax_at, m.memtop); },
       stymied, ""},
      {"rover inside the fixed glue", [&](std::string& f) { put32(f, m.lomemmax_at + 4, 5); },
       stymied, ""},
      {"free one-word list leaving the upper area",
       [&](std::string& f) {
         put32(f, m.himemmin_at + 4, be32(f, m.himemmin_at));  // avail := himemmin
         put32(f, m.himemmin_at + 8, 5);                       // whose link is low
       },
       stymied, ""},
      {"macro body leaving the upper area",
       [&](std::string& f) { put32(f, greeting_h(f), 5); }, stymied, ""},
      {"macro token naming no location",
       [&](std::string& f) { put32(f, greeting_h(f) + 4, 0x7fffffff); }, stymied, ""},
      {"insertion ring of the page leaving memory",
       [&](std::string& f) {
         const uint32_t himemmin = be32(f, m.himemmin_at);
         put32(f, m.himemmin_at + 8 + 8 * static_cast<size_t>(m.memtop - himemmin), 5);
       },
       stymied, ""},
      {"glue stretch order beyond the largest",  // the fil glue at word 4 of memory
       [&](std::string& f) { put16(f, m.lomemmax_at + 8 + 8 * 4 + 4, 4); }, stymied, ""},
      {"hash chain running in a circle",
       [&](std::string& f) { put32(f, m.last_pair_at + 4, m.hashused); }, stymied, ""},
      {"equivalents block past the table", [&](std::string& f) { put32(f, m.eqtb_at, 17000); },
       stymied, ""},
      {"font memory past every limit", [&](std::string& f) { put32(f, m.fmemptr_at, 1000001); },
       "---! Must increase the font mem size\n" + stymied, ""},
      {"font memory below the null font", [&](std::string& f) { put32(f, m.fmemptr_at, 6); },
       stymied, ""},
      {"fonts past every limit", [&](std::string& f) { put32(f, m.fontptr_at, 2001); },
       "---! Must increase the font max\n" + stymied, ""},
      {"font name not a string",
       [&](std::string& f) { put16(f, m.fontarray("name", 1), 65000); }, "",
       item + "1 (=65000) of .fmt array at "},
      {"boundary character past 256",
       [&](std::string& f) { put16(f, m.fontarray("bchar", 2), 300); }, "",
       item + "2 (=300) of .fmt array at "},
      {"boundary label past the font memory",
       [&](std::string& f) { put32(f, m.fontarray("label", 1), m.fmemptr); }, "",
       " <0 or >" + std::to_string(m.fmemptr - 1) + ".\n"},
      {"parameters past the font memory",
       [&](std::string& f) { put32(f, m.fontarray("parambase", 2), m.fmemptr); }, stymied, ""},
      {"tables out of order",
       [&](std::string& f) { put32(f, m.fontarray("heightbase", 1), be32(f, m.fontarray("widthbase", 1)) - 1); },
       stymied, ""},
      {"glyph width index past its table", [&](std::string& f) { f[glyph_a] = '\xff'; }, stymied,
       ""},
      {"exceptions past hyph_size", [&](std::string& f) { put32(f, m.exceptions_at, 70000); },
       "---! Must increase the hyph_size\n" + stymied, ""},
      {"exception slot past hyph_size",
       [&](std::string& f) { put32(f, m.exceptions_at + 8, 659); }, stymied, ""},
      {"exception link past hyph_size",
       [&](std::string& f) { put32(f, m.exceptions_at + 8, 5 + 65536u * 40000); }, stymied, ""},
      {"exception word not a string",
       [&](std::string& f) { put32(f, m.exceptions_at + 12, m.strptr); }, stymied, ""},
      {"exception list outside memory",
       [&](std::string& f) { put32(f, m.exceptions_at + 16, 5); }, stymied, ""},
      {"trie past trie_size", [&](std::string& f) { put32(f, m.trie_at, 2000000); },
       "---! Must increase the trie size\n" + stymied, ""},
      {"trie start past the trie", [&](std::string& f) { put32(f, m.trie_at + 4, m.triemax + 1); },
       stymied, ""},
      {"trie base past the trie",
       [&](std::string& f) { put32(f, m.trie_at + 8, m.triemax); }, stymied,
       ""},
      {"trie base past the largest integer",  // read as a signed number it would be negative
       [&](std::string& f) { put32(f, m.trie_at + 8, 0xFFFFFF00u); }, stymied, ""},
      {"operation index past the largest integer",
       [&](std::string& f) {
         const size_t ops = m.trie_at + 8 + 4 * (m.triemax + 1);  // the operation indices
         for (size_t k = 0; k <= m.triemax; ++k)
           if (be32(f, ops + 4 * k) != 0) {
             put32(f, ops + 4 * k, 0xFFFFFFF0u);
             break;
           }
       },
       stymied, ""},
      {"operations past trie_op_size", [&](std::string& f) { put32(f, m.ops_at, 35112); },
       "---! Must increase the trie op size\n" + stymied, ""},
      {"operation counts not adding up", [&](std::string& f) { put32(f, m.pairs_at + 4, 2); },
       stymied, ""},
      {"successor of another language",
       [&](std::string& f) { put32(f, m.ops_at + 4 + 2, 5); }, stymied, ""},
      {"operation reaching before the word",
       [&](std::string& f) { f[m.ops_at + 4] = static_cast<char>(200); }, stymied, ""},
      {"operation number past its language",
       [&](std::string& f) {
         const size_t ops = m.trie_at + 8 + 4 * (m.triemax + 1);  // the operation indices
         for (size_t k = 0; k <= m.triemax; ++k)
           if (be32(f, ops + 4 * k) != 0) {
             put32(f, ops + 4 * k, 2);
             break;
           }
       },
       stymied, ""},
      {"ligature step that never ends",
       [&](std::string& f) {
         // The first instruction of the first character with a program: (c, x) becomes
         // (c, x) again, keeping the right character.
         auto word = [&](uint32_t index) { return m.fmemptr_at + 4 + 4 * static_cast<size_t>(index); };
         const uint32_t lb = be32(f, m.fontarray("ligkernbase", 1));
         const int bc = static_cast<uint8_t>(f[m.fontarray("bc", 1)]);
         const int ec = static_cast<uint8_t>(f[m.fontarray("ec", 1)]);
         for (int c = bc; c <= ec; ++c) {
           const size_t g = word(charbase1 + static_cast<uint32_t>(c));
           if (f[g] == 0 || (static_cast<uint8_t>(f[g + 2]) & 3) != 1) continue;
           size_t k = word(lb + static_cast<uint8_t>(f[g + 3]));
           if (static_cast<uint8_t>(f[k]) > 128)
             k = word(lb + 256 * static_cast<uint8_t>(f[k + 2]) + static_cast<uint8_t>(f[k + 3]));
           f[k + 2] = 1;  // keep the right character
           f[k + 3] = static_cast<char>(c);
           return;
         }
         ADD_FAILURE() << "no ligature program in the test font";
       },
       stymied, ""},
      {"interaction mode 4", [&](std::string& f) { put32(f, m.interaction_at, 4); }, stymied, ""},
      {"identity not a string",
       [&](std::string& f) { put32(f, m.ident_at, m.strptr + 1); }, stymied, ""},
  };
  // The check sum refuses every one of these at once; without it the checks of the
  // fields must refuse each on their own.
  for (const Case& c : cases) {
    std::string f = good;
    c.damage(f);
    write_file(dir + "/bad.xfmt", f);
    Result r = run(bin("xvirryl"), {"&bad", "doc"}, dir);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out << r.err;
    EXPECT_TRUE(has(r.out, stymied)) << c.name << "\n" << r.out;
    EXPECT_EQ(r.err, "") << c.name;
    r = run(bin("xvirryl"), {"&bad", "doc"}, dir, {{"XRYL_TEST_FORMAT_NO_CHECKSUM", "1"}});
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out << r.err;
    EXPECT_TRUE(has(r.out, c.out)) << c.name << "\n" << r.out;
    EXPECT_TRUE(has(r.err, c.err)) << c.name << "\n" << r.err;
    if (!c.err.empty()) {
      EXPECT_FALSE(has(r.out, stymied)) << c.name;
    }
    EXPECT_FALSE(has(r.err, "Sanitizer")) << c.name << "\n" << r.err;
    EXPECT_FALSE(has(r.err, "runtime error")) << c.name << "\n" << r.err;
    EXPECT_FALSE(file_exists(dir + "/doc.dvi")) << c.name;
  }

  // Slot and link share a word read as unsigned: a link of 40000 is a link (to an empty
  // slot here), not a negative number, once hyph_size allows it.
  std::string f = good;
  const uint32_t slot = be32(good, m.exceptions_at + 8) % 65536;
  put32(f, m.exceptions_at + 8, slot + 65536u * 40000);
  write_file(dir + "/wide.xfmt", f);
  Result r = run(bin("xvirryl"), {"-interaction=nonstopmode", "&wide", "doc"}, dir,
                 {{"hyph_size", "65535"}, {"XRYL_TEST_FORMAT_NO_CHECKSUM", "1"}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(has(r.out, stymied));
}

namespace {

// A small format of the extended mode holding one of each thing a format keeps: macros
// with parameters, a protected macro, copies of tokens, sparse registers of every kind and
// definitions naming them, boxes of every node kind a box can hold, a paragraph shape and a
// penalty array, token registers, patterns and an exception.
const std::string damage_macros =
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6\n"
    "\\font\\body=xrtext \\body\n"
    "\\linewidth=200pt \\pageheight=300pt \\pagemaxdepth=2pt \\paragraphindent=10pt\n"
    "\\baselinedistanceglue=12pt \\lastlinefillglue=0pt plus 1fil\n"
    "\\def\\pair#1#2{[#2#1]}\\protected\\def\\safe{safe}\\let\\lb={\\chardef\\cc=65\n"
    "\\integerdef\\ci=300 \\tokensdef\\ct=301 \\integer300=7 \\dimension300=3pt\n"
    "\\glue300=4pt plus 1fil \\mathglue300=1mu \\tokens301={sparse tokens}\n"
    "\\setbox300=\\hbox{AV}\n"
    "\\setbox1=\\hbox{A\\kern1pt V\\discretionary{a}{b}{c}\\vrule width 1pt\\leaders\\hrule\\hskip 5pt\n"
    "  \\mark{m}\\special{s}\\write1{w}\\penalty5 \\hskip 2pt plus 1fil}\n"
    "\\setbox2=\\vbox{\\hbox{fine}\\vskip 3pt}\n"
    "\\paragraphshape 2 1pt 100pt 2pt 150pt \\interlinepenalties 3 100 200 300\n"
    "\\tokens5={ta}\\patterns{1na 1ta}\\hyphenation{ta-ble}\n"
    "\\dumpformat\n";

// A short run that reads all of it: the macros, the registers, the boxes copied and
// shipped, a paragraph set with the shape and hyphenated.
const std::string damage_document =
    "\\message{\\pair ab\\safe\\the\\ci\\the\\ct\\the\\dimension300,\\the\\glue300,"
    "\\the\\mathglue300\\cc}\n"
    "\\copybox1 \\copybox2 \\box300\n"
    "\\the\\tokens5 banana tantalum table \\endpar\n"
    "\\stop\n";

constexpr int damage_shards = 8;

// The byte positions of the damage run, each with its own damage: every byte of the
// memory words, where the lists live; every third byte of the fonts and every fifth of the
// exceptions and the trie; every 41st byte of the equivalents and the hash; every 199th
// of the pool's texts; never the check sum.
std::vector<std::pair<size_t, uint8_t>> damage_positions(const std::string& f) {
  const FormatMap m = map_format(f);
  std::vector<std::pair<size_t, uint8_t>> out;
  static const uint8_t flips[] = {0xFF, 0x01, 0x80, 0x10, 0x7F, 0x04};
  for (size_t at = 0; at + 4 < f.size(); ++at) {
    const size_t k = out.size();
    if (at >= m.lomemmax_at && at < m.eqtb_at) {
      out.push_back({at, flips[k % 6]});
    } else if (at >= m.fmemptr_at && at < m.pairs_at) {
      if (at % (at < m.exceptions_at ? 3 : 5) == 0) out.push_back({at, flips[k % 6]});
    } else if (at >= m.eqtb_at ? at % 41 == 0 : at % 199 == 0) {
      out.push_back({at, flips[k % 6]});
    }
  }
  return out;
}

class FormatDamage : public ::testing::TestWithParam<int> {};

}  // namespace

// Every single-byte damage of a small format is refused or runs to an end: no crash, no
// sanitizer report, no hang. The check sum is bypassed, so that the checks of the fields
// are what refuses; with it on, every damage is refused at once with the format error.
TEST_P(FormatDamage, SingleByteDamageNeverCrashes) {
  const int shard = GetParam();
  const std::string dir = fresh_dir();
  write_file(dir + "/fmt.ryl", damage_macros);
  write_file(dir + "/doc.ryl", damage_document);
  Result d = run(bin("xiniryl"), {"-interaction=nonstopmode", "*fmt"}, dir);
  ASSERT_EQ(d.status, 0) << d.out << d.err;
  const std::string good = read_file(dir + "/fmt.xfmt");
  Result r = run(bin("xvirryl"), {"-interaction=batchmode", "&fmt", "doc"}, dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err << transcript(dir);

  const auto positions = damage_positions(good);
  ASSERT_GT(positions.size(), 3000u);
  int tried = 0;
  for (size_t i = static_cast<size_t>(shard); i < positions.size(); i += damage_shards) {
    const auto [at, flip] = positions[i];
    std::string f = good;
    f[at] = static_cast<char>(f[at] ^ flip);
    write_file(dir + "/bad.xfmt", f);
    const bool checked = i % 50 == 0;
    // A damaged meaning may make the document loop: the limits end such a run.
    r = run("/bin/sh",
            {"-c", "ulimit -t 5; ulimit -f 4096; exec \"$0\" \"$@\"", bin("xvirryl"),
             "-interaction=batchmode", "&bad", "doc"},
            dir, {{"XRYL_TEST_FORMAT_NO_CHECKSUM", checked ? "" : "1"}});
    const std::string where = "byte " + std::to_string(at) + " ^ " + std::to_string(flip);
    if (checked) {
      EXPECT_EQ(r.status, 1) << where;
      EXPECT_TRUE(has(r.out, "\n(Fatal format file error; I'm stymied)\n")) << where << "\n" << r.out;
    }
    EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 128 + 24 || r.status == 128 + 25)
        << where << " status " << r.status << "\n" << r.err;
    EXPECT_FALSE(has(r.err, "Sanitizer")) << where << "\n" << r.err;
    EXPECT_FALSE(has(r.err, "runtime error")) << where << "\n" << r.err;
    ++tried;
  }
  EXPECT_GT(tried, 300);
}

INSTANTIATE_TEST_SUITE_P(Shards, FormatDamage, ::testing::Range(0, damage_shards));
