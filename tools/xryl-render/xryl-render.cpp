// xryl-render: draws the pages of a page description file (.dvi) into a PDF, or one PNG a
// page. Relies on dviformat.h (the same reader as xryl-pagedump), glyformat.h for the
// metric files, Seekwell to find them, the glyph maps mkrylgly writes beside them, the
// engine's reading of specials and images (the same as its PDF writer's), and cairo with
// FreeType to draw.
#include <cairo-ft.h>
#include <cairo.h>
#ifdef XRYL_PNG
#include <png.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <set>
#include <string>
#include <vector>
#include "dviformat.h"
#include "glyformat.h"
#include "wholefile.h"
#include "output/images.h"
#include "output/pdffont.h"
#include "output/pdfwriter.h"
#include "output/specials.h"
#include "search/seekwell.h"

namespace {

using dviformat::Command;
using dviformat::FontDef;
using dviformat::Kind;

constexpr int status_warned = 1;   // rendered, but something is drawn wrong (fonts)
constexpr int status_refused = 2;  // nothing rendered: bad usage, bad page file, unwritable output

const char* program = "xryl-render";

// Whole-file helpers; writing goes through a unique temporary renamed into place.
bool read_bytes(const std::string& path, std::vector<uint8_t>& out) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) out.insert(out.end(), buf, buf + n);
  // A short read ends the loop both at the end of the file and on an error, and only ferror tells
  // them apart. On false, out may already hold part of the file.
  bool ok = !std::ferror(fp);
  std::fclose(fp);
  return ok;
}

bool write_bytes(const std::string& path, const std::string& data) {
  return wholefile::write_whole(path, data.data(), data.size());
}

#ifndef XRYL_PNG
cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}
#endif

// A page image may have at most this many pixels (600 MB at four bytes a pixel) and this
// many a side (the largest image the drawing library makes).
constexpr long long max_image_pixels = 150000000;
constexpr long long max_image_side = 32767;

// The pixel size of a page image of w by h big points at dpi.
std::pair<long long, long long> image_size(double w, double h, double dpi) {
  const double s = dpi / 72.0;
  return {static_cast<long long>(std::ceil(w * s - 1e-6)), static_cast<long long>(std::ceil(h * s - 1e-6))};
}

#ifdef XRYL_PNG
void png_append(png_structp p, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
}
void png_flush_none(png_structp) {}
#endif

// A page image as PNG bytes. With libpng the rows go out unfiltered at zlib's fastest
// level: a page is mostly white, which that packs nearly as well as the default filters
// and level, at a fifth of the time (cairo's own writer uses those defaults).
cairo_status_t png_bytes(cairo_surface_t* image, std::string& out) {
#ifdef XRYL_PNG
  cairo_surface_flush(image);
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* d = cairo_image_surface_get_data(image);
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = p ? png_create_info_struct(p) : nullptr;
  std::vector<unsigned char> row(size_t(w) * 3);
  if (!info) {
    png_destroy_write_struct(&p, nullptr);
    return CAIRO_STATUS_NO_MEMORY;
  }
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    return CAIRO_STATUS_WRITE_ERROR;
  }
  png_set_write_fn(p, &out, png_append, png_flush_none);
  png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(p, 1);
  png_write_info(p, info);
  for (int y = 0; y < h; y++) {
    const uint32_t* px = reinterpret_cast<const uint32_t*>(d + size_t(y) * size_t(stride));
    for (int x = 0; x < w; x++) {
      row[size_t(x) * 3] = static_cast<unsigned char>(px[x] >> 16);
      row[size_t(x) * 3 + 1] = static_cast<unsigned char>(px[x] >> 8);
      row[size_t(x) * 3 + 2] = static_cast<unsigned char>(px[x]);
    }
    png_write_row(p, row.data());
  }
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return CAIRO_STATUS_SUCCESS;
#else
  return cairo_surface_write_to_png_stream(image, append_to, &out);
#endif
}

// Page images compressed and written by worker threads while the next page is drawn:
// compression is most of a page image's time. At most as many pages as workers wait,
// so memory stays bounded; the first failure is kept.
class PngWriter {
 public:
  void put(cairo_surface_t* image, const std::string& path) {
    std::unique_lock<std::mutex> lock(m);
    if (workers.empty()) {
      unsigned n = std::thread::hardware_concurrency();
      n = n < 2 ? 1 : n > 4 ? 4 : n;
      for (unsigned i = 0; i < n; i++) workers.emplace_back([this] { work(); });
    }
    room.wait(lock, [this] { return jobs.size() < workers.size(); });
    jobs.push_back({image, path});
    ready.notify_one();
  }

  // Waits for every page; "" when all were written, else why the first was not.
  std::string finish() {
    {
      std::lock_guard<std::mutex> lock(m);
      closing = true;
    }
    ready.notify_all();
    for (std::thread& t : workers) t.join();
    workers.clear();
    closing = false;
    return failure;
  }

  ~PngWriter() { finish(); }

 private:
  struct Job {
    cairo_surface_t* image;
    std::string path;
  };
  std::mutex m;
  std::condition_variable ready, room;
  std::deque<Job> jobs;
  std::vector<std::thread> workers;
  bool closing = false;
  std::string failure;

  void work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(m);
        ready.wait(lock, [this] { return closing || !jobs.empty(); });
        if (jobs.empty()) return;
        job = jobs.front();
        jobs.pop_front();
      }
      room.notify_one();
      std::string bytes, why;
      cairo_status_t st = png_bytes(job.image, bytes);
      cairo_surface_destroy(job.image);
      if (st != CAIRO_STATUS_SUCCESS) why = std::string("a PNG could not be made: ") + cairo_status_to_string(st);
      else if (!write_bytes(job.path, bytes)) why = "cannot write " + job.path + ": " + std::strerror(errno);
      if (!why.empty()) {
        std::lock_guard<std::mutex> lock(m);
        if (failure.empty()) failure = why;
      }
    }
  }
};

// A font of the page file: what was found for it and how it is drawn.
struct Font {
  int64_t number = 0;
  FontDef def;
  bool metrics = false;          // the metric file was found and its check sum agrees
  bool drawable = false;         // the glyph map and the font file are usable too
  int32_t wd[256], ht[256], dp[256];  // scaled to the font's size; wd -1 for an absent code
  int32_t em[256];               // each code's width in millionths of the size (the PDF's)
  int glyph[256];                // glyph id of each code, -1 when the map has none
  int32_t gx[256], gy[256];      // where each glyph is drawn from the reference point (scaled)
  xryl::pdffont* map = nullptr;  // the glyph map read (the PDF's font, when a PDF is made)
  std::unique_ptr<xryl::pdffont> own;  // the glyph map when no PDF is made
  int64_t pdf_size = 0;          // the size in hundred-thousandths of a big point
  cairo_font_face_t* face = nullptr;
  std::string file;              // the font file and face, for page images (below)
  int face_index = 0;
  FT_Face raster = nullptr;      // a face of its own for page images, opened when first needed
  int raster_ppem = 0;           // the size it is set to, in 64ths of a pixel
  bool warned_missing_char = false;
};

// The PDF's bytes, written as they come into a temporary renamed into place at the end;
// the first failure is kept and later bytes dropped.
struct PdfFile : xryl::pdfoutput {
  wholefile::staged file;
  int error = 0;
  void write(const char* data, size_t n) override {
    if (error == 0 && !file.write(data, n)) error = errno;
  }
};

// Frees a FreeType face once cairo lets go of the font face made from it.
void done_face(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

class Renderer : public dviformat::Visitor {
 public:
  // Settings.
  int first = 1, last = 1 << 30;   // page numbers (in file order) to draw
  double dpi = 150;
  bool want_pdf = true, want_png = false;
  std::string png_dir, base;
  int status = 0;
  std::string failure;             // why output could not be written

  // Found in the first pass.
  std::deque<Font> fonts;
  std::vector<std::pair<double, double>> paper;  // each page's size in big points
  double conv = 0;                               // big points per file unit
  int pages_drawn = 0;

  int pass = 1;
  bool single = false;             // one pass does both passes' work (a PDF alone is made)
  std::unique_ptr<PdfFile> pdf_file;        // the PDF's file and writer, when one is made
  std::unique_ptr<xryl::pdfwriter> pdf;
  FT_Library ft = nullptr;

  void command(const Command& c) override {
    switch (c.kind) {
      case Kind::preamble:
        conv = double(c.numer) / double(c.denom) * 72.0 / 254000.0 * double(c.mag) / 1000.0;
        break;
      case Kind::begin_page:
        page++;
        if (surveying()) paper.push_back(next_paper), drawn = false;
        if (pass == 2) begin_page();
        before = Before();
        font = nullptr;
        return;
      case Kind::end_page:
        if (pass == 2) end_page();
        return;
      case Kind::special:
        special(c.text);
        break;
      case Kind::select_font:
        font = find(c.a);
        break;
      case Kind::set_char:
      case Kind::put_char:
        drawn = true;
        if (drawing()) draw_char(c.a);
        break;
      case Kind::set_rule:
      case Kind::put_rule:
        if (c.a > 0 && c.b > 0) drawn = true;
        if (drawing() && c.a > 0 && c.b > 0) {
          flush();
          if (pdf) pdf->rule(px(before.h), px(before.v), px(before.h + c.b), px(before.v - c.a));
          if (png_cr) {
            cairo_rectangle(png_cr, x_of(before.h), y_of(before.v - c.a), double(c.b) * conv, double(c.a) * conv);
            cairo_fill(png_cr);
          }
        }
        break;
      default:
        break;
    }
    // The two registers drawing needs, each alone: a copy of all of them at once, just after
    // the reader changed one, stalled on every character.
    if (c.in_page && c.kind != Kind::font_def) before.h = c.pos.h, before.v = c.pos.v;
  }

  void font_defined(int64_t k, const FontDef& d) override {
    if (!surveying()) return;
    fonts.emplace_back();
    load_font(fonts.back(), k, d);
  }

  bool char_width(int64_t k, int64_t c, int64_t& w) override {
    Font* f = find(k);
    if (!f) return false;
    if (c < 0 || c > 255 || f->wd[c] < 0) {
      if (surveying() && !f->warned_missing_char) {
        warn("font " + f->def.name + " has no character " + std::to_string(c) + " (and perhaps others)");
        f->warned_missing_char = true;
        status = status_warned;
      }
      w = 0;
      return true;
    }
    w = f->wd[c];
    return true;
  }

  // Makes the PDF's writer, before the first pass meets the fonts.
  void make_pdf() {
    pdf_file = std::make_unique<PdfFile>();
    pdf = std::make_unique<xryl::pdfwriter>(*pdf_file);
  }

  // Readies the second pass; false when no page is in the range.
  bool start() {
    int n = int(paper.size());
    if (first > n || first > last) return false;
    pass = 2;
    page = 0;
    return true;
  }

  // Readies the one pass that surveys and draws at once.
  void start_single() {
    single = true;
    pass = 2;
  }

  // Opens the PDF's file at path and writes its header; false (with failure set) when it
  // cannot be made.
  bool open_pdf(const std::string& path) {
    if (!pdf_file->file.open(path)) {
      failure = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    pdf->start();
    return true;
  }

  // Whether every page image asked for stays within the bounds; else why not (the first
  // page that does not).
  std::string images_too_large() const {
    if (!want_png) return "";
    const int n = int(paper.size());
    for (int p = first; p <= last && p <= n; p++) {
      auto [pw, ph] = image_size(paper[size_t(p - 1)].first, paper[size_t(p - 1)].second, dpi);
      std::string what = "page " + std::to_string(p) + " would be an image of " + std::to_string(pw) +
                         " by " + std::to_string(ph) + " pixels at " + std::to_string(int(dpi)) + " dpi, ";
      if (pw > max_image_side || ph > max_image_side)
        return what + "more than " + std::to_string(max_image_side) + " a side; ask for fewer with --dpi";
      if (pw * ph > max_image_pixels)
        return what + "more than " + std::to_string(max_image_pixels) + " in all; ask for fewer with --dpi";
    }
    return "";
  }

  // Ends the PDF; false (with failure set) when it could not be made or written.
  bool finish(const std::string& out_path) {
    const std::string images = png_writer.finish();
    if (failure.empty()) failure = images;
    bool ok = failure.empty();
    if (pdf) {
      // The date is SOURCE_DATE_EPOCH, else a fixed one, so that the same input gives the
      // same bytes.
      for (const std::string& name : pdf->finish(specials::source_date(0), "xryl-render")) {
        warn("font " + name + ": its subset could not be made; the PDF holds no file for it");
        status = status_warned;
      }
      pdf.reset();
      if (ok && (pdf_file->error != 0 || !pdf_file->file.commit())) {
        failure = "cannot write " + out_path + ": " + std::strerror(pdf_file->error ? pdf_file->error : errno);
        ok = false;
      }
      pdf_file.reset();
    }
    return ok;
  }

  void release() {
    pdf.reset();
    pdf_file.reset();
    for (auto& [name, im] : images)
      if (im.surface) cairo_surface_destroy(im.surface);
    images.clear();
    for (Font& f : fonts) {
      if (f.face) cairo_font_face_destroy(f.face);
      if (f.raster) FT_Done_Face(f.raster);
    }
    fonts.clear();
    last_found = nullptr;
    cairo_debug_reset_static_data();
    if (ft) FT_Done_FreeType(ft);
    ft = nullptr;
  }

  void warn(const std::string& s) { std::fprintf(stderr, "%s: %s\n", program, s.c_str()); }

 private:
  static constexpr double a4_w = 210.0 * 72.0 / 25.4, a4_h = 297.0 * 72.0 / 25.4;
  int page = 0;
  struct Before {
    int64_t h = 0, v = 0;
  } before;                        // the position before the command being drawn
  Font* font = nullptr;            // the selected font
  std::set<std::string> unknown_specials;
  std::vector<specials::colour> colours;           // the colour stack, black below it
  std::pair<double, double> next_paper{a4_w, a4_h};  // first pass: the paper of the next page
  bool drawn = false;              // first pass: something is drawn on the page
  cairo_surface_t* png = nullptr;  // the page image being drawn, and its drawing
  cairo_t* png_cr = nullptr;
  PngWriter png_writer;

  // A run of characters of one font for the page image, drawn by one call.
  Font* run_font = nullptr;
  std::vector<cairo_glyph_t> glyphs;

  bool drawing() const { return pass == 2 && page >= first && page <= last; }
  bool surveying() const { return pass == 1 || single; }
  double x_of(int64_t h) const { return 72.0 + double(h) * conv; }
  double y_of(int64_t v) const { return 72.0 + double(v) * conv; }
  // A position of the page file in the PDF's thousandths of a big point (across from the
  // left edge or down from the top).
  int64_t px(int64_t h) const {
    return xryl::pdfnearest(x_of(h) * 1000.0);
  }

  // The font numbered k; the last one found is tried first (every character asks).
  Font* find(int64_t k) {
    if (last_found && last_found->number == k) return last_found;
    for (Font& f : fonts)
      if (f.number == k) return last_found = &f;
    return nullptr;
  }
  Font* last_found = nullptr;

  // Pass 1 takes each page's paper and warns of specials it cannot use; pass 2 draws the
  // others on the pages in the range (the colour stack and the paper follow every page).
  void special(const std::string& text) {
    using specials::kind;
    specials::special s = specials::parse(text.data(), text.size());
    if (surveying()) {
      if (s.what == kind::papersize) {
        // The page's own paper when nothing is drawn on it yet, and the next pages'.
        next_paper = {s.width, s.height};
        if (!drawn) paper.back() = next_paper;
      } else if (s.what == kind::bad && specials::is_papersize(text.data(), text.size())) {
        warn("papersize special \"" + text + "\" " + s.why + "; ignored");
      } else if (s.what == kind::bad) {
        warn("page " + std::to_string(page) + ": special \"" + text + "\" left out: " + s.why);
        status = status_warned;
      } else if (s.what == kind::unknown) {
        std::string key = text.substr(0, text.find_first_of(" =:"));
        if (unknown_specials.insert(key).second) warn("special \"" + key + "\" is not known; skipped");
      } else if (s.what == kind::image) {
        drawn = true;
      }
      if (pass == 1) return;
    }
    if (s.what == kind::unknown || s.what == kind::bad) return;
    const bool follows = s.what == kind::papersize || s.what == kind::colour_push || s.what == kind::colour_pop;
    if (!drawing() && !follows) return;
    if (s.what == kind::colour_push) colours.push_back(s.c);
    else if (s.what == kind::colour_pop && !colours.empty()) colours.pop_back();
    if (drawing()) flush();
    if (png_cr && (s.what == kind::colour_push || s.what == kind::colour_pop)) apply_colour(png_cr);
    if (png_cr && s.what == kind::image) draw_image(s, x_of(before.h), y_of(before.v), text);
    if (!pdf || ((s.what == kind::link_uri || s.what == kind::link_dest) && !s.has_box)) return;
    // A link's area is the box the engine gave it, from the special's point.
    const xryl::pdfwriter::area a{px(before.h + s.box[0]), px(before.v + s.box[1] + s.box[4]),
                                  px(before.h + s.box[0] + s.box[2]), px(before.v + s.box[1] - s.box[3])};
    const std::string why = pdf->special(s, px(before.h), px(before.v), a);
    if (!why.empty() && (s.what != kind::image || !png_cr)) {
      warn("page " + std::to_string(page) + ": special \"" + text + "\" left out: " + why);
      status = status_warned;
    }
  }

  // The colour in force as red, green and blue: the top of the stack, black below it.
  void current_rgb(double rgb[3]) const {
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (colours.empty()) return;
    const specials::colour& c = colours.back();
    for (int k = 0; k < 3; k++)
      rgb[k] = c.components == 1 ? c.v[0] : c.components == 3 ? c.v[k] : (1 - c.v[k]) * (1 - c.v[3]);
  }

  void apply_colour(cairo_t* cr) const {
    double rgb[3];
    current_rgb(rgb);
    cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
  }

  // The image of a special, read once per file, drawn with its lower left corner at x, y.
  void draw_image(const specials::special& s, double x, double y, const std::string& text) {
    auto found = images.find(s.name);
    if (found == images.end()) found = images.emplace(s.name, load_image(s.name, text)).first;
    const Image& im = found->second;
    if (!im.surface) return;
    double w = s.width, h = s.height;
    if (w < 0 && h < 0) w = im.w, h = im.h;
    else if (w < 0) w = h * im.w / im.h;
    else if (h < 0) h = w * im.h / im.w;
    cairo_save(png_cr);
    cairo_translate(png_cr, x, y - h);
    cairo_scale(png_cr, w / cairo_image_surface_get_width(im.surface), h / cairo_image_surface_get_height(im.surface));
    cairo_set_source_surface(png_cr, im.surface, 0, 0);
    cairo_paint(png_cr);
    cairo_restore(png_cr);
  }

  struct Image {
    cairo_surface_t* surface = nullptr;
    double w = 0, h = 0;  // natural size in big points
  };
  std::map<std::string, Image> images;  // by file name; a null surface when unusable

  Image load_image(const std::string& file, const std::string& text) {
    Image out;
    xryl::imageinfo info;
    std::string why, bytes;
    if (!xryl::readimage(file, info, why) || (info.jpeg && !xryl::decodejpeg(info, bytes, why))) {
      warn("page " + std::to_string(page) + ": special \"" + text + "\" left out: " + why);
      status = status_warned;
      return out;
    }
    const int w = info.pixels_w, h = info.pixels_h;
    const int comps = int(info.data.size() / (size_t(w) * size_t(h)));
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* d = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    cairo_surface_flush(img);
    for (int yy = 0; yy < h; yy++) {
      uint32_t* row = reinterpret_cast<uint32_t*>(d + size_t(yy) * size_t(stride));
      for (int xx = 0; xx < w; xx++) {
        const size_t p = size_t(yy) * size_t(w) + size_t(xx);
        const unsigned char* px = reinterpret_cast<const unsigned char*>(info.data.data()) + p * size_t(comps);
        uint32_t r, g, b;
        if (comps == 1) r = g = b = px[0];
        else if (comps == 4) r = px[0] * px[3] / 255, g = px[1] * px[3] / 255, b = px[2] * px[3] / 255;  // inverted CMYK
        else r = px[0], g = px[1], b = px[2];
        const uint32_t a = info.alpha.empty() ? 255 : uint8_t(info.alpha[p]);
        row[xx] = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
      }
    }
    cairo_surface_mark_dirty(img);
    out.surface = img;
    out.w = info.width_bp;
    out.h = info.height_bp;
    return out;
  }

  void load_font(Font& f, int64_t k, const FontDef& d) {
    f.number = k;
    f.def = d;
    for (int c = 0; c < 256; c++) f.wd[c] = -1, f.ht[c] = 0, f.dp[c] = 0, f.em[c] = 0, f.glyph[c] = -1, f.gx[c] = f.gy[c] = 0;
    std::string label = "font " + d.name;
    std::string path;
    if (!d.area.empty() && access((d.area + d.name + ".gly").c_str(), R_OK) == 0) path = d.area + d.name + ".gly";
    if (path.empty()) {
      if (char* p = xryl::skw_find_file(d.name.c_str(), xryl::skw_gly_format, true)) {
        path = p;
        std::free(p);
      }
    }
    std::vector<uint8_t> bytes;
    glyformat::Gly g;
    glyformat::Fault fault;
    std::string problem;
    if (path.empty()) problem = "no metric file was found";
    else if (!read_bytes(path, bytes) || !glyformat::read_gly(bytes, g, fault)) problem = "its metric file " + path + " is bad";
    else if (g.header.empty()) problem = "its metric file " + path + " has no check sum";
    else if (d.check != 0 && g.header[0] != 0 && g.header[0] != d.check) {
      char buf[80];
      std::snprintf(buf, sizeof buf, "0x%08X, the page file's is 0x%08X", g.header[0], d.check);
      problem = "the check sum of " + path + " is " + buf;
    }
    if (problem.empty()) {
      f.metrics = true;
      for (int c = g.bc; c <= g.ec && c < 256; c++) {
        uint32_t ci = g.info[size_t(c - g.bc)];
        int32_t w = 0, h = 0, dd = 0;
        if (glyformat::ci_width(ci) == 0 || !glyformat::scale_fix(g.width[size_t(glyformat::ci_width(ci))], d.at, w))
          continue;
        glyformat::scale_fix(g.height[size_t(glyformat::ci_height(ci))], d.at, h);
        glyformat::scale_fix(g.depth[size_t(glyformat::ci_depth(ci))], d.at, dd);
        f.wd[c] = w, f.ht[c] = h, f.dp[c] = dd;
      }
      for (int c = 0; c < 256; c++)
        if (f.wd[c] >= 0 && d.at != 0) f.em[c] = int32_t(std::llround(double(f.wd[c]) * 1e6 / double(d.at)));
      f.pdf_size = std::llround(double(d.at) * conv * 100000.0);
      // The glyph map, read once a name into the PDF's font (the engine's reading of it);
      // a second font of the name reads it again for its own glyphs.
      std::string map = path.substr(0, path.size() - 4) + ".glm";
      bool made = true;
      xryl::pdffont* shared = pdf ? pdf->font(d.name, made) : nullptr;
      if (!shared || !made) f.own = std::make_unique<xryl::pdffont>();
      xryl::pdffont& m = f.own ? *f.own : *shared;
      f.map = shared;
      int face_index = 0;
      std::string font_file;
      if (xryl::pdfreadglyphmap(map, g.header[0], m, font_file, face_index, problem)) {
        if (!ft && FT_Init_FreeType(&ft) != 0) ft = nullptr;
        FT_Face face = nullptr;
        if (!ft || FT_New_Face(ft, font_file.c_str(), face_index, &face) != 0) {
          problem = "its font file " + font_file + " cannot be read";
        } else if (shared && made && !xryl::pdfopenface(*shared, font_file, face_index, problem)) {
          FT_Done_Face(face);
        } else {
          for (int c = 0; c < 256; c++) {
            f.glyph[c] = m.glyph[c] < face->num_glyphs ? m.glyph[c] : -1;
            f.gx[c] = int32_t(int64_t(m.dx[c]) * d.at / m.upem);
            f.gy[c] = int32_t(int64_t(m.dy[c]) * d.at / m.upem);
          }
          f.face = cairo_ft_font_face_create_for_ft_face(face, 0);
          f.file = font_file;
          f.face_index = face_index;
          static const cairo_user_data_key_t key = {};
          if (cairo_font_face_set_user_data(f.face, &key, face, done_face) !=
              CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(f.face);
            FT_Done_Face(face);
            f.face = nullptr;
            problem = "its font file " + font_file + " cannot be used";
          } else {
            f.drawable = true;
          }
        }
      }
    } else {
      // Nothing is known of its characters: each becomes a box half the size wide and
      // seven tenths of it high, and moves the position by that width.
      for (int c = 0; c < 256; c++) f.wd[c] = d.at / 2, f.ht[c] = int32_t(int64_t(d.at) * 7 / 10), f.dp[c] = 0;
    }
    if (!problem.empty()) {
      char size[32];
      std::snprintf(size, sizeof size, "%.2fpt", double(d.at) / 65536.0);
      warn(label + " at " + size + ": " + problem + "; its characters are drawn as boxes");
      status = status_warned;
    }
  }

  void draw_char(int64_t c) {
    if (!font || c < 0 || c > 255 || font->wd[c] < 0) return;
    const int g = font->glyph[c];
    if (pdf) {
      if (font->drawable && g >= 0 && font->map->usable) {
        xryl::pdffont& m = *font->map;
        if (!xryl::pdfglyphused(m, g)) xryl::pdfuseglyph(m, int(c), g, font->em[c]);
        pdf->glyph(m, g, m.width[size_t(g)], font->pdf_size, px(before.h + font->gx[c]), px(before.v - font->gy[c]));
      } else {
        // The box the character takes, drawn inside its edges with a line of 0.4bp.
        pdf->frame(px(before.h), px(before.v - font->ht[c]), px(before.h + font->wd[c]), px(before.v + font->dp[c]),
                   400);
      }
    }
    if (!png_cr) return;
    double x = x_of(before.h), y = y_of(before.v);
    if (!font->drawable || g < 0) {
      flush();
      cairo_save(png_cr);
      cairo_set_line_width(png_cr, 0.4);
      double ht = double(font->ht[c]) * conv, dp = double(font->dp[c]) * conv;
      cairo_rectangle(png_cr, x + 0.2, y - ht + 0.2, std::max(double(font->wd[c]) * conv - 0.4, 0.0),
                      std::max(ht + dp - 0.4, 0.0));
      cairo_stroke(png_cr);
      cairo_restore(png_cr);
      return;
    }
    if (run_font != font) {
      flush();
      run_font = font;
    }
    glyphs.push_back(cairo_glyph_t{static_cast<unsigned long>(g), x + double(font->gx[c]) * conv,
                                   y - double(font->gy[c]) * conv});
  }

  // A glyph's coverage, rendered unhinted with its origin moved right by phase quarters of
  // a pixel.
  struct Bitmap {
    int w = 0, h = 0, left = 0, top = 0;
    std::vector<unsigned char> a;
  };
  std::unordered_map<uint64_t, Bitmap> bitmaps;  // by font, size, glyph and phase

  const Bitmap* bitmap(Font* f, int ppem, unsigned g, int phase) {
    const uint64_t key = uint64_t(f->number) << 50 ^ uint64_t(ppem) << 24 ^ uint64_t(g) << 2 ^ uint64_t(phase);
    auto it = bitmaps.find(key);
    if (it != bitmaps.end()) return &it->second;
    if (!f->raster && FT_New_Face(ft, f->file.c_str(), f->face_index, &f->raster) != 0) {
      f->raster = nullptr;
      return nullptr;
    }
    if (f->raster_ppem != ppem && FT_Set_Char_Size(f->raster, 0, ppem, 72, 72) != 0) return nullptr;
    f->raster_ppem = ppem;
    Bitmap b;
    if (FT_Load_Glyph(f->raster, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
      FT_GlyphSlot slot = f->raster->glyph;
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Translate(&slot->outline, phase * 16, 0);
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        b.w = int(slot->bitmap.width);
        b.h = int(slot->bitmap.rows);
        b.left = slot->bitmap_left;
        b.top = slot->bitmap_top;
        b.a.resize(size_t(b.w) * size_t(b.h));
        for (int r = 0; r < b.h; r++)
          std::memcpy(&b.a[size_t(r) * size_t(b.w)], slot->bitmap.buffer + r * slot->bitmap.pitch, size_t(b.w));
      }
    }
    return &bitmaps.emplace(key, std::move(b)).first->second;
  }

  // Draws the pending run into a page image with each glyph at its own place to a quarter
  // of a pixel: the drawing library would put every glyph on a whole pixel, which at screen
  // resolutions makes the spacing uneven. False (nothing drawn) when a glyph cannot be had.
  bool draw_placed(cairo_surface_t* img) {
    const double s = dpi / 72.0;
    const int ppem = int(std::lround(double(run_font->def.at) * conv * s * 64));
    if (ppem <= 0 || ppem > 65536 * 16) return false;
    std::vector<std::pair<const Bitmap*, std::pair<int, int>>> placed;
    for (const cairo_glyph_t& g : glyphs) {
      const double dx = g.x * s;
      int ix = int(std::floor(dx)), phase = int(std::lround((dx - std::floor(dx)) * 4));
      if (phase == 4) ix++, phase = 0;
      const Bitmap* b = bitmap(run_font, ppem, unsigned(g.index), phase);
      if (!b) return false;
      placed.push_back({b, {ix, int(std::lround(g.y * s))}});
    }
    double rgb[3];
    current_rgb(rgb);
    const int col[3] = {int(rgb[0] * 255 + 0.5), int(rgb[1] * 255 + 0.5), int(rgb[2] * 255 + 0.5)};
    cairo_surface_flush(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img), W = cairo_image_surface_get_width(img),
              H = cairo_image_surface_get_height(img);
    for (const auto& [b, at] : placed) {
      const int x0 = at.first + b->left, y0 = at.second - b->top;
      for (int r = 0; r < b->h; r++) {
        const int y = y0 + r;
        if (y < 0 || y >= H) continue;
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        const unsigned char* cov = &b->a[size_t(r) * size_t(b->w)];
        for (int c = 0; c < b->w; c++) {
          const int x = x0 + c, a = cov[c];
          if (a == 0 || x < 0 || x >= W) continue;
          const uint32_t p = row[x];
          int ch[3] = {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
          for (int k = 0; k < 3; k++) ch[k] += ((col[k] - ch[k]) * a + (col[k] >= ch[k] ? 127 : -127)) / 255;
          row[x] = 0xFF000000u | uint32_t(ch[0]) << 16 | uint32_t(ch[1]) << 8 | uint32_t(ch[2]);
        }
      }
    }
    cairo_surface_mark_dirty(img);
    return true;
  }

  // Draws the pending run of characters into the page image.
  void flush() {
    if (!glyphs.empty() && !draw_placed(png)) {
      cairo_set_font_face(png_cr, run_font->face);
      cairo_set_font_size(png_cr, double(run_font->def.at) * conv);
      cairo_show_glyphs(png_cr, glyphs.data(), int(glyphs.size()));
    }
    glyphs.clear();
    run_font = nullptr;
  }

  void begin_page() {
    if (!drawing()) return;
    if (pdf) pdf->beginpage();
    if (want_png) {
      auto [w, h] = paper[size_t(page - 1)];
      double s = dpi / 72.0;
      auto [pw, ph] = image_size(w, h, dpi);
      png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(pw), int(ph));
      png_cr = cairo_create(png);
      cairo_set_source_rgb(png_cr, 1, 1, 1);
      cairo_paint(png_cr);
      apply_colour(png_cr);
      cairo_scale(png_cr, s, s);
      cairo_font_options_t* o = cairo_font_options_create();
      cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
      cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
      cairo_set_font_options(png_cr, o);
      cairo_font_options_destroy(o);
    }
  }

  void end_page() {
    if (!drawing()) return;
    pages_drawn++;
    if (pdf) pdf->endpage();
    if (png) {
      flush();
      cairo_destroy(png_cr);
      png_cr = nullptr;
      png_writer.put(png, png_dir + "/" + base + "-" + std::to_string(page) + ".png");
      png = nullptr;
    }
  }
};

// Makes dir and every missing folder above it; true when dir is a folder in the end.
bool make_folders(const std::string& dir) {
  for (size_t at = dir.find('/', 1); at != std::string::npos; at = dir.find('/', at + 1))
    mkdir(dir.substr(0, at).c_str(), 0777);
  if (mkdir(dir.c_str(), 0777) == 0) return true;
  struct stat st;
  return errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const char* const help_text =
    "Usage: xryl-render FILE[.dvi] [-o OUT.pdf] [--png FOLDER] [--dpi N] [--pages FIRST-LAST]\n"
    "Draws the pages of a page file into a PDF (FILE.pdf in the current folder unless -o\n"
    "names another), with its fonts embedded and its text searchable, or into PNG images.\n"
    "FILE may be the job's name without .dvi.\n"
    "\n"
    "  -o OUT.pdf       write the PDF to OUT.pdf\n"
    "  --png FOLDER     write one image a page, FOLDER/FILE-N.png (folders are made);\n"
    "                   then no PDF unless -o is given too\n"
    "  --dpi N          dots an inch of the images, 1 to 4800 (150 if not given)\n"
    "  --pages RANGE    only these pages, counted from 1: 3, 2-5, 4- or -2\n"
    "  --help           this text\n"
    "\n"
    "Exit status: 0 all drawn; 1 drawn, but a font was missing or wrong (drawn as boxes);\n"
    "2 nothing drawn (a bad page file, no page in the range, a wrong command line, or the\n"
    "output cannot be written). See man xryl-render.\n";

// Returns the refusal status so that callers can leave with "return usage(...)". An empty reason
// prints the usage line alone.
int usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "%s: %s\n", program, why.c_str());
  std::fprintf(stderr, "usage: xryl-render FILE.dvi [-o OUT.pdf] [--png DIR] [--dpi N] [--pages FIRST-LAST]\n");
  return status_refused;
}

// "N", "FIRST-LAST", "FIRST-" or "-LAST" into a range of page numbers counted from 1.
bool parse_pages(const std::string& s, int& first, int& last) {
  auto number = [](const std::string& t, int& out) {
    // At most nine digits keeps the value within an int, since 999999999 is below 1 << 31.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::atoi(t.c_str());
    return out >= 1;
  };
  size_t dash = s.find('-');
  // A single number is both ends of the range: "5" draws page 5 alone.
  if (dash == std::string::npos) return number(s, first) && number(s, last);
  std::string a = s.substr(0, dash), b = s.substr(dash + 1);
  // Defaults for the end left out: "3-" runs from 3 to 1 << 30 and "-4" from 1 to 4, while "-"
  // alone is refused.
  first = 1;
  last = 1 << 30;
  if (a.empty() && b.empty()) return false;
  if (!a.empty() && !number(a, first)) return false;
  if (!b.empty() && !number(b, last)) return false;
  return first <= last;
}

// The answer to a PDF given where a page file is wanted (the program xryl writes PDF):
// how to have the engine write the page file that PNG pages are drawn from.
int pdf_given(const std::string& path, bool instead) {
  std::string job = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  job.resize(job.size() > 4 && job.compare(job.size() - 4, 4, ".pdf") == 0 ? job.size() - 4 : job.size());
  std::fprintf(stderr,
               "%s: %s%s is a PDF; xryl-render draws page files (.dvi)\n"
               "%s: for PNG pages, write the page file with xryl -output-format=dvi %s, then run "
               "xryl-render %s --png FOLDER\n",
               program, instead ? ("there is no " + job + ".dvi; ").c_str() : "", path.c_str(), program,
               job.c_str(), job.c_str());
  return status_refused;
}

}  // namespace

int main(int argc, char** argv) {
  std::string in, out_pdf;
  Renderer r;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "-o") {
      if (!value(out_pdf)) return usage("-o needs a file name");
    } else if (a == "--png") {
      if (!value(r.png_dir)) return usage("--png needs a folder");
      r.want_png = true;
    } else if (a == "--dpi") {
      if (!value(v)) return usage("--dpi needs a number");
      char* end = nullptr;
      double d = std::strtod(v.c_str(), &end);
      if (end == v.c_str() || *end || !(d >= 1 && d <= 4800)) return usage("--dpi wants a number from 1 to 4800");
      r.dpi = d;
    } else if (a == "--pages") {
      if (!value(v) || !parse_pages(v, r.first, r.last)) return usage("--pages wants FIRST-LAST, counted from 1");
    } else if (a == "--help" || a == "-h") {
      std::fputs(help_text, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return usage("unknown option " + a);
    } else if (in.empty()) {
      in = a;
    } else {
      return usage("only one page file at a time");
    }
  }
  if (in.empty()) return usage("no page file given");
  // "doc" names doc.dvi, as the engine's own job name does, unless a file "doc" exists.
  struct stat st;
  if (stat(in.c_str(), &st) != 0 && stat((in + ".dvi").c_str(), &st) == 0) in += ".dvi";
  {
    std::string name = in.substr(in.rfind('/') == std::string::npos ? 0 : in.rfind('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dvi") == 0) name.resize(name.size() - 4);
    r.base = name;
    if (out_pdf.empty() && !r.want_png) out_pdf = name + ".pdf";
    r.want_pdf = !out_pdf.empty();
  }
  xryl::skw_set_program_name(argv[0], "xryl");

  std::vector<uint8_t> file;
  if (!read_bytes(in, file)) {
    const int e = errno;
    // "doc" or "doc.dvi" with doc.pdf but no doc.dvi: the run wrote PDF.
    std::string pdf = in;
    if (pdf.size() > 4 && pdf.compare(pdf.size() - 4, 4, ".dvi") == 0) pdf.resize(pdf.size() - 4);
    pdf += ".pdf";
    if (e == ENOENT && stat(pdf.c_str(), &st) == 0) return pdf_given(pdf, true);
    std::fprintf(stderr, "%s: cannot read %s: %s\n", program, in.c_str(), std::strerror(e));
    return status_refused;
  }
  if (file.size() >= 5 && std::memcmp(file.data(), "%PDF-", 5) == 0) return pdf_given(in, false);
#ifndef XRYL_PDF
  if (r.want_pdf) {
    std::fprintf(stderr, "%s: this build writes no PDF (it lacks HarfBuzz's subsetter or zlib); --png draws PNG pages\n",
                 program);
    return status_refused;
  }
#endif
  if (r.want_pdf) r.make_pdf();
  dviformat::Fault fault;
  // Each refusal: its line on standard error, nothing written.
  auto refuse = [&](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    r.release();
    return status_refused;
  };
  auto bad_file = [&] { return in + ": byte " + std::to_string(fault.offset) + ": " + fault.reason; };
  auto none_in_range = [&] {
    return std::string(program) + ": " + in + " has " + std::to_string(r.paper.size()) +
           " pages; none is in the range asked for";
  };
  if (!r.want_png) {
    // A PDF alone is drawn in one pass: it goes to a temporary that is dropped when the
    // file turns out bad or no page is in the range, so nothing is written unless it is
    // sound (reading the file twice took a quarter of the time).
    r.start_single();
    if (!r.open_pdf(out_pdf)) return refuse(std::string(program) + ": " + r.failure);
    if (!dviformat::read_dvi(file, r, fault)) return refuse(bad_file());
    if (r.pages_drawn == 0) return refuse(none_in_range());
  } else {
    // The first pass checks the whole file, finds the fonts and each page's paper; nothing
    // is written unless it is sound.
    if (!dviformat::read_dvi(file, r, fault)) return refuse(bad_file());
    if (const std::string why = r.images_too_large(); !why.empty()) return refuse(std::string(program) + ": " + why);
    if (!r.start()) return refuse(none_in_range());
    if (!make_folders(r.png_dir))
      return refuse(std::string(program) + ": cannot make the folder " + r.png_dir + ": " + std::strerror(errno));
    if (r.want_pdf && !r.open_pdf(out_pdf)) return refuse(std::string(program) + ": " + r.failure);
    dviformat::read_dvi(file, r, fault);
  }
  bool ok = r.finish(out_pdf);
  if (!ok) r.warn(r.failure);
  int status = ok ? r.status : status_refused;
  r.release();
  return status;
}
