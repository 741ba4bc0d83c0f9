// Reading images; see images.h. A JPEG file is only looked through for its size and
// resolution; a PNG file is decoded, with 16-bit samples and palettes expanded to 8-bit
// grey or RGB, so that one form serves every PNG.
#include "output/images.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#ifdef XRYL_PNG
#include <png.h>
#endif
#ifdef XRYL_JPEG
#include <csetjmp>
#include <jpeglib.h>
#endif

namespace xryl {

namespace {

// Appends the whole file to out in 64 KiB pieces. Only a failed open adds the system's reason to
// why; a read error part way gives the bare message.
bool read_all(const std::string& path, std::string& out, std::string& why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    why = "the image " + path + " cannot be read: " + std::strerror(errno);
    return false;
  }
  char b[65536];
  size_t n;
  while ((n = std::fread(b, 1, sizeof b, f)) > 0) out.append(b, n);
  // fread returns 0 both at the end and on an error, so the stream has to be asked, and before
  // fclose ends it.
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) why = "the image " + path + " cannot be read";
  return ok;
}

// The caller must make sure that i + 1 is inside s. The casts to uint8_t keep bytes above 127 from
// turning negative: 0x01 0x2C gives 300.
inline unsigned be16(const std::string& s, size_t i) {
  return unsigned(uint8_t(s[i])) << 8 | uint8_t(s[i + 1]);
}

// The size of a JPEG file from its frame header, the resolution from its JFIF header.
bool read_jpeg(const std::string& path, std::string& data, imageinfo& out, std::string& why) {
  double xdpi = 0, ydpi = 0;
  // Skips the two-byte start marker, which readimage has already matched.
  size_t i = 2;
  while (i + 4 <= data.size()) {
    if (uint8_t(data[i]) != 0xFF) break;
    const unsigned marker = uint8_t(data[i + 1]);
    // A marker may be preceded by extra 0xFF fill bytes; one step at a time leaves the last of
    // them paired with the marker code.
    if (marker == 0xFF) {
      i++;
      continue;
    }
    const unsigned len = be16(data, i + 2);
    // len counts its own two bytes but not the marker, so the segment ends at i + 2 + len.
    // Checking that here keeps the reads from body in range, given the minimum lengths tested
    // below.
    if (len < 2 || i + 2 + len > data.size()) break;
    const size_t body = i + 4;
    if (marker == 0xE0 && len >= 16 && data.compare(body, 5, std::string("JFIF\0", 5)) == 0) {
      const unsigned unit = uint8_t(data[body + 7]), x = be16(data, body + 8), y = be16(data, body + 10);
      if (unit == 1 && x && y) xdpi = x, ydpi = y;
      // Unit 2 is dots per centimetre: 118 becomes 299.72 dots per inch.
      if (unit == 2 && x && y) xdpi = x * 2.54, ydpi = y * 2.54;
    }
    // Frame headers: baseline, extended, progressive and lossless, not the table markers.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC && len >= 8) {
      out.bits = uint8_t(data[body]);
      out.pixels_h = int(be16(data, body + 1));
      out.pixels_w = int(be16(data, body + 3));
      const int comps = uint8_t(data[body + 5]);
      out.colour_space = comps == 1 ? "/DeviceGray" : comps == 3 ? "/DeviceRGB" : comps == 4 ? "/DeviceCMYK" : "";
      if (out.colour_space.empty() || out.pixels_w == 0 || out.pixels_h == 0 || out.bits != 8) {
        why = "the JPEG image " + path + " has a form we cannot pass on";
        return false;
      }
      out.jpeg = true;
      // Without a usable resolution a pixel counts as one point; 600 pixels at 300 dots per inch
      // make 144 points.
      out.width_bp = out.pixels_w * 72.0 / (xdpi > 0 ? xdpi : 72.0);
      out.height_bp = out.pixels_h * 72.0 / (ydpi > 0 ? ydpi : 72.0);
      out.data.swap(data);
      return true;
    }
    i += 2 + len;
  }
  why = "the JPEG image " + path + " is damaged (no frame header)";
  return false;
}

#ifdef XRYL_PNG
// The read position in a PNG file held in memory. The string is borrowed and must outlive the
// decoding.
struct png_source {
  const std::string* data;
  size_t at;
};

void png_read(png_structp png, png_bytep into, png_size_t n) {
  png_source* s = static_cast<png_source*>(png_get_io_ptr(png));
  // png_error does not return: control goes back to the setjmp in read_png.
  if (s->at + n > s->data->size()) png_error(png, "truncated");
  std::memcpy(into, s->data->data() + s->at, n);
  s->at += n;
}

// Serves for both errors and warnings. When it returns from an error, libpng goes on to its own
// handler, which makes the long jump.
void png_quiet(png_structp, png_const_charp) {}

// Decodes through libpng's error return (which is a long jump: nothing here needs
// destroying but libpng's own structures).
bool read_png(const std::string& path, const std::string& data, imageinfo& out, std::string& why) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet, png_quiet);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    why = "no memory for the image " + path;
    return false;
  }
  png_source src{&data, 0};
  // Declared ahead of setjmp, because a long jump may not skip the destructors of objects made
  // after it.
  std::vector<png_bytep> rows;
  std::string samples;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = "the PNG image " + path + " is damaged";
    return false;
  }
  png_set_read_fn(png, &src, png_read);
  // An image wider or higher than 30000 pixels fails in png_read_info and is reported as damaged.
  png_set_user_limits(png, 30000, 30000);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_interlace_handling(png);
  // Must follow the transformations and precede the queries, which then describe the converted
  // rows: a palette image with transparency reports four channels.
  png_read_update_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int channels = png_get_channels(png, info);
  const size_t rowbytes = png_get_rowbytes(png, info);
  samples.resize(rowbytes * h);
  rows.resize(h);
  // The rows point into samples, which must not be resized until the image is read.
  for (png_uint_32 y = 0; y < h; y++) rows[y] = reinterpret_cast<png_bytep>(&samples[y * rowbytes]);
  png_read_image(png, rows.data());
  png_uint_32 xres = 0, yres = 0;
  int unit = 0;
  // Without a resolution chunk the three values stay 0, and the 72 dots per inch default below
  // applies.
  png_get_pHYs(png, info, &xres, &yres, &unit);
  png_destroy_read_struct(&png, &info, nullptr);

  const bool has_alpha = channels == 2 || channels == 4;
  const int colours = has_alpha ? channels - 1 : channels;
  out.pixels_w = int(w);
  out.pixels_h = int(h);
  out.bits = 8;
  out.colour_space = colours == 1 ? "/DeviceGray" : "/DeviceRGB";
  if (!has_alpha) {
    out.data.swap(samples);
  } else {
    out.data.resize(size_t(w) * h * size_t(colours));
    out.alpha.resize(size_t(w) * h);
    bool opaque = true;
    for (size_t p = 0, n = size_t(w) * h; p < n; p++) {
      // Colour and alpha are split apart: for RGBA, pixel 2 takes samples 8 to 10 into data 6 to
      // 8, and sample 11 into alpha 2.
      for (int c = 0; c < colours; c++) out.data[p * size_t(colours) + size_t(c)] = samples[p * size_t(channels) + size_t(c)];
      const char a = samples[p * size_t(channels) + size_t(colours)];
      out.alpha[p] = a;
      if (uint8_t(a) != 255) opaque = false;
    }
    // A mask that is 255 throughout has no effect, so the image is passed on as one without alpha.
    if (opaque) out.alpha.clear();
  }
  const double dpm_x = unit == PNG_RESOLUTION_METER && xres ? xres : 72.0 / 0.0254;
  const double dpm_y = unit == PNG_RESOLUTION_METER && yres ? yres : 72.0 / 0.0254;
  // Pixels to metres to inches to points: 600 pixels at 11811 per metre give about 144.
  out.width_bp = w / dpm_x / 0.0254 * 72.0;
  out.height_bp = h / dpm_y / 0.0254 * 72.0;
  return true;
}
#endif

#ifdef XRYL_JPEG
// mgr must stay the first member, since jpeg_fail casts libjpeg's pointer to it back to the whole
// structure.
struct jpeg_failure {
  jpeg_error_mgr mgr;
  std::jmp_buf back;
};
// libjpeg requires that error_exit never return, and its default ends the process; the jump lets
// decodejpeg report failure instead.
void jpeg_fail(j_common_ptr c) { std::longjmp(reinterpret_cast<jpeg_failure*>(c->err)->back, 1); }
void jpeg_quiet(j_common_ptr, int) {}
#endif

}  // namespace

// Replaces the compressed bytes in image.data with raw samples and hands the compressed ones to
// file. On failure neither is changed, as the swaps come last.
bool decodejpeg(imageinfo& image, std::string& file, std::string& why) {
#ifdef XRYL_JPEG
  jpeg_decompress_struct d;
  jpeg_failure fail;
  d.err = jpeg_std_error(&fail.mgr);
  fail.mgr.error_exit = jpeg_fail;
  fail.mgr.emit_message = jpeg_quiet;
  std::string samples;
  if (setjmp(fail.back)) {
    jpeg_destroy_decompress(&d);
    why = "the JPEG image is damaged";
    return false;
  }
  jpeg_create_decompress(&d);
  // libjpeg reads straight from image.data, so the string must stay untouched until decompression
  // has finished.
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(image.data.data()), (unsigned long)image.data.size());
  jpeg_read_header(&d, TRUE);
  if (d.num_components == 4) d.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&d);
  // The output sizes are settled only by jpeg_start_decompress.
  const size_t row = size_t(d.output_width) * size_t(d.output_components);
  samples.resize(row * d.output_height);
  // jpeg_read_scanlines advances output_scanline itself, which also picks the next row's place in
  // samples.
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = reinterpret_cast<JSAMPROW>(&samples[row * d.output_scanline]);
    jpeg_read_scanlines(&d, &r, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  file.swap(image.data);
  image.data.swap(samples);
  image.jpeg = false;
  return true;
#else
  (void)image;
  (void)file;
  why = "this build decodes no JPEG images";
  return false;
#endif
}

// Chooses the reader by the file's leading bytes, so the extension in path plays no part.
bool readimage(const std::string& path, imageinfo& out, std::string& why) {
  std::string data;
  if (!read_all(path, data, why)) return false;
  if (data.size() > 3 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xD8 && uint8_t(data[2]) == 0xFF)
    return read_jpeg(path, data, out, why);
  if (data.size() > 8 && data.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) {
#ifdef XRYL_PNG
    return read_png(path, data, out, why);
#else
    why = "this build reads no PNG images (" + path + ")";
    return false;
#endif
  }
  why = "the image " + path + " is neither PNG nor JPEG";
  return false;
}

}  // namespace xryl
