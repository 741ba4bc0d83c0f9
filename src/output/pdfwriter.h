// The PDF file writer that the engine's ship-out walk and xryl-render's page-file reader
// both feed: pages of glyphs at positions in a font and size, rules and the specials of
// specials.h, each page written as it ends (nothing of it is kept after), and at the end
// the fonts (subsets with text maps), the outline, the named destinations and the
// cross-reference table. Standalone: the standard library, zlib, the font subsetter
// (pdffont.h) and the image reader; the user gives the bytes their file and the messages
// their words.
//
// Positions are thousandths of a big point: x from the paper's left edge, down from its
// top edge (the writer turns that into the file's upward y from the page's height, which
// the papersize special may set).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "output/pdffont.h"
#include "output/specials.h"

namespace xryl {

// Where the file's bytes go. A failure is the user's to report; after it the writer may
// go on calling, and the user ignores what comes.
struct pdfoutput {
  virtual ~pdfoutput() = default;
  virtual void write(const char* data, size_t n) = 0;
};

// Rounds to the nearest integer, halves away from zero (the library's call is slow, and
// every glyph needs it).
inline int64_t pdfnearest(double x) { return x >= 0 ? int64_t(x + 0.5) : -int64_t(0.5 - x); }

// Appends n / 10^places in the shortest form: "12.5", "-3", "0.007".
void pdfdecimal(std::string& s, int64_t n, int places);

// Appends the low 16 bits of v as four upper-case hexadecimal digits.
void pdfhex4(std::string& s, uint32_t v);

// Appends character u as the hexadecimal digits of its UTF-16 code units.
void pdfutf16(std::string& s, uint32_t u);

class pdfwriter {
 public:
  explicit pdfwriter(pdfoutput& to);
  ~pdfwriter();  // ends the compressing thread and closes the fonts' faces
  pdfwriter(const pdfwriter&) = delete;
  pdfwriter& operator=(const pdfwriter&) = delete;

  // The file's header; first of all.
  void start();

  // The font named name (a metric file's name): the one made before under that name, or a
  // new one to be read (pdfreadglyphmap, pdfopenface) by the caller. Owned by the writer.
  pdffont* font(const std::string& name, bool& made);

  void beginpage();  // starts a page at the paper size in force
  void endpage();    // writes the page

  // Glyph g of p at size (hundred-thousandths of a big point) with its origin at x, down;
  // w is its width in millionths of an em (the pen follows it, as a viewer does).
  void glyph(const pdffont& p, int g, int32_t w, int64_t size, int64_t x, int64_t down);
  // A filled rectangle from x0, down0 to x1, down1 (the corners in either order).
  void rule(int64_t x0, int64_t down0, int64_t x1, int64_t down1);
  // The outline of a rectangle, stroked with a line of the given width: a glyph that cannot
  // be drawn.
  void frame(int64_t x0, int64_t down0, int64_t x1, int64_t down1, int64_t line);

  // The area a link special makes active: its corners.
  struct area {
    int64_t x0 = 0, down0 = 0, x1 = 0, down1 = 0;
  };
  // Does special s at x, down (a link covers a); "" when done, else why it was left out.
  // Unknown and malformed specials are the caller's to report; they do nothing here.
  std::string special(const specials::special& s, int64_t x, int64_t down, const area& a);

  // Ends the file: fonts, resources, page tree, outline, catalog, information (with the
  // date, seconds since 1970, and creator when not empty) and the cross-reference table.
  // Gives the fonts whose subset could not be made (they are written without a file).
  std::vector<std::string> finish(long long date, const std::string& creator);

  size_t pages() const { return pagelist.size(); }
  int64_t bytes() const { return written + int64_t(pending.size()); }  // so far

  // The file's objects: a new number; an object's whole text; a stream object with its
  // dictionary entries, compressed when asked.
  int newobject();
  void object(int n, const std::string& text);
  void streamobject(int n, const std::string& dict, const std::string& data, bool compress);

 private:
  // A page's contents: bytes written in place (a glyph's straight into the buffer, which
  // a string cannot do without first filling what it adds) in room that only grows.
  struct pagebytes {
    char* data = nullptr;
    size_t size = 0, room = 0;  // bytes held; bytes allocated
    pagebytes() = default;
    pagebytes(const pagebytes&) = delete;
    pagebytes& operator=(const pagebytes&) = delete;
    ~pagebytes();
    char* at(size_t n) { return size + n <= room ? data + size : grow(n); }  // room for n more
    void end(char* e) { size = size_t(e - data); }                          // the bytes up to e are held
    void append(const char* p, size_t n);
    pagebytes& operator+=(char c) { *at(1) = c, size++; return *this; }
    pagebytes& operator+=(const char* s);
    pagebytes& operator+=(const std::string& s) { append(s.data(), s.size()); return *this; }
    void swap(pagebytes& o);
    char* grow(size_t n);
  };
  void putmilli(int64_t n);            // n thousandths into the contents

  pdfoutput& out;
  int64_t written = 0;                 // bytes handed to out
  std::string pending;                 // bytes not yet handed to out
  std::vector<int64_t> offsets;        // per object number: its offset, -1 while only reserved
  std::vector<int> pagelist;           // page object numbers
  pagebytes contents;                  // the page's contents
  std::string packed;                  // a stream compressed
  std::vector<int> annots;             // the page's link annotations
  int pageobject = 0;                  // the object of the page being written
  double paperw = 210.0 * 72.0 / 25.4, paperh = 297.0 * 72.0 / 25.4;  // big points, in force
  int64_t pagetop = 0;                 // the page's height in thousandths
  double pagew = 0;                    // the page's width in big points
  std::vector<std::unique_ptr<pdffont>> fonts;  // in order of first use
  void* deflater = nullptr;            // the compressor, made at the first stream (libdeflate)
  struct packer;
  std::unique_ptr<packer> pagepacker;  // compresses page contents on a thread, when there are cores
  int held = 0;                        // the object of the page contents not yet written, or 0
  pagebytes heldraw;                   // without a thread: those contents, and compressed
  std::string heldpacked;
  bool heldok = false;                 // heldpacked holds them

  // The text state of the page's contents.
  bool intext = false, inarray = false, instring = false;
  int textfont = -1;                   // the font number set, -1 for none
  int64_t textsize = -1;               // hundred-thousandths of a big point
  int64_t linex = 0, liney = 0;        // start of the current text line
  double pen = 0;                      // where the viewer's next glyph goes, horizontally
  bool pagedrawn = false;              // something is drawn on the page: its size is fixed

  std::vector<std::string> colours;    // the operators of each pushed colour, the top last

  struct destination {
    std::string name;
    int page;
    int64_t x, y;
  };
  std::vector<destination> dests;
  struct outline_entry {
    std::string title;
    int level, page;
    int64_t x, y;
  };
  std::vector<outline_entry> outlines;
  struct image_entry {
    std::string file;
    int object;          // 0 when the file could not be used
    int number;          // /Im<number>
    double w, h;         // natural size in big points
  };
  std::vector<image_entry> images;

  void flush();
  void put(const std::string& s) {
    pending += s;
    if (pending.size() > 65536) flush();
  }
  void begin_object(int n);
  void writestream(int n, const std::string& dict, const char* body, size_t size, bool compressed);
  void hold(int n);     // takes the page's contents as object n, compressing them meanwhile
  void release();       // writes the held contents
  void close_string();
  void close_array();
  void end_text();
  void rectangle(int64_t x, int64_t y, int64_t w, int64_t h);  // "x y w h re" in the contents
  std::string image(const specials::special& s, int64_t x, int64_t y);
  void link(const specials::special& s, const area& a);
  int write_outline();
};

}  // namespace xryl
