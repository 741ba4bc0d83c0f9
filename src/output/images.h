// Images a page may show: PNG files decoded to their samples (with the alpha channel
// apart), JPEG files passed through as they are. Relies on libpng when built with it.
#pragma once
#include <string>

namespace xryl {

struct imageinfo {
  bool jpeg = false;        // data is the whole JPEG file
  int pixels_w = 0, pixels_h = 0;
  int bits = 8;             // bits per sample
  std::string colour_space; // "/DeviceGray", "/DeviceRGB" or "/DeviceCMYK"
  double width_bp = 0, height_bp = 0;  // natural size: the file's resolution, else 72 per inch
  std::string data;         // the samples (rows top to bottom), or the JPEG file
  std::string alpha;        // one byte a pixel, or empty when opaque
};

// Reads the PNG or JPEG file at path; false with the reason in why (a missing or
// unreadable file, another kind of file, a damaged one).
bool readimage(const std::string& path, imageinfo& out, std::string& why);

// Decodes a JPEG read by readimage into its samples (data then holds them, jpeg false;
// the file's bytes go to file); false with the reason when it cannot (or the build has no
// JPEG decoder).
bool decodejpeg(imageinfo& image, std::string& file, std::string& why);

}  // namespace xryl
