// The PDF file writer; see pdfwriter.h. Each page's contents are built in one buffer,
// compressed and written when the page ends; what stays for the end of the file is a few
// numbers a page (object offsets), the named destinations and the outline entries.
#include "output/pdfwriter.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <signal.h>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>
#include "output/images.h"
#ifdef XRYL_PDF
#ifdef XRYL_DEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif
#endif

namespace xryl {

namespace {

// The reserved objects.
constexpr int catalog_object = 1, pages_object = 2, resources_object = 3, info_object = 4;
// Streams are compressed at level 1, the fastest; compression is most of the writer's
// time. On the thousand-page benchmark (939 pages of Nimbus Roman, the engine's whole run)
// libdeflate's level 1 took 0.58s of processor time and made 9.5 MB, level 2 0.65s and
// 8.9 MB, level 6 0.81s and 8.4 MB; zlib's level 1 took 0.67s for 10.5 MB.
constexpr int compression_level = 1;

inline void milli(std::string& s, int64_t n) { pdfdecimal(s, n, 3); }

// A PDF text string: literal when it is printable ASCII, else UTF-16 with its mark.
std::string text_string(const std::string& s) {
  bool ascii = true;
  for (unsigned char c : s)
    if (c < 32 || c > 126) ascii = false;
  std::string t;
  if (ascii) {
    t = "(";
    for (char c : s) {
      if (c == '(' || c == ')' || c == '\\') t += '\\';
      t += c;
    }
    return t + ")";
  }
  t = "<FEFF";
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t u = n == 1 ? (c < 0x80 ? c : 0xFFFD) : c & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + size_t(k) < s.size(); k++) u = (u << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 63);
    i += size_t(n);
    pdfutf16(t, u);
  }
  return t + ">";
}

// The date in the file's form.
std::string pdf_date(long long seconds) {
  const time_t t = time_t(seconds);
  struct tm tm;
  gmtime_r(&t, &tm);
  char b[40];
  std::strftime(b, sizeof b, "(D:%Y%m%d%H%M%SZ)", &tm);
  return b;
}

void put_colour(const specials::colour& c, std::string& ops) {
  ops.clear();
  for (const char* op : {"f", "s"}) {
    for (int i = 0; i < c.components; i++) {
      milli(ops, std::llround(c.v[i] * 1000));
      ops += ' ';
    }
    const bool fill = op[0] == 'f';
    ops += c.components == 1 ? (fill ? "g" : "G") : c.components == 3 ? (fill ? "rg" : "RG") : (fill ? "k" : "K");
    ops += fill ? " " : "\n";
  }
}

std::string dest_array(int page, int64_t x, int64_t y) {
  std::string d = "[" + std::to_string(page) + " 0 R /XYZ ";
  milli(d, x);
  d += ' ';
  milli(d, y);
  return d + " null]";
}

// Compresses in into out with the compressor state (made at the first call); false when
// the build has no compressor or it failed (the data is then written as it is).
bool deflate(void*& state, const char* in, size_t n, std::string& out) {
#if defined(XRYL_PDF) && defined(XRYL_DEFLATE)
  if (!state) state = libdeflate_alloc_compressor(compression_level);
  libdeflate_compressor* z = static_cast<libdeflate_compressor*>(state);
  if (!z) return false;
  out.resize(libdeflate_zlib_compress_bound(z, n));
  const size_t size = libdeflate_zlib_compress(z, in, n, &out[0], out.size());
  out.resize(size);
  return size > 0;
#elif defined(XRYL_PDF)
  (void)state;
  uLongf size = compressBound(uLong(n));
  out.resize(size);
  if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(in), uLong(n),
                compression_level) != Z_OK)
    return false;
  out.resize(size);
  return true;
#else
  (void)state, (void)in, (void)n, (void)out;
  return false;
#endif
}

void freedeflater(void* state) {
#if defined(XRYL_PDF) && defined(XRYL_DEFLATE)
  if (state) libdeflate_free_compressor(static_cast<libdeflate_compressor*>(state));
#else
  (void)state;
#endif
}

// Writes n / 10^places (places at most 18) in the shortest form at o ("12.5", "-3",
// "0.007"), at most 22 bytes; gives the end. Numbers are most of a page's contents, so the
// digits go straight to their places (a copy from a scratch buffer became a call).
inline char* decimal(char* o, int64_t n, int places) {
  static const uint64_t powers[19] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                                      100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
                                      1000000000000ull, 10000000000000ull, 100000000000000ull,
                                      1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
                                      1000000000000000000ull};
  if (n < 0) *o++ = '-';
  const uint64_t u = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
  uint64_t whole = u / powers[places], frac = u % powers[places];
  int digits = 1;
  while (digits < 19 && whole >= powers[digits]) digits++;
  for (int i = digits - 1; i >= 0; i--, whole /= 10) o[i] = char('0' + whole % 10);
  o += digits;
  if (frac == 0) return o;
  *o++ = '.';
  int k = places;  // the fraction's digits, less its trailing zeros
  for (; frac % 10 == 0; frac /= 10) k--;
  for (int i = k - 1; i >= 0; i--, frac /= 10) o[i] = char('0' + frac % 10);
  return o + k;
}

inline char* text(char* o, const char* s) {
  while (*s) *o++ = *s++;
  return o;
}

}  // namespace

void pdfdecimal(std::string& s, int64_t n, int places) {
  char b[24];
  s.append(b, size_t(decimal(b, n, places) - b));
}

void pdfhex4(std::string& s, uint32_t v) {
  static const char hex[] = "0123456789ABCDEF";
  for (int sh = 12; sh >= 0; sh -= 4) s += hex[(v >> sh) & 15];
}

void pdfutf16(std::string& s, uint32_t u) {
  if (u >= 0x10000) {
    u -= 0x10000;
    pdfhex4(s, 0xD800 + (u >> 10));
    pdfhex4(s, 0xDC00 + (u & 0x3FF));
  } else {
    pdfhex4(s, u);
  }
}

pdfwriter::pdfwriter(pdfoutput& to) : out(to) {}

pdfwriter::~pdfwriter() {
  pagepacker.reset();
  for (const auto& p : fonts) pdfclosefont(*p);
  freedeflater(deflater);
}

void pdfwriter::flush() {
  if (pending.empty()) return;
  out.write(pending.data(), pending.size());
  written += int64_t(pending.size());
  pending.clear();
}

void pdfwriter::begin_object(int n) {
  if (size_t(n) >= offsets.size()) offsets.resize(size_t(n) + 1, -1);
  offsets[size_t(n)] = written + int64_t(pending.size());
  put(std::to_string(n) + " 0 obj\n");
}

void pdfwriter::start() {
  // The header's second line marks the file as binary for programs that guess.
  put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  offsets.assign(5, -1);
}

int pdfwriter::newobject() {
  offsets.push_back(-1);
  return int(offsets.size()) - 1;
}

void pdfwriter::object(int n, const std::string& text) {
  begin_object(n);
  put(text);
  put("\nendobj\n");
}

void pdfwriter::streamobject(int n, const std::string& dict, const std::string& data, bool compress) {
  const bool packed_ok = compress && deflate(deflater, data.data(), data.size(), packed);
  const std::string& body = packed_ok ? packed : data;
  writestream(n, dict, body.data(), body.size(), packed_ok);
}

void pdfwriter::writestream(int n, const std::string& dict, const char* body, size_t size, bool compressed) {
  begin_object(n);
  put("<< " + dict + (compressed ? " /Filter /FlateDecode" : "") + " /Length " + std::to_string(size) +
      " >>\nstream\n");
  pending.append(body, size);
  put("\nendstream\nendobj\n");
}

pdfwriter::pagebytes::~pagebytes() { std::free(data); }

char* pdfwriter::pagebytes::grow(size_t n) {
  size_t want = room < 65536 ? 65536 : room;
  while (want < size + n) want *= 2;
  char* d = static_cast<char*>(std::realloc(data, want));
  if (!d) {
    std::fputs("PDF writer: out of memory\n", stderr);
    std::exit(1);
  }
  data = d;
  room = want;
  return data + size;
}

void pdfwriter::pagebytes::append(const char* p, size_t n) {
  if (n == 0) return;
  std::memcpy(at(n), p, n);
  size += n;
}

pdfwriter::pagebytes& pdfwriter::pagebytes::operator+=(const char* s) {
  append(s, std::strlen(s));
  return *this;
}

void pdfwriter::pagebytes::swap(pagebytes& o) {
  std::swap(data, o.data);
  std::swap(size, o.size);
  std::swap(room, o.room);
}

void pdfwriter::putmilli(int64_t n) { contents.end(decimal(contents.at(24), n, 3)); }

// A page's contents are compressed on a thread of their own while the next page is made
// (compression is most of the writer's time); the main thread writes them when the next
// page ends, or at the end of the file. They are written at that point whether a thread
// did the work or not, so the bytes never depend on the machine.
struct pdfwriter::packer {
  std::mutex m;
  std::condition_variable changed;
  void* state = nullptr;  // the worker's own compressor
  pagebytes in;           // the page's contents
  std::string out;        // and their compressed form
  bool busy = false;      // in holds a page not yet compressed
  bool stop = false;      // the writer is going: the worker ends
  bool ok = false;        // out holds in compressed
  std::thread worker;     // last, and started in the body: it reads every field above

  packer() { worker = std::thread([this] { run(); }); }
  ~packer() {
    {
      std::lock_guard<std::mutex> lock(m);
      stop = true;
    }
    changed.notify_all();
    worker.join();
    freedeflater(state);
  }
  void run() {
    // Signals (the interrupt key, hang-up) stay with the thread that reads and handles them.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      changed.wait(lock, [this] { return busy || stop; });
      if (!busy) return;
      lock.unlock();
      const bool done = deflate(state, in.data, in.size, out);
      lock.lock();
      ok = done;
      busy = false;
      changed.notify_all();
    }
  }
  // Takes the page's contents (data gets the buffer of the page before, for its room).
  void post(pagebytes& data) {
    {
      std::lock_guard<std::mutex> lock(m);
      in.swap(data);
      busy = true;
    }
    changed.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(m);
    changed.wait(lock, [this] { return !busy; });
  }
};

void pdfwriter::hold(int n) {
#ifdef XRYL_PDF
  if (!pagepacker && std::thread::hardware_concurrency() > 1) pagepacker = std::make_unique<packer>();
#endif
  held = n;
  if (pagepacker) {
    pagepacker->post(contents);
  } else {
    heldok = deflate(deflater, contents.data, contents.size, heldpacked);
    heldraw.swap(contents);
  }
}

void pdfwriter::release() {
  if (held == 0) return;
  if (pagepacker) {
    pagepacker->wait();
    const packer& k = *pagepacker;
    if (k.ok) writestream(held, "", k.out.data(), k.out.size(), true);
    else writestream(held, "", k.in.data, k.in.size, false);
  } else {
    if (heldok) writestream(held, "", heldpacked.data(), heldpacked.size(), true);
    else writestream(held, "", heldraw.data, heldraw.size, false);
  }
  held = 0;
}

pdffont* pdfwriter::font(const std::string& name, bool& made) {
  made = false;
  for (const auto& p : fonts)
    if (p->name == name) return p.get();
  made = true;
  fonts.push_back(std::make_unique<pdffont>());
  pdffont* p = fonts.back().get();
  p->name = name;
  p->number = int(fonts.size());
  return p;
}

void pdfwriter::beginpage() {
  pageobject = newobject();
  pagetop = std::llround(paperh * 1000);
  pagew = paperw;
  contents.size = 0;
  annots.clear();
  intext = inarray = instring = false;
  textfont = -1;
  textsize = -1;
  pagedrawn = false;
  if (!colours.empty()) contents += colours.back();
}

void pdfwriter::close_string() {
  if (instring) contents += ')';
  instring = false;
}
void pdfwriter::close_array() {
  close_string();
  if (inarray) contents += "]TJ\n";
  inarray = false;
}
void pdfwriter::end_text() {
  close_array();
  if (intext) contents += "ET\n";
  intext = false;
}

void pdfwriter::endpage() {
  end_text();
  const int c = newobject();
  std::string p = "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /MediaBox [0 0 ";
  milli(p, std::llround(pagew * 1000));
  p += ' ';
  milli(p, pagetop);
  p += "] /Contents " + std::to_string(c) + " 0 R";
  if (!annots.empty()) {
    p += " /Annots [";
    for (int a : annots) p += std::to_string(a) + " 0 R ";
    p += "]";
  }
  object(pageobject, p + " >>");
  pagelist.push_back(pageobject);
  release();
  hold(c);
}

void pdfwriter::glyph(const pdffont& p, int g, int32_t w, int64_t size, int64_t x, int64_t down) {
  const int64_t y = pagetop - down;
  pagedrawn = true;
  // What the glyph adds is written straight into the contents, in room made once: this
  // runs for every character of a document. At most: 3 + 5 + 48 + 5 + 47 + 22 + 5 bytes.
  char* o = contents.at(160);
  auto close = [&o, this] {
    if (instring) *o++ = ')';
    if (inarray) o = text(o, "]TJ\n");
    instring = inarray = false;
  };
  if (!intext) {
    o = text(o, "BT\n");
    intext = true;
    linex = liney = 0;
    textfont = -1;
  }
  if (p.number != textfont || size != textsize) {
    close();
    o = text(o, "/F");
    o = decimal(o, p.number, 0);
    *o++ = ' ';
    o = decimal(o, size, 5);
    o = text(o, " Tf\n");
    textfont = p.number;
    textsize = size;
  }
  const double d = double(x) - pen;
  if (!inarray || y != liney || d > 100000 || d < -100000) {
    // A new line of text (or a jump too long to be worth an adjustment).
    close();
    o = decimal(o, x - linex, 3);
    *o++ = ' ';
    o = decimal(o, y - liney, 3);
    o = text(o, " Td[");
    linex = x;
    liney = y;
    pen = double(x);
    inarray = true;
  } else if (d > 1.0 || d < -1.0) {
    // An adjustment in thousandths of the size, to the hundredth; the pen follows what the
    // viewer will compute from the number written.
    if (instring) *o++ = ')';
    instring = false;
    const int64_t a = pdfnearest(-d * 1e7 / double(size));
    o = decimal(o, a, 2);
    pen -= double(a) * double(size) / 1e7;
  }
  if (!instring) *o++ = '(';
  instring = true;
  for (int c : {g >> 8, g & 255}) {
    if (c == '(' || c == ')' || c == '\\') *o++ = '\\';
    if (c == '\r') {
      *o++ = '\\';
      *o++ = 'r';
      continue;
    }
    *o++ = char(c);
  }
  contents.end(o);
  pen += double(w) * double(size) / 1e8;
}

void pdfwriter::rule(int64_t x0, int64_t down0, int64_t x1, int64_t down1) {
  end_text();
  pagedrawn = true;
  const int64_t y0 = pagetop - down0, y1 = pagetop - down1;
  rectangle(x0, y0, x1 - x0, y1 - y0);
  contents += " f\n";
}

void pdfwriter::rectangle(int64_t x, int64_t y, int64_t w, int64_t h) {
  putmilli(x);
  contents += ' ';
  putmilli(y);
  contents += ' ';
  putmilli(w);
  contents += ' ';
  putmilli(h);
  contents += " re";
}

void pdfwriter::frame(int64_t x0, int64_t down0, int64_t x1, int64_t down1, int64_t line) {
  end_text();
  pagedrawn = true;
  // Drawn inside the rectangle: its edges move in by half the line.
  const int64_t h = line / 2;
  const int64_t l = std::min(x0, x1) + h, r = std::max(l, std::max(x0, x1) - h);
  const int64_t b = pagetop - std::max(down0, down1) + h, t = std::max(b, pagetop - std::min(down0, down1) - h);
  contents += "q ";
  putmilli(line);
  contents += " w ";
  rectangle(l, b, r - l, t - b);
  contents += " S Q\n";
}

std::string pdfwriter::image(const specials::special& s, int64_t x, int64_t y) {
  image_entry* e = nullptr;
  for (image_entry& i : images)
    if (i.file == s.name) e = &i;
  if (!e) {
    images.push_back({s.name, 0, int(images.size()) + 1, 0, 0});
    e = &images.back();
    imageinfo info;
    std::string why;
    if (!readimage(s.name, info, why)) return why;
    e->w = info.width_bp;
    e->h = info.height_bp;
    e->object = newobject();
    int mask = 0;
    if (!info.alpha.empty()) {
      mask = newobject();
      streamobject(mask, "/Type /XObject /Subtype /Image /Width " + std::to_string(info.pixels_w) + " /Height " +
                             std::to_string(info.pixels_h) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                   info.alpha, true);
    }
    std::string dict = "/Type /XObject /Subtype /Image /Width " + std::to_string(info.pixels_w) + " /Height " +
                       std::to_string(info.pixels_h) + " /ColorSpace " + info.colour_space +
                       " /BitsPerComponent " + std::to_string(info.bits);
    if (info.jpeg) dict += " /Filter /DCTDecode";
    if (mask) dict += " /SMask " + std::to_string(mask) + " 0 R";
    streamobject(e->object, dict, info.data, !info.jpeg);
  } else if (e->object == 0) {
    return "the image could not be read before";
  }
  double w = s.width, ht = s.height;
  if (w < 0 && ht < 0) w = e->w, ht = e->h;
  else if (w < 0) w = ht * e->w / e->h;
  else if (ht < 0) ht = w * e->h / e->w;
  end_text();
  pagedrawn = true;
  contents += "q ";
  putmilli(std::llround(w * 1000));
  contents += " 0 0 ";
  putmilli(std::llround(ht * 1000));
  contents += ' ';
  putmilli(x);
  contents += ' ';
  putmilli(y);
  contents += " cm /Im" + std::to_string(e->number) + " Do Q\n";
  return "";
}

void pdfwriter::link(const specials::special& s, const area& r) {
  const int64_t y0 = pagetop - r.down0, y1 = pagetop - r.down1;
  std::string a = "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [";
  milli(a, std::min(r.x0, r.x1));
  a += ' ';
  milli(a, std::min(y0, y1));
  a += ' ';
  milli(a, std::max(r.x0, r.x1));
  a += ' ';
  milli(a, std::max(y0, y1));
  a += "] /A << ";
  if (s.what == specials::kind::link_uri) a += "/S /URI /URI " + text_string(s.name);
  else a += "/S /GoTo /D " + text_string(s.name);
  a += " >> >>";
  const int n = newobject();
  object(n, a);
  annots.push_back(n);
}

std::string pdfwriter::special(const specials::special& s, int64_t x, int64_t down, const area& a) {
  switch (s.what) {
    case specials::kind::unknown:
    case specials::kind::bad:
      break;
    case specials::kind::papersize:
      // The page's own size when it comes first (as plain's pages have it), else the next's.
      paperw = s.width;
      paperh = s.height;
      if (!pagedrawn) {
        pagew = paperw;
        pagetop = std::llround(paperh * 1000);
      }
      break;
    case specials::kind::colour_push: {
      std::string ops;
      put_colour(s.c, ops);
      colours.push_back(ops);
      close_array();  // a colour may change inside a text object, but not inside a string
      contents += ops;
      break;
    }
    case specials::kind::colour_pop:
      if (colours.empty()) return "no colour was pushed";
      colours.pop_back();
      close_array();
      contents += colours.empty() ? "0 g 0 G\n" : colours.back();
      break;
    case specials::kind::link_uri:
    case specials::kind::link_dest:
      link(s, a);
      break;
    case specials::kind::dest:
      for (const destination& d : dests)
        if (d.name == s.name) return "the destination " + s.name + " is defined already";
      dests.push_back({s.name, pageobject, x, pagetop - down});
      break;
    case specials::kind::outline:
      outlines.push_back({s.name, s.level, pageobject, x, pagetop - down});
      break;
    case specials::kind::image:
      return image(s, x, pagetop - down);
  }
  return "";
}

// The outline: entries in page order, each under the nearest earlier entry of a smaller
// level. Returns the outline root's object, 0 when there are none.
int pdfwriter::write_outline() {
  if (outlines.empty()) return 0;
  const size_t n = outlines.size();
  const int root = newobject();
  std::vector<int> obj(n), parent(n, -1), first(n, -1), last(n, -1), prev(n, -1), next(n, -1), count(n, 0);
  for (size_t i = 0; i < n; i++) obj[i] = newobject();
  std::vector<int> stack;  // open entries, by rising level
  int top_first = -1, top_last = -1, top_count = 0;
  for (size_t i = 0; i < n; i++) {
    while (!stack.empty() && outlines[size_t(stack.back())].level >= outlines[i].level) stack.pop_back();
    const int par = stack.empty() ? -1 : stack.back();
    parent[i] = par;
    int& f = par < 0 ? top_first : first[size_t(par)];
    int& l = par < 0 ? top_last : last[size_t(par)];
    if (l >= 0) {
      next[size_t(l)] = int(i);
      prev[i] = l;
    } else {
      f = int(i);
    }
    l = int(i);
    for (int a = par; a >= 0; a = parent[size_t(a)]) count[size_t(a)]++;
    top_count++;
    stack.push_back(int(i));
  }
  for (size_t i = 0; i < n; i++) {
    const outline_entry& e = outlines[i];
    std::string d = "<< /Title " + text_string(e.title) + " /Parent " +
                    std::to_string(parent[i] < 0 ? root : obj[size_t(parent[i])]) + " 0 R /Dest " +
                    dest_array(e.page, e.x, e.y);
    if (prev[i] >= 0) d += " /Prev " + std::to_string(obj[size_t(prev[i])]) + " 0 R";
    if (next[i] >= 0) d += " /Next " + std::to_string(obj[size_t(next[i])]) + " 0 R";
    if (first[i] >= 0)
      d += " /First " + std::to_string(obj[size_t(first[i])]) + " 0 R /Last " + std::to_string(obj[size_t(last[i])]) +
           " 0 R /Count " + std::to_string(count[i]);
    object(obj[i], d + " >>");
  }
  object(root, "<< /Type /Outlines /First " + std::to_string(obj[size_t(top_first)]) + " 0 R /Last " +
                   std::to_string(obj[size_t(top_last)]) + " 0 R /Count " + std::to_string(top_count) + " >>");
  return root;
}

std::vector<std::string> pdfwriter::finish(long long date, const std::string& creator) {
  release();
  std::vector<std::string> failed;
  for (const auto& p : fonts)
    if (p->usable) {
      p->object = newobject();
      if (!pdfwritefont(*this, *p)) failed.push_back(p->name);
    }
  std::string r = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
  for (const auto& p : fonts)
    if (p->usable) r += " /F" + std::to_string(p->number) + " " + std::to_string(p->object) + " 0 R";
  r += " >> /XObject <<";
  for (const image_entry& i : images)
    if (i.object) r += " /Im" + std::to_string(i.number) + " " + std::to_string(i.object) + " 0 R";
  object(resources_object, r + " >> >>");
  std::string k = "<< /Type /Pages /Count " + std::to_string(pagelist.size()) + " /Kids [";
  for (size_t i = 0; i < pagelist.size(); i++) k += std::to_string(pagelist[i]) + (i % 10 == 9 ? " 0 R\n" : " 0 R ");
  object(pages_object, k + "] >>");
  const int outline = write_outline();
  std::string c = "<< /Type /Catalog /Pages 2 0 R";
  if (outline) c += " /Outlines " + std::to_string(outline) + " 0 R /PageMode /UseOutlines";
  if (!dests.empty()) {
    std::sort(dests.begin(), dests.end(), [](const destination& a, const destination& b) { return a.name < b.name; });
    c += " /Names << /Dests << /Names [";
    for (const destination& d : dests) c += text_string(d.name) + " " + dest_array(d.page, d.x, d.y) + "\n";
    c += "] >> >>";
  }
  object(catalog_object, c + " >>");
  const std::string when = pdf_date(date);
  std::string info = "<< /Producer (Xryl)";
  if (!creator.empty()) info += " /Creator " + text_string(creator);
  object(info_object, info + " /CreationDate " + when + " /ModDate " + when + " >>");
  const int64_t xref = written + int64_t(pending.size());
  put("xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n");
  char line[40];
  for (size_t i = 1; i < offsets.size(); i++) {
    // A reserved number never written (none should be) is a free entry.
    if (offsets[i] < 0) std::snprintf(line, sizeof line, "0000000000 65535 f \n");
    else std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offsets[i]));
    put(line);
  }
  put("trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
      std::to_string(xref) + "\n%%EOF\n");
  flush();
  return failed;
}

}  // namespace xryl
