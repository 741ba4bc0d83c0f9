// End-to-end cases of plain's document commands (titles, headings, lists, notes), run by
// xryl and checked from the text of the PDF pages it writes (pdftotext -layout, one line
// of text a line, pages separated by form feeds).
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>
#include "plaindoc.h"
#include "runcase.h"

using namespace runcase;

namespace {

const std::string pdftotext = "/usr/bin/pdftotext";

Result run_xryl(const std::string& dir, const std::string& doc) {
  write_file(dir + "/doc.ryl", doc);
  return run(bin("xryl"), {"-interaction=nonstopmode", "doc"}, dir, plaindoc::env_for(dir));
}

// The lines of every page, spaces between words collapsed to one and the ends trimmed;
// blank lines left out. Pages are separated by the line "<page>". The reader must find
// nothing wrong with the file.
std::vector<std::string> page_lines(const std::string& dir) {
  Result read = run(pdftotext, {"-layout", "doc.pdf", "doc.txt"}, dir, plaindoc::env_for(dir));
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.err, "") << "pdftotext finds fault with the file";
  std::vector<std::string> out;
  std::string line;
  auto flush = [&] {
    std::string t;
    for (char c : line) {
      if (c == ' ' && (t.empty() || t.back() == ' ')) continue;
      t += c;
    }
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (!t.empty()) out.push_back(t);
    line.clear();
  };
  for (char c : read_file(dir + "/doc.txt")) {
    if (c == '\f') {
      flush();
      out.push_back("<page>");
    } else if (c == '\n') {
      flush();
    } else {
      line += c;
    }
  }
  flush();
  return out;
}

#define NEED_PDFTEXT()                                                                   \
  NEED_FACES();                                                                          \
  if (!file_exists(pdftotext)) GTEST_SKIP() << "pdftotext is not installed";             \
  do {                                                                                   \
    const std::string d = fresh_dir();                                                   \
    run_xryl(d, "x\\bye\n");                                                             \
    if (!file_exists(d + "/doc.pdf")) GTEST_SKIP() << "this build writes no PDF";        \
  } while (0)

// The terminal's text with the line breaks of long lines taken out.
std::string unwrapped(const std::string& s) {
  std::string t;
  for (char c : s)
    if (c != '\n') t += c;
  return t;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += l + "\n";
  return s;
}

// Each case is a document and the lines its pages must show, in order (other lines may
// come between them).
struct NumberingCase {
  const char* name;
  std::string doc;
  std::vector<std::string> lines;
};

TEST(DocMacrosRun, NumbersComeOutInOrder) {
  NEED_PDFTEXT();
  std::string filler;  // enough one-line paragraphs to fill most of a page
  for (int i = 0; i < 50; i++) filler += "Filler line.\\endpar\n";
  const NumberingCase cases[] = {
      {"headings at three levels, resets, unnumbered forms",
       "\\section{Alpha}\nText.\n\\subsection{One}\nText.\n\\subsection{Two}\nText.\n"
       "\\subsubsection{Deep}\nText.\n\\subsubsection{Deeper}\nText.\n"
       "\\section{Beta}\nText.\n\\subsection{Again}\nText.\n\\subsubsection{Reset}\nText.\n"
       "\\section*{Preface}\nText.\n\\subsection*{Aside}\nText.\n\\subsection{After}\nText.\n"
       "\\section{Gamma}\nText.\n\\bye\n",
       {"1 Alpha", "1.1 One", "1.2 Two", "1.2.1 Deep", "1.2.2 Deeper", "2 Beta", "2.1 Again",
        "2.1.1 Reset", "Preface", "Aside", "2.2 After", "3 Gamma"}},
      {"numbered lists nested three deep, the outer count carrying on",
       "\\numberedlist\n\\item First.\n\\item Second.\n"
       "\\numberedlist \\item Inner one. \\item Inner two.\n"
       "\\numberedlist \\item Deep one. \\item Deep two. \\item Deep three. \\item Deep four. \\endlist\n"
       "\\item Inner three.\n\\endlist\n\\item Third.\n\\endlist\n"
       "\\numberedlist \\item Again one. \\endlist\n\\bye\n",
       {"1. First.", "2. Second.", "(a) Inner one.", "(b) Inner two.", "i. Deep one.", "ii. Deep two.",
        "iii. Deep three.", "iv. Deep four.", "(c) Inner three.", "3. Third.", "1. Again one."}},
      {"bulleted lists nested, and a description list",
       "\\bulletlist \\item Top. \\bulletlist \\item Middle. \\bulletlist \\item Bottom. \\endlist"
       "\\endlist \\item Top again. \\endlist\n"
       "\\descriptionlist \\item{Term} Its meaning. \\item{Other} Another. \\endlist\n\\bye\n",
       {"\xE2\x80\xA2 Top.", "\xE2\x80\x93 Middle.", "* Bottom.", "\xE2\x80\xA2 Top again.", "Term Its meaning.",
        "Other Another."}},
      {"notes numbered through the document, across pages, beside marked ones",
       "Body\\footnote{First note.} text\\markedfootnote{*}{Starred note.} and more\\footnote{Second note.}.\n" +
           filler + "\\newpage\nNext page\\footnote{Third note.}.\n\\bye\n",
       {"1 First note.", "* Starred note.", "2 Second note.", "<page>", "3 Third note."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = fresh_dir();
    Result r = run_xryl(dir, c.doc);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(has(r.out, "!") || has(r.out, "Overfull")) << r.out;
    const auto lines = page_lines(dir);
    size_t at = 0;
    for (const auto& want : c.lines) {
      while (at < lines.size() && lines[at] != want) at++;
      EXPECT_LT(at, lines.size()) << "no line \"" << want << "\" in its place in\n" << joined(lines);
      if (at == lines.size()) break;
    }
  }
}

// The title block: the title, the authors and the date, the date the run's own unless the
// document gives one; the outline names the title.
TEST(DocMacrosRun, TitleBlockHasTitleAuthorsAndDate) {
  NEED_PDFTEXT();
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const std::string today =
      std::to_string(tm.tm_mday) + " " + months[tm.tm_mon] + " " + std::to_string(tm.tm_year + 1900);
  struct Case {
    std::string doc;
    std::string date;
  } cases[] = {{"\\maketitle{On Gardens}{Ann Lee \\and Bo Chen}\nText.\n\\bye\n", today},
               {"\\date{Spring 2020}\\maketitle{On Gardens}{Ann Lee \\and Bo Chen}\nText.\n\\bye\n",
                "Spring 2020"}};
  for (const auto& c : cases) {
    const std::string dir = fresh_dir();
    Result r = run_xryl(dir, c.doc);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(has(r.out, "!")) << r.out;
    const auto lines = page_lines(dir);
    ASSERT_GE(lines.size(), 4u) << joined(lines);
    EXPECT_EQ(lines[0], "On Gardens");
    EXPECT_EQ(lines[1], "Ann Lee Bo Chen");
    EXPECT_EQ(lines[2], c.date);
    EXPECT_EQ(lines[3], "Text.");
  }
}

// A heading that would be the last thing on a page goes over to the next with its text,
// and so does one that would have a single line of its text under it.
TEST(DocMacrosRun, HeadingNeverEndsAPage) {
  NEED_PDFTEXT();
  for (int fill : {52, 53, 54}) {
    SCOPED_TRACE(fill);
    std::string doc;
    for (int i = 0; i < fill; i++) doc += "Filler.\\endpar\n";
    doc += "\\section{Heading}\nFirst line.\\endpar\nSecond line.\\endpar\n\\bye\n";
    const std::string dir = fresh_dir();
    Result r = run_xryl(dir, doc);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto lines = page_lines(dir);
    for (size_t i = 0; i + 1 < lines.size(); i++) {
      if (lines[i] != "1 Heading") continue;
      ASSERT_LT(i + 2, lines.size());
      EXPECT_EQ(lines[i + 1], "First line.") << joined(lines);
      EXPECT_EQ(lines[i + 2], "Second line.") << joined(lines);
    }
    EXPECT_TRUE(has(joined(lines), "1 Heading\n")) << joined(lines);
  }
}

// Items and list ends where no list is open, unknown names of papers, sizes and styles,
// and margins that leave no room, are errors naming the file and line (as FILE:LINE: or
// at the message's end); the run goes on and sets the text on the page it had (A4 here:
// 595.28bp by 841.89bp).
TEST(DocMacrosRun, MisplacedCommandsAndUnknownNamesAreErrors) {
  NEED_PDFTEXT();
  struct Case {
    const char* doc;
    const char* error;
  } cases[] = {
      {"Text.\n\\item Loose item.\n\\bye\n", "doc.ryl:2: \\item outside a list"},
      {"\\bulletlist \\item In.\n\\endlist\n\\endlist\nAfter.\n\\bye\n", "doc.ryl:3: \\endlist without a list"},
      {"Text.\n\\paper{A3}{1in}\n\\bye\n", "doc.ryl:2: Unknown paper A3"},
      {"Text.\n\\typesize{13pt}\n\\bye\n", "doc.ryl:2: Unknown type size 13pt"},
      {"Text.\n\\pagestyle{fancy}\n\\bye\n", "doc.ryl:2: Unknown page style fancy"},
      {"Text.\n\\paper{A5}{70mm}\n\\bye\n", "doc.ryl:2: Margins of 70mm leave the text less than 1in"},
      {"Text.\n\\custompaper{2.5in}{10in}{0.9in}\n\\bye\n", "doc.ryl:2: Margins of 0.9in leave the text less than 1in"},
      {"Text.\n\\thispagestyle{none}\n\\bye\n", "doc.ryl:2: Unknown page style none"},
  };
  for (const auto& c : cases) {
    const std::string dir = fresh_dir();
    Result r = run_xryl(dir, c.doc);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.out + r.err, c.error)) << r.out << r.err;
    // Without FILE:LINE: errors the message ends with the line and the file instead.
    const std::string located = c.error;
    const size_t colon = located.find(':', 8);
    const std::string message = located.substr(colon + 2), where = located.substr(8, colon - 8);
    Result classic = run(bin("xryl"), {"-no-file-line-error", "-interaction=nonstopmode", "doc"}, dir,
                         plaindoc::env_for(dir));
    const std::string out = unwrapped(classic.out);
    const size_t found = out.find("! " + message);
    ASSERT_NE(found, std::string::npos) << out;
    EXPECT_NE(out.find("(line " + where + " in doc.ryl).", found), std::string::npos) << out;
    ASSERT_TRUE(file_exists(dir + "/doc.pdf"));
    if (!file_exists("/usr/bin/pdfinfo")) continue;
    Result info = run("/usr/bin/pdfinfo", {"doc.pdf"}, dir, plaindoc::env_for(dir));
    double w = 0, h = 0;
    const size_t at = info.out.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info.out;
    ASSERT_EQ(std::sscanf(info.out.c_str() + at, "Page size: %lf x %lf", &w, &h), 2) << info.out;
    EXPECT_NEAR(w, 210 / 25.4 * 72, 0.05) << c.doc;
    EXPECT_NEAR(h, 297 / 25.4 * 72, 0.05) << c.doc;
  }
}

// The line of the pages that starts with start, or "" when none does.
std::string line_starting(const std::vector<std::string>& lines, const std::string& start) {
  for (auto& l : lines)
    if (l.rfind(start, 0) == 0) return l;
  return "";
}

// References and contents come from the last run's auxiliary file: the first run has
// ?? and says another run is needed; the second has every number and page, and says
// nothing more, and neither does a third.
TEST(DocMacrosRun, ReferencesAndContentsSettleOnTheSecondRun) {
  NEED_PDFTEXT();
  const std::string doc =
      "\\tableofcontents\n"
      "\\section{Alpha}\\label{alpha}\n"
      "See section \\ref{beta} on page \\pageref{beta}.\n"
      "\\numberedlist \\item One. \\item Two.\\label{two} \\endlist\n"
      "Item \\ref{two} of section \\ref{alpha}.\n"
      "\\newpage\n"
      "\\section{Beta}\\label{beta}\n\\subsection{Gamma}\\label{gamma}\n"
      "Here is \\ref{gamma}.\n\\bye\n";
  const std::string dir = fresh_dir();
  Result first = run_xryl(dir, doc);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(has(first.out, "Another run is needed")) << first.out;
  auto lines = page_lines(dir);
  EXPECT_EQ(line_starting(lines, "See section"), "See section ?? on page ??.") << joined(lines);
  Result second = run_xryl(dir, doc);
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_FALSE(has(second.out, "Another run") || has(second.out, "Warning")) << second.out;
  lines = page_lines(dir);
  EXPECT_FALSE(has(joined(lines), "??")) << joined(lines);
  EXPECT_EQ(line_starting(lines, "See section"), "See section 2 on page 2.");
  EXPECT_EQ(line_starting(lines, "Item"), "Item 2 of section 1.");
  EXPECT_EQ(line_starting(lines, "Here is"), "Here is 2.1.");
  // The contents: each heading with its page at the end of its line, dots between.
  const std::pair<const char*, const char*> entries[] = {{"1 Alpha .", " 1"}, {"2 Beta .", " 2"}, {"2.1 Gamma .", " 2"}};
  for (const auto& [start, page] : entries) {
    const std::string l = line_starting(lines, start);
    EXPECT_TRUE(l.size() > 2 && l.compare(l.size() - 2, 2, page) == 0) << start << ": " << joined(lines);
  }
  EXPECT_EQ(line_starting(lines, "Contents"), "Contents");  // the contents list no entry for themselves
  Result third = run_xryl(dir, doc);
  EXPECT_FALSE(has(third.out, "Another run")) << third.out;
  // A change moves a page: the run after it says so again.
  Result changed = run_xryl(dir, "\\tableofcontents\n\\section{Alpha}\n\\newpage\\newpage\n" + doc.substr(doc.find("\\section{Beta}")));
  EXPECT_TRUE(has(changed.out, "Another run is needed")) << changed.out;
}

// A document with headings but no reference and no contents sets the same pages on a second
// run, so its first run asks for none, though it writes the auxiliary file.
TEST(DocMacrosRun, HeadingsAloneAskForNoSecondRun) {
  NEED_PDFTEXT();
  const std::string dir = fresh_dir();
  Result first = run_xryl(dir, "\\section{Alpha}\nText.\n\\subsection{Beta}\nMore.\n\\bye\n");
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(file_exists(dir + "/doc.aux"));
  EXPECT_FALSE(has(first.out, "Another run")) << first.out;
}

// Bad references warn once each, with the label, the file and the line (as FILE:LINE:
// when errors have that form, at the end otherwise); the pages go on.
TEST(DocMacrosRun, UndefinedAndDoubledLabelsWarnWithFileAndLine) {
  NEED_PDFTEXT();
  const std::string doc =
      "\\section{One}\\label{one}\nText.\\endpar "
      "See \\ref{nowhere} and\n\\pageref{nowhere}.\n"
      "\\section{Two}\\label{one}\n\\input part\n\\bye\n";
  struct Case {
    const char* option;
    std::vector<std::string> warnings;
  } cases[] = {
      {"-file-line-error",
       {"doc.ryl:2: Warning: a reference to the undefined label nowhere",
        "doc.ryl:4: Warning: the label one is defined twice; references go to the first",
        "part.ryl:2: Warning: a reference to the undefined label elsewhere"}},
      {"-no-file-line-error",
       {"Warning: a reference to the undefined label nowhere (line 2 in doc.ryl)",
        "Warning: the label one is defined twice; references go to the first (line 4 in doc.ryl)",
        "Warning: a reference to the undefined label elsewhere (line 2 in part.ryl)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string dir = fresh_dir();
    write_file(dir + "/doc.ryl", doc);
    write_file(dir + "/part.ryl", "More.\nSee \\ref{elsewhere}.\n");
    Result r;
    for (int i = 0; i < 2; i++)
      r = run(bin("xryl"), {c.option, "-interaction=nonstopmode", "doc"}, dir, plaindoc::env_for(dir));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string out = unwrapped(r.out);
    for (const auto& w : c.warnings) EXPECT_TRUE(has(out, w)) << w << "\n" << out;
    EXPECT_EQ(occurrences(out, "undefined label nowhere"), 1) << out;  // one warning a label
    EXPECT_TRUE(has(out, "Warning: 3 references to undefined labels")) << out;
    EXPECT_EQ(line_starting(page_lines(dir), "See ??"), "See ?? and ??.");
  }
}

// A named paper gives the page its size in the PDF file and the text the width the
// margins leave: A5 is 148mm by 210mm, letter 8.5in by 11in (1in = 72bp = 72.27pt).
TEST(DocMacrosRun, PaperSetsPageSizeAndTextWidth) {
  NEED_PDFTEXT();
  if (!file_exists("/usr/bin/pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
  struct Case {
    const char* paper;
    double width_bp, height_bp, margin_bp;
  } cases[] = {{"\\paper{A5}{20mm}\\typesize{11pt}", 148 / 25.4 * 72, 210 / 25.4 * 72, 20 / 25.4 * 72},
               {"\\paper{letter}{1in}", 8.5 * 72, 11 * 72, 72},
               {"\\custompaper{100mm}{150mm}{10mm}", 100 / 25.4 * 72, 150 / 25.4 * 72, 10 / 25.4 * 72}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper);
    const std::string dir = fresh_dir();
    Result r = run_xryl(dir, std::string(c.paper) + "\\message{[\\the\\linewidth]}\\noindent Start\\bye\n");
    ASSERT_EQ(r.status, 0) << r.out;
    Result info = run("/usr/bin/pdfinfo", {"doc.pdf"}, dir, plaindoc::env_for(dir));
    const size_t at = info.out.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info.out;
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(info.out.c_str() + at, "Page size: %lf x %lf", &w, &h), 2) << info.out;
    EXPECT_NEAR(w, c.width_bp, 0.05);
    EXPECT_NEAR(h, c.height_bp, 0.05);
    const size_t m = r.out.find('[');
    ASSERT_NE(m, std::string::npos) << r.out;
    const double text_pt = std::atof(r.out.c_str() + m + 1);
    EXPECT_NEAR(text_pt, (c.width_bp - 2 * c.margin_bp) * 72.27 / 72, 0.05) << r.out;
    run(pdftotext, {"-bbox", "doc.pdf", "words.html"}, dir, plaindoc::env_for(dir));
    const std::string html = read_file(dir + "/words.html");
    const size_t word = html.find("xMin=\"");
    ASSERT_NE(word, std::string::npos);
    EXPECT_NEAR(std::atof(html.c_str() + word + 6), c.margin_bp, 1.0);  // the text starts at the margin
  }
}

// Short paragraphs with long words just after a heading (flush left, no line alone under
// it) at every type size, on A4 and on narrow A5 pages: without plain's last pass with more
// stretch each of them has a line sticking into the margin at some size; with it none does.
TEST(DocMacrosRun, ShortParagraphsAfterHeadingsFitAtEveryTypeSize) {
  NEED_PDFTEXT();
  const std::string text =
      "\\section{Introduction}\n"
      "Short paragraphs after a heading are where an author first notices the line breaker, "
      "because the first line starts flush left and a single long word can leave nowhere to break.\n"
      "\\section{Imaging}\n"
      "Electroencephalography, magnetoencephalography and functional magnetic resonance imaging "
      "measure different aspects of neural activity with different resolutions in space and time.\n"
      "\\subsection{Budget}\n"
      "In 2024 the municipality published its infrastructure plan, which allocates approximately "
      "37 million euros to bridges, 12 million to cycle paths and the remainder to drainage.\n\\bye\n";
  for (const char* paper : {"", "\\paper{A5}{20mm}"})
    for (const char* size : {"9pt", "10pt", "11pt", "12pt"}) {
      SCOPED_TRACE(std::string(paper) + size);
      const std::string dir = fresh_dir();
      Result r = run_xryl(dir, std::string(paper) + "\\typesize{" + size + "}\n" + text);
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_FALSE(has(transcript(dir), "Overfull")) << transcript(dir);
    }
}

// Page styles, page by page: the running head names the section at the top of the page
// or the first one starting on it, the title's page has the page number at its foot
// instead, \thispagestyle changes the page it stands on (given in a paragraph that goes
// on to the next page, after the break), and \pagestyle the pages from there on.
TEST(DocMacrosRun, PageStylesSetHeadAndFootLines) {
  NEED_PDFTEXT();
  std::string filler;  // one paragraph of 70 lines
  for (int i = 0; i < 70; i++) filler += std::string("Filler.") + (i == 65 ? "\\thispagestyle{empty}" : "") + "\\hfil\\penalty-10000\n";
  filler += "\\endpar\n";
  const std::string dir = fresh_dir();
  Result r = run_xryl(dir, "\\pagestyle{headings}\n\\maketitle{On Gardens}{Ann Lee}\n\\section{Alpha}\n" +
                               filler +
                               "\\newpage\n\\section{Beta}\nText.\\newpage\n\\thispagestyle{empty}\n"
                               "Quiet page.\\newpage\nLoud page.\\newpage\n"
                               "\\pagestyle{empty}Last page.\\bye\n");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::vector<std::string>> pages(1);
  for (const auto& l : page_lines(dir)) {
    if (l == "<page>") pages.emplace_back();
    else if (l != "Filler.") pages.back().push_back(l);
  }
  pages.pop_back();  // after the last separator
  const std::vector<std::vector<std::string>> want = {
      {"On Gardens", "Ann Lee", "", "1 Alpha", "1"},  // the date is checked elsewhere
      {},
      {"2 Beta 3", "2 Beta", "Text."},
      {"Quiet page."},
      {"2 Beta 5", "Loud page."},
      {"Last page."}};
  ASSERT_EQ(pages.size(), want.size()) << joined(page_lines(dir));
  for (size_t p = 0; p < want.size(); p++) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    ASSERT_EQ(pages[p].size(), want[p].size()) << joined(pages[p]);
    for (size_t i = 0; i < want[p].size(); i++) {
      if (!want[p][i].empty()) {
        EXPECT_EQ(pages[p][i], want[p][i]);
      }
    }
  }
}

// A quotation is set 20pt in from the text's left edge (1in from the paper's on A4), and
// the text after it is back at the edge.
TEST(DocMacrosRun, QuotationIsIndented) {
  NEED_PDFTEXT();
  const std::string dir = fresh_dir();
  Result r = run_xryl(dir, "\\noindent Before.\n\\quotation \\noindent Quoted.\\endquotation\n"
                           "\\horizontalrule\n\\noindent After.\\bye\n");
  ASSERT_EQ(r.status, 0) << r.out;
  run(pdftotext, {"-bbox", "doc.pdf", "words.html"}, dir, plaindoc::env_for(dir));
  const std::string html = read_file(dir + "/words.html");
  auto x_of = [&](const std::string& w) {
    const size_t at = html.find(">" + w + "</word>");
    const size_t x = html.rfind("xMin=\"", at);
    return at == std::string::npos ? -1.0 : std::atof(html.c_str() + x + 6);
  };
  EXPECT_NEAR(x_of("Before."), 72, 0.5);
  EXPECT_NEAR(x_of("Quoted."), 72 + 20 * 72 / 72.27, 0.5);
  EXPECT_NEAR(x_of("After."), 72, 0.5);
}

// Code is set line for line in the typewriter face: every special character as itself,
// quotes straight and hyphens apart, and each space or tab as wide as a character (one
// and eight), measured from the first line's own letters. An indented end line ends a
// block in a list; one with more on it is code.
TEST(DocMacrosRun, CodeKeepsSpacesAndCharacters) {
  NEED_PDFTEXT();
  const std::string dir = fresh_dir();
  Result r = run_xryl(dir,
                      "Before.\n\\verbatim\nint main() {\n    return a_b & c # 100% $x$ ~ \\relax 'q' `b` -- x;\n"
                      "\tindented;\n}\n\\endverbatim\nWith \\verb|a  {b}\\c_d| inline.\n"
                      "\\bulletlist \\item Listed:\n  \\verbatim\n  kept \\endverbatim here\n  \\endverbatim\n"
                      "\\endlist\nAfter.\n\\bye\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has(r.out, "!") || has(r.out, "Overfull") || has(r.out, "doc.ryl:")) << r.out;
  const auto lines = page_lines(dir);
  const std::vector<std::string> want = {"Before.", "int main() {",
                                         "return a_b & c # 100% $x$ ~ \\relax 'q' `b` -- x;",
                                         "indented;", "}", "With a {b}\\c_d inline.",
                                         "\xE2\x80\xA2 Listed:", "kept \\endverbatim here", "After."};
  ASSERT_GE(lines.size(), want.size()) << joined(lines);
  for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(lines[i], want[i]);
  run(pdftotext, {"-bbox", "doc.pdf", "words.html"}, dir, plaindoc::env_for(dir));
  const std::string html = read_file(dir + "/words.html");
  auto x_of = [&](const std::string& w) {
    const size_t at = html.find(">" + w + "</word>");
    if (at == std::string::npos) return -1.0;
    return std::atof(html.c_str() + html.rfind("xMin=\"", at) + 6);
  };
  const double left = x_of("int"), w = (x_of("main()") - left) / 4;  // "int " is four characters
  EXPECT_NEAR(left, 72, 0.5);
  EXPECT_GT(w, 4);
  EXPECT_NEAR(x_of("return"), left + 4 * w, 0.1);
  EXPECT_NEAR(x_of("indented;"), left + 8 * w, 0.1);
  EXPECT_NEAR(x_of("{b}\\c_d") - x_of("a"), 3 * w, 0.1);  // "a" and two spaces
}

// Code that never ends (a definition too: the end of a file names its last line), and
// the ends of code that never began, are errors with the file and line; the pages still
// come out.
TEST(DocMacrosRun, UnclosedCodeIsAnError) {
  NEED_PDFTEXT();
  struct Case {
    const char* doc;
    std::vector<std::string> messages;
  } cases[] = {
      {"Text.\n\\verbatim\ncode\nmore\n",
       {"doc.ryl:4: The file ended inside a macro argument of \\verbatimline", "doc.ryl:2: "}},
      {"Text.\n\\def\\x{abc\n", {"doc.ryl:2: The file ended inside a definition of \\x"}},
      {"Text.\n\\endverbatim\nMore.\n\\bye\n", {"doc.ryl:2: \\endverbatim without \\verbatim"}},
      {"Text \\verb|a\nb| more.\n\\bye\n", {"doc.ryl:2: The text of \\verb runs past the end of its line"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    const std::string dir = fresh_dir();
    Result r = run_xryl(dir, c.doc);
    EXPECT_NE(r.status, 0);
    for (const auto& m : c.messages) EXPECT_TRUE(has(r.out + r.err, m)) << r.out << r.err;
    EXPECT_TRUE(file_exists(dir + "/doc.pdf"));
  }
}

// The type size scales the text faces, the notes' face and the formulas (each word as
// wide as at 10pt times the size over 10), and sets the baselines its table gives.
TEST(DocMacrosRun, TypeSizeScalesFacesNotesFormulasAndBaselines) {
  NEED_PDFTEXT();
  struct Word {
    double x0, x1, y0;
  };
  auto words = [](const std::string& dir) {
    run(pdftotext, {"-bbox", "doc.pdf", "words.html"}, dir, plaindoc::env_for(dir));
    const std::string html = read_file(dir + "/words.html");
    std::vector<std::pair<std::string, Word>> out;
    for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
      Word w{};
      std::sscanf(html.c_str() + html.find("xMin", at), "xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\"", &w.x0, &w.y0, &w.x1);
      const size_t b = html.find('>', at) + 1;
      out.push_back({html.substr(b, html.find('<', b) - b), w});
    }
    return out;
  };
  auto find = [](const std::vector<std::pair<std::string, Word>>& ws, const std::string& t, int nth = 0) {
    for (auto& [text, w] : ws)
      if (text == t && nth-- == 0) return w;
    ADD_FAILURE() << "no word " << t;
    return Word{};
  };
  auto doc = [](const std::string& size) {
    return size + "\\noindent Alpha\\footnote{Noted.}\\endpar\\noindent Beta $x$ {\\bf Bold} {\\it Slant} {\\tt Mono}\\bye\n";
  };
  const std::string base_dir = fresh_dir();
  ASSERT_EQ(run_xryl(base_dir, doc("")).status, 0);
  const auto base = words(base_dir);
  struct Case {
    const char* size;
    double text, baseline, note;
  } cases[] = {{"9pt", 9, 11, 7}, {"10pt", 10, 12, 8}, {"11pt", 11, 13.6, 9}, {"12pt", 12, 14.5, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string dir = fresh_dir();
    Result r = run_xryl(dir, doc(std::string("\\typesize{") + c.size + "}"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(has(r.out, "!") || has(r.out, "Overfull") || has(r.out, "doc.ryl:")) << r.out;
    const auto ws = words(dir);
    for (const char* t : {"Alpha", "Beta", "Bold", "Slant", "Mono"}) {
      const Word a = find(base, t), b = find(ws, t);
      EXPECT_NEAR((b.x1 - b.x0) / (a.x1 - a.x0), c.text / 10, 0.01) << t;
    }
    const Word ma = find(base, "\xF0\x9D\x91\xA5"), mb = find(ws, "\xF0\x9D\x91\xA5");  // the math italic x
    EXPECT_NEAR((mb.x1 - mb.x0) / (ma.x1 - ma.x0), c.text / 10, 0.02);
    const Word na = find(base, "Noted."), nb = find(ws, "Noted.");
    EXPECT_NEAR((nb.x1 - nb.x0) / (na.x1 - na.x0), c.note / 8, 0.01);
    EXPECT_NEAR(find(ws, "Beta").y0 - find(ws, "Alpha").y0, c.baseline * 72 / 72.27, 0.3);
  }
}

// The article of examples/: the second run resolves every reference, lists its sections
// in the contents, and warns of nothing.
TEST(DocMacrosRun, ArticleExampleSettlesInTwoRuns) {
  NEED_PDFTEXT();
  const std::string dir = fresh_dir();
  const std::string doc = read_file(std::string(XRYL_SOURCE_DIR) + "/examples/article.ryl");
  Result first = run_xryl(dir, doc);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(has(first.out, "Another run is needed")) << first.out;
  Result second = run_xryl(dir, doc);
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_FALSE(has(second.out, "Warning") || has(second.out, "Another run") || has(second.out, "!") ||
               has(second.out, "Overfull"))
      << second.out;
  const auto lines = page_lines(dir);
  EXPECT_FALSE(has(joined(lines), "??")) << joined(lines);
  EXPECT_TRUE(has(joined(lines), "Section 2 on page 1 says")) << joined(lines);
  EXPECT_TRUE(has(joined(lines), "Step 2 matters most for small seeds2.")) << joined(lines);
  // Each entry of the contents ends with the page its heading is on.
  for (const std::string heading : {"1 Planning", "1.1 The beds", "2 Sowing"}) {
    SCOPED_TRACE(heading);
    int page = 1, heading_page = 0;
    for (const auto& l : lines) {
      if (l == "<page>") page++;
      if (l == heading) heading_page = page;
    }
    ASSERT_GT(heading_page, 0) << joined(lines);
    const std::string entry = line_starting(lines, heading + " .");
    const std::string number = " " + std::to_string(heading_page);
    EXPECT_TRUE(entry.size() > number.size() &&
                entry.compare(entry.size() - number.size(), number.size(), number) == 0)
        << entry << "\n" << joined(lines);
  }
}

// The letter and the chapter of examples/: each settles with no warning, no overfull line
// and no ??, on the pages it should have, with its lines where they belong.
TEST(DocMacrosRun, LetterAndChapterExamplesSettle) {
  NEED_PDFTEXT();
  struct Case {
    const char* file;
    int runs, pages;
    std::vector<std::string> lines;  // in this order, other lines between
  } cases[] = {
      {"letter.ryl", 1, 1,
       {"Ann Lee", "12 Orchard Lane", "Mr Bo Chen", "Dayton, OH 45402", "Dear Mr Chen,",
        "\xE2\x80\xA2 two packets of winter purslane,", "Yours sincerely,", "Ann Lee"}},
      {"chapter.ryl", 2, 3,
       {"Chapter 3", "Watering", "3.1 How much", "<page>", "Chapter 3. Watering 2", "3.2 When",
        "1. Seedlings every day until they have their first true leaves.", "3.3 Keeping a record",
        "#include <stdio.h>", "total += litres[day]; /* 100% of it */", "return 0;",
        "Compare the totals with the figures of section 3.1 on page 1.", "<page>",
        "Chapter 3. Watering 3", "3.4 Summary"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string dir = fresh_dir();
    const std::string doc = read_file(std::string(XRYL_SOURCE_DIR) + "/examples/" + c.file);
    Result r;
    for (int i = 0; i < c.runs; i++) r = run_xryl(dir, doc);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(has(r.out, "Warning") || has(r.out, "Another run") || has(r.out, "!") ||
                 has(r.out, "Overfull") || has(r.out, "Underfull") || has(r.out, "doc.ryl:"))
        << r.out;
    const auto lines = page_lines(dir);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "<page>"), c.pages) << joined(lines);
    EXPECT_FALSE(has(joined(lines), "??")) << joined(lines);
    size_t at = 0;
    for (const auto& want : c.lines) {
      while (at < lines.size() && lines[at] != want) at++;
      EXPECT_LT(at, lines.size()) << "no line \"" << want << "\" in its place in\n" << joined(lines);
      if (at == lines.size()) break;
    }
  }
}

}  // namespace
