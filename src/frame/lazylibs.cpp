// The PDF writer's libraries (the font subsetter, the compressor, the PNG reader), loaded
// the first time one of their functions is called rather than when the program starts:
// loading and relocating them and the libraries they load took every run about 0.6 ms and
// 1.5 MB, which a run that writes DVI never needs and an empty run felt most. Each
// function the engine calls is defined here under its own name, with the signature of the
// library's header (so a mismatch does not compile), and calls the library's own through a
// pointer found on the first call; one the table misses links the library as before.
// Linked into the program only (the tests and tools link the libraries as usual); the
// build passes each library's file name.
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#ifdef XRYL_DEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif
#ifdef XRYL_PNG
#include <png.h>
#endif

namespace {

// The function name of library file, loaded now if it is not yet; a library or function
// missing from the host ends the run (the package depends on them: this is a broken
// installation).
void* lazysymbol(const char* file, const char* name) {
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  void* f = library != nullptr ? dlsym(library, name) : nullptr;
  if (f == nullptr) {
    std::fprintf(stderr, "xryl: fatal: the PDF writer needs %s from %s, which cannot be loaded: %s\n",
                 name, file, dlerror());
    std::exit(1);
  }
  return f;
}

}  // namespace

// One function: its result type, name, parameters and the arguments passed on. The
// pointer is found once (a static's first use is safe on every thread).
#define XRYL_LAZY(file, result, name, params, args)                                   \
  result name params {                                                                \
    static const auto real = reinterpret_cast<decltype(&name)>(lazysymbol(file, #name)); \
    return real args;                                                                 \
  }

extern "C" {

XRYL_LAZY(XRYL_SO_HARFBUZZ, hb_blob_t*, hb_blob_create_from_file_or_fail, (const char* file_name), (file_name))
XRYL_LAZY(XRYL_SO_HARFBUZZ, void, hb_blob_destroy, (hb_blob_t* blob), (blob))
XRYL_LAZY(XRYL_SO_HARFBUZZ, const char*, hb_blob_get_data, (hb_blob_t* blob, unsigned int* length), (blob, length))
XRYL_LAZY(XRYL_SO_HARFBUZZ, unsigned int, hb_blob_get_length, (hb_blob_t* blob), (blob))
XRYL_LAZY(XRYL_SO_HARFBUZZ, void, hb_face_collect_unicodes, (hb_face_t* face, hb_set_t* out), (face, out))
XRYL_LAZY(XRYL_SO_HARFBUZZ, hb_face_t*, hb_face_create, (hb_blob_t* blob, unsigned int index), (blob, index))
XRYL_LAZY(XRYL_SO_HARFBUZZ, void, hb_face_destroy, (hb_face_t* face), (face))
XRYL_LAZY(XRYL_SO_HARFBUZZ, unsigned int, hb_face_get_glyph_count, (const hb_face_t* face), (face))
XRYL_LAZY(XRYL_SO_HARFBUZZ, unsigned int, hb_face_get_upem, (const hb_face_t* face), (face))
XRYL_LAZY(XRYL_SO_HARFBUZZ, hb_blob_t*, hb_face_reference_blob, (hb_face_t* face), (face))
XRYL_LAZY(XRYL_SO_HARFBUZZ, hb_blob_t*, hb_face_reference_table, (const hb_face_t* face, hb_tag_t tag), (face, tag))
XRYL_LAZY(XRYL_SO_HARFBUZZ, hb_font_t*, hb_font_create, (hb_face_t* face), (face))
XRYL_LAZY(XRYL_SO_HARFBUZZ, void, hb_font_destroy, (hb_font_t* font), (font))
XRYL_LAZY(XRYL_SO_HARFBUZZ, hb_bool_t, hb_font_get_h_extents, (hb_font_t* font, hb_font_extents_t* extents), (font, extents))
XRYL_LAZY(XRYL_SO_HARFBUZZ, hb_bool_t, hb_font_get_nominal_glyph,
          (hb_font_t* font, hb_codepoint_t unicode, hb_codepoint_t* glyph), (font, unicode, glyph))
XRYL_LAZY(XRYL_SO_HARFBUZZ, hb_language_t, hb_language_from_string, (const char* str, int len), (str, len))
XRYL_LAZY(XRYL_SO_HARFBUZZ, unsigned int, hb_ot_name_get_utf8,
          (hb_face_t* face, hb_ot_name_id_t name_id, hb_language_t language, unsigned int* text_size, char* text),
          (face, name_id, language, text_size, text))
XRYL_LAZY(XRYL_SO_HARFBUZZ, void, hb_set_add, (hb_set_t* set, hb_codepoint_t codepoint), (set, codepoint))
XRYL_LAZY(XRYL_SO_HARFBUZZ, hb_set_t*, hb_set_create, (void), ())
XRYL_LAZY(XRYL_SO_HARFBUZZ, void, hb_set_destroy, (hb_set_t* set), (set))
XRYL_LAZY(XRYL_SO_HARFBUZZ, hb_bool_t, hb_set_next, (const hb_set_t* set, hb_codepoint_t* codepoint), (set, codepoint))

XRYL_LAZY(XRYL_SO_HARFBUZZ_SUBSET, hb_subset_input_t*, hb_subset_input_create_or_fail, (void), ())
XRYL_LAZY(XRYL_SO_HARFBUZZ_SUBSET, void, hb_subset_input_destroy, (hb_subset_input_t* input), (input))
XRYL_LAZY(XRYL_SO_HARFBUZZ_SUBSET, hb_set_t*, hb_subset_input_glyph_set, (hb_subset_input_t* input), (input))
XRYL_LAZY(XRYL_SO_HARFBUZZ_SUBSET, hb_set_t*, hb_subset_input_set,
          (hb_subset_input_t* input, hb_subset_sets_t set_type), (input, set_type))
XRYL_LAZY(XRYL_SO_HARFBUZZ_SUBSET, void, hb_subset_input_set_flags, (hb_subset_input_t* input, unsigned value),
          (input, value))
XRYL_LAZY(XRYL_SO_HARFBUZZ_SUBSET, hb_face_t*, hb_subset_or_fail, (hb_face_t* source, const hb_subset_input_t* input),
          (source, input))

#ifdef XRYL_DEFLATE
XRYL_LAZY(XRYL_SO_COMPRESSOR, libdeflate_compressor*, libdeflate_alloc_compressor, (int compression_level),
          (compression_level))
XRYL_LAZY(XRYL_SO_COMPRESSOR, void, libdeflate_free_compressor, (libdeflate_compressor* compressor), (compressor))
XRYL_LAZY(XRYL_SO_COMPRESSOR, size_t, libdeflate_zlib_compress,
          (libdeflate_compressor* compressor, const void* in, size_t in_nbytes, void* out, size_t out_nbytes_avail),
          (compressor, in, in_nbytes, out, out_nbytes_avail))
XRYL_LAZY(XRYL_SO_COMPRESSOR, size_t, libdeflate_zlib_compress_bound, (libdeflate_compressor* compressor, size_t in_nbytes),
          (compressor, in_nbytes))
#else
XRYL_LAZY(XRYL_SO_COMPRESSOR, int, compress2, (Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen, int level),
          (dest, destLen, source, sourceLen, level))
XRYL_LAZY(XRYL_SO_COMPRESSOR, uLong, compressBound, (uLong sourceLen), (sourceLen))
#endif

#ifdef XRYL_PNG
XRYL_LAZY(XRYL_SO_PNG, png_infop, png_create_info_struct, (png_const_structrp png_ptr), (png_ptr))
XRYL_LAZY(XRYL_SO_PNG, png_structp, png_create_read_struct,
          (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn),
          (user_png_ver, error_ptr, error_fn, warn_fn))
XRYL_LAZY(XRYL_SO_PNG, void, png_destroy_read_struct,
          (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr, png_infopp end_info_ptr_ptr),
          (png_ptr_ptr, info_ptr_ptr, end_info_ptr_ptr))
XRYL_LAZY(XRYL_SO_PNG, png_byte, png_get_channels, (png_const_structrp png_ptr, png_const_inforp info_ptr),
          (png_ptr, info_ptr))
XRYL_LAZY(XRYL_SO_PNG, png_uint_32, png_get_image_height, (png_const_structrp png_ptr, png_const_inforp info_ptr),
          (png_ptr, info_ptr))
XRYL_LAZY(XRYL_SO_PNG, png_uint_32, png_get_image_width, (png_const_structrp png_ptr, png_const_inforp info_ptr),
          (png_ptr, info_ptr))
XRYL_LAZY(XRYL_SO_PNG, png_voidp, png_get_io_ptr, (png_const_structrp png_ptr), (png_ptr))
XRYL_LAZY(XRYL_SO_PNG, png_uint_32, png_get_pHYs,
          (png_const_structrp png_ptr, png_const_inforp info_ptr, png_uint_32* res_x, png_uint_32* res_y, int* unit_type),
          (png_ptr, info_ptr, res_x, res_y, unit_type))
XRYL_LAZY(XRYL_SO_PNG, size_t, png_get_rowbytes, (png_const_structrp png_ptr, png_const_inforp info_ptr),
          (png_ptr, info_ptr))
XRYL_LAZY(XRYL_SO_PNG, void, png_read_image, (png_structrp png_ptr, png_bytepp image), (png_ptr, image))
XRYL_LAZY(XRYL_SO_PNG, void, png_read_info, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
XRYL_LAZY(XRYL_SO_PNG, void, png_read_update_info, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
XRYL_LAZY(XRYL_SO_PNG, void, png_set_expand, (png_structrp png_ptr), (png_ptr))
XRYL_LAZY(XRYL_SO_PNG, int, png_set_interlace_handling, (png_structrp png_ptr), (png_ptr))
XRYL_LAZY(XRYL_SO_PNG, jmp_buf*, png_set_longjmp_fn, (png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size),
          (png_ptr, longjmp_fn, jmp_buf_size))
XRYL_LAZY(XRYL_SO_PNG, void, png_set_read_fn, (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr read_data_fn),
          (png_ptr, io_ptr, read_data_fn))
XRYL_LAZY(XRYL_SO_PNG, void, png_set_strip_16, (png_structrp png_ptr), (png_ptr))
XRYL_LAZY(XRYL_SO_PNG, void, png_set_user_limits,
          (png_structrp png_ptr, png_uint_32 user_width_max, png_uint_32 user_height_max),
          (png_ptr, user_width_max, user_height_max))

// The error call never returns: the library jumps back to the reader's set-up point.
void png_error(png_const_structrp png_ptr, png_const_charp error_message) {
  static const auto real = reinterpret_cast<decltype(&png_error)>(lazysymbol(XRYL_SO_PNG, "png_error"));
  real(png_ptr, error_message);
  std::abort();  // defensive: the library's error call returned
}
#endif

}  // extern "C"
