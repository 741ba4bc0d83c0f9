// The PDF file writer on its own, as the engine and xryl-render feed it: numbers in their
// shortest form, a file whose cross-reference table finds every object, and the answers
// for the specials a page cannot have.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "output/pdfwriter.h"

namespace {

using xryl::pdfwriter;

struct memory : xryl::pdfoutput {
  std::string bytes;
  void write(const char* data, size_t n) override { bytes.append(data, n); }
};

specials::special parse(const std::string& s) { return specials::parse(s.data(), s.size()); }

TEST(PdfWriter, DecimalsInTheirShortestForm) {
  struct Case { int64_t n; int places; const char* want; };
  const Case cases[] = {
      {12500, 3, "12.5"}, {-3000, 3, "-3"},     {7, 3, "0.007"},       {0, 5, "0"},
      {-1, 2, "-0.01"},   {996264, 5, "9.96264"}, {1000010, 5, "10.0001"}, {42, 0, "42"},
      {-27626, 2, "-276.26"}, {841890, 3, "841.89"}, {int64_t(1) << 40, 0, "1099511627776"},
  };
  for (const Case& c : cases) {
    std::string s = "x";
    xryl::pdfdecimal(s, c.n, c.places);
    EXPECT_EQ(s, std::string("x") + c.want) << c.n << " " << c.places;
  }
}

// Two pages with a rule, a colour, a destination, a link and an outline entry: every
// entry of the cross-reference table is the offset of its object, and the trailer's
// pointer is the table's.
TEST(PdfWriter, TheTableFindsEveryObject) {
  memory out;
  {
    pdfwriter w(out);
    w.start();
    const pdfwriter::area none;
    for (int page = 1; page <= 2; page++) {
      w.beginpage();
      EXPECT_EQ(w.special(parse("papersize=100bp,200bp"), 0, 0, none), "");
      EXPECT_EQ(w.special(parse("color push rgb 1 0 0"), 0, 0, none), "");
      w.rule(10000, 20000, 30000, 15000);
      EXPECT_EQ(w.special(parse("color pop"), 0, 0, none), "");
      EXPECT_EQ(w.special(parse(page == 1 ? "dest b" : "dest a"), 5000, 6000, none), "");
      EXPECT_EQ(w.special(parse("link dest a"), 0, 0, {3000, 2000, 1000, 4000}), "");
      EXPECT_EQ(w.special(parse("outline 1 Page"), 0, 0, none), "");
      w.endpage();
    }
    EXPECT_EQ(w.pages(), 2u);
    EXPECT_TRUE(w.finish(1700000000, "test").empty());
    EXPECT_EQ(int64_t(out.bytes.size()), w.bytes());
  }
  const std::string& f = out.bytes;
  ASSERT_EQ(f.compare(0, 9, "%PDF-1.7\n"), 0);
  const size_t sx = f.rfind("startxref\n");
  ASSERT_NE(sx, std::string::npos);
  const size_t xref = std::strtoul(f.c_str() + sx + 10, nullptr, 10);
  ASSERT_EQ(f.compare(xref, 5, "xref\n"), 0);
  const size_t count = std::strtoul(f.c_str() + xref + 7, nullptr, 10);  // "xref\n0 N"
  ASSERT_GT(count, 10u);
  size_t at = f.find("0000000000 65535 f \n", xref) + 20;
  for (size_t n = 1; n < count; n++, at += 20) {
    const size_t offset = std::strtoul(f.c_str() + at, nullptr, 10);
    EXPECT_EQ(f.compare(at + 10, 9, " 00000 n "), 0) << "object " << n;
    const std::string head = std::to_string(n) + " 0 obj\n";
    EXPECT_EQ(f.compare(offset, head.size(), head), 0) << "object " << n;
  }
  EXPECT_NE(f.find("/MediaBox [0 0 100 200]"), std::string::npos);
  EXPECT_NE(f.find("/Type /Pages /Count 2"), std::string::npos);
  // The link's corners 2bp and 4bp below the top of a 200bp page, given right to left.
  EXPECT_NE(f.find("/Rect [1 196 3 198]"), std::string::npos);
  // Pages are objects 5 and 8 (after each its link, 6 and 9, and its contents, 7 and 10);
  // the names in order, each 5bp in and 6bp down.
  EXPECT_NE(f.find("/Names [(a) [8 0 R /XYZ 5 194 null]\n(b) [5 0 R /XYZ 5 194 null]\n]"), std::string::npos);
  EXPECT_NE(f.find("/Producer (Xryl) /Creator (test) /CreationDate (D:20231114221320Z)"), std::string::npos);
}

TEST(PdfWriter, SpecialsAPageCannotHaveAreAnsweredWithWhy) {
  memory out;
  pdfwriter w(out);
  w.start();
  w.beginpage();
  const pdfwriter::area none;
  EXPECT_EQ(w.special(parse("color pop"), 0, 0, none), "no colour was pushed");
  EXPECT_EQ(w.special(parse("dest here"), 0, 0, none), "");
  EXPECT_EQ(w.special(parse("dest here"), 0, 0, none), "the destination here is defined already");
  const std::string why = w.special(parse("image no-such-image.png"), 0, 0, none);
  EXPECT_EQ(why.rfind("the image no-such-image.png cannot be read", 0), 0u) << why;
  EXPECT_EQ(w.special(parse("image no-such-image.png"), 0, 0, none), "the image could not be read before");
  w.endpage();
}

}  // namespace
