// Seekwell: the table of file kinds, each kind's search path, and finding a file by
// name and kind. Also the small name helpers the rest of the library shares.
// Relies on variable.h, cnf.h, expand.h, default-path.h, pathsearch.h and ryl-make.h.
#pragma once
#include <cstddef>

namespace xryl {

// A list of strings inside one macro argument: SKW_LIST("a", "b").
#define SKW_LIST(...) {__VA_ARGS__}

// The file kinds, one row each, in number order:
//   X(number, constant, type name, variables, default path, suffixes, other suffixes,
//     suffix search only, generation program, font kind, binary)
// The variables "+INPUTS" stand for the upper-cased program name followed by INPUTS.
// Rows 3, 8, 9, 10, 11, 26, 28 and 38 are the engine's; the others serve our sibling
// programs and are never requested by the engine.
#define SKW_FILE_KINDS(X)                                                                     \
  X(0, skw_rgf_format, "rgf", SKW_LIST("RGFFONTS", "GLYPHFONTS", "RYLFONTS"),                 \
    ".;/Ryl/share/rylzo/fonts/rgf//", SKW_LIST(".rgf"), SKW_LIST(), true, nullptr, true, true)  \
  X(1, skw_rpg_format, "rpg", SKW_LIST("RPGFONTS", "GLYPHFONTS", "RYLFONTS"),                 \
    ".;/Ryl/share/rylzo/fonts/rpg//", SKW_LIST(".rpg"), SKW_LIST(), true, "mkrylrpg", true,     \
    true)                                                                                     \
  X(2, skw_raster_format, "raster", SKW_LIST("RASTERFONTS", "RYLFONTS"),                      \
    ".;/Ryl/share/rylzo/fonts//", SKW_LIST(), SKW_LIST(), false, nullptr, true, true)           \
  X(3, skw_gly_format, "gly", SKW_LIST("GLYFONTS", "RYLFONTS"),                               \
    ".;{/Ryl/share/rylzo/fonts,/var/tmp/rylfonts}/gly//", SKW_LIST(".gly"), SKW_LIST(), true,   \
    "mkrylgly", true, true)                                                                   \
  X(4, skw_oml_format, "oml", SKW_LIST("OMLFONTS", "RYLFONTS"),                               \
    ".;/Ryl/share/rylzo/fonts/oml//", SKW_LIST(".oml"), SKW_LIST(), true, nullptr, true, false) \
  X(5, skw_gbase_format, "gbase", SKW_LIST("GBASES", "GLYPHINI"),                             \
    ".;/Ryl/share/rylzo/glyph", SKW_LIST(".gbs"), SKW_LIST(), false, nullptr, false, true)      \
  X(6, skw_rbi_format, "rbi", SKW_LIST("RBIINPUTS", "RBIREFS"),                               \
    ".;/Ryl/share/rylzo/refs//", SKW_LIST(".rbi"), SKW_LIST(), false, nullptr, false, false)    \
  X(7, skw_rbs_format, "rbs", SKW_LIST("RBSINPUTS"), ".;/Ryl/share/rylzo/refs/styles//",     \
    SKW_LIST(".rbs"), SKW_LIST(), false, nullptr, false, false)                               \
  X(8, skw_cnf_format, "cnf", SKW_LIST("RYLZOCNF"),                                           \
    "{$SELFAUTOLOC,$SELFAUTODIR,$SELFAUTOPARENT}{,{/share,}/rylzo{.local,}/quelm};"             \
    "$DISTRYLDIR;/Ryl/share/rylzo/quelm;/Ryl/share/rylzo/quelm",                              \
    SKW_LIST(".cnf"), SKW_LIST(), false, nullptr, false, false)                               \
  X(9, skw_db_format, "ls-R", SKW_LIST("RYLZODBS"), "/Ryl/share/rylzo;/var/tmp/rylfonts",     \
    SKW_LIST("ls-R"), SKW_LIST(), false, nullptr, false, false)                               \
  X(10, skw_fmt_format, "fmt", SKW_LIST("RYLFORMATS", "RYLZOINI"), ".;/Ryl/share/rylzo/quelm", \
    SKW_LIST(".fmt"), SKW_LIST(".xfmt", ".xfm"), false, nullptr, false, true)                 \
  X(11, skw_map_format, "map", SKW_LIST("RYLFONTMAPS"), ".;/Ryl/share/rylzo/fontname",        \
    SKW_LIST(".map"), SKW_LIST(), false, nullptr, false, false)                               \
  X(12, skw_gfm_format, "gfm", SKW_LIST("GFMFORMATS", "GLYPHINI"), ".;/Ryl/share/rylzo/glyph",  \
    SKW_LIST(".gfm"), SKW_LIST(), false, nullptr, false, true)                                \
  X(13, skw_gsrc_format, "gsrc", SKW_LIST("GSRCINPUTS"), ".;/Ryl/share/rylzo/glyph//",        \
    SKW_LIST(".gsrc"), SKW_LIST(), false, "mkrylgsrc", false, false)                          \
  X(14, skw_gpool_format, "gpool", SKW_LIST("GPOOL", "GLYPHINI"), ".;/Ryl/share/rylzo/glyph",  \
    SKW_LIST(".pool"), SKW_LIST(), false, nullptr, false, false)                              \
  X(15, skw_gls_format, "gls", SKW_LIST("GLSINPUTS"), ".;/Ryl/share/rylzo/glyph/styles",       \
    SKW_LIST(".gls"), SKW_LIST(), false, nullptr, false, false)                               \
  X(16, skw_drw_format, "drw", SKW_LIST("DRWINPUTS"), ".;/Ryl/share/rylzo/draw//",            \
    SKW_LIST(".drw"), SKW_LIST(), false, nullptr, false, false)                               \
  X(17, skw_drwpool_format, "drwpool", SKW_LIST("DRWPOOL", "DRAWINI"),                        \
    ".;/Ryl/share/rylzo/draw", SKW_LIST(".pool"), SKW_LIST(), false, nullptr, false, false)     \
  X(18, skw_drwsupport_format, "drw support", SKW_LIST("DRWSUPPORT"),                        \
    ".;/Ryl/share/rylzo/draw/support", SKW_LIST(), SKW_LIST(), false, nullptr, false, false)    \
  X(19, skw_wtp_format, "wtp", SKW_LIST("WTPINPUTS"), ".;/Ryl/share/rylzo/wide/wtp//",        \
    SKW_LIST(".wtp"), SKW_LIST(), false, nullptr, false, true)                                \
  X(20, skw_wml_format, "wml", SKW_LIST("WMLFONTS", "RYLFONTS"),                              \
    ".;/Ryl/share/rylzo/fonts/wml//", SKW_LIST(".wml"), SKW_LIST(), true, nullptr, true, true)  \
  X(21, skw_wmt_format, "wmt", SKW_LIST("WMTFONTS", "RYLFONTS"),                              \
    ".;/Ryl/share/rylzo/fonts/wmt//", SKW_LIST(".wmt"), SKW_LIST(), true, nullptr, true, false) \
  X(22, skw_wtt_format, "wtt", SKW_LIST("WTTINPUTS"), ".;/Ryl/share/rylzo/wide/wtt//",        \
    SKW_LIST(".wtt"), SKW_LIST(), false, nullptr, false, false)                               \
  X(23, skw_wvf_format, "wvf", SKW_LIST("WVFFONTS", "RYLFONTS"),                              \
    ".;/Ryl/share/rylzo/fonts/wvf//", SKW_LIST(".wvf"), SKW_LIST(), true, nullptr, true, true)  \
  X(24, skw_wvt_format, "wvt", SKW_LIST("WVTFONTS", "RYLFONTS"),                              \
    ".;/Ryl/share/rylzo/fonts/wvt//", SKW_LIST(".wvt"), SKW_LIST(), true, nullptr, true, false) \
  X(25, skw_graphic_format, "graphic", SKW_LIST("RYLGRAPHICS", "RYLINPUTS"),                  \
    ".;/Ryl/share/rylzo/graphics//", SKW_LIST(".rgx"), SKW_LIST(), false, nullptr, false, true) \
  X(26, skw_ryl_format, "ryl", SKW_LIST("RYLINPUTS"), ".;/Ryl/share/rylzo/ryl/{generic,}//",  \
    SKW_LIST(".ryl"), SKW_LIST(), false, "mkrylryl", false, false)                            \
  X(27, skw_doc_format, "doc", SKW_LIST("RYLDOCS"), ".;/Ryl/share/rylzo/doc//", SKW_LIST(),   \
    SKW_LIST(), false, nullptr, false, false)                                                  \
  X(28, skw_pool_format, "rylpool", SKW_LIST("RYLPOOL", "RYLZOINI"),                          \
    ".;/Ryl/share/rylzo/quelm", SKW_LIST(".pool"), SKW_LIST(), false, nullptr, false, false)    \
  X(29, skw_source_format, "source", SKW_LIST("RYLSOURCES"), ".;/Ryl/share/rylzo/source//",   \
    SKW_LIST(), SKW_LIST(), false, nullptr, false, false)                                     \
  X(30, skw_header_format, "printer header", SKW_LIST("RYLHEADERS"),                         \
    ".;/Ryl/share/rylzo/headers//", SKW_LIST(".rph"), SKW_LIST(), false, nullptr, false, false) \
  X(31, skw_tsf_format, "tsf", SKW_LIST("TSFFONTS"), ".;/Ryl/share/rylzo/fonts/tsf//",        \
    SKW_LIST(), SKW_LIST(), false, nullptr, true, true)                                       \
  X(32, skw_olf_format, "olf", SKW_LIST("OLFFONTS", "RYLFONTS"),                              \
    ".;/Ryl/share/rylzo/fonts/olf//", SKW_LIST(".olf"), SKW_LIST(".olb"), true, nullptr, true,  \
    true)                                                                                     \
  X(33, skw_rvf_format, "rvf", SKW_LIST("RVFFONTS", "RYLFONTS"),                              \
    ".;/Ryl/share/rylzo/fonts/rvf//", SKW_LIST(".rvf"), SKW_LIST(), true, nullptr, true, true)  \
  X(34, skw_driver_format, "driver config", SKW_LIST("RYLDRIVERCONFIG"),                     \
    ".;/Ryl/share/rylzo/driver", SKW_LIST(".rdc"), SKW_LIST(), false, nullptr, false, false)    \
  X(35, skw_ris_format, "ris", SKW_LIST("RISINPUTS"), ".;/Ryl/share/rylzo/index//",           \
    SKW_LIST(".ris"), SKW_LIST(), false, nullptr, false, false)                               \
  X(36, skw_scf_format, "scf", SKW_LIST("SCFFONTS", "RYLFONTS"),                              \
    ".;/Ryl/share/rylzo/fonts/scf//", SKW_LIST(".scf"), SKW_LIST(), true, nullptr, true, true)  \
  X(37, skw_sfp_format, "sfp", SKW_LIST("SFPFONTS", "RYLFONTS"),                              \
    ".;/Ryl/share/rylzo/fonts/sfp//", SKW_LIST(".sfp"), SKW_LIST(), true, nullptr, true, true)  \
  X(38, skw_quelm_format, "quelm files", SKW_LIST("QUELM"), "/Ryl/share/rylzo/quelm",         \
    SKW_LIST(), SKW_LIST(), false, nullptr, false, false)                                     \
  X(39, skw_program_text_format, "other text files", SKW_LIST("+INPUTS"), ".", SKW_LIST(),    \
    SKW_LIST(), false, nullptr, false, false)                                                 \
  X(40, skw_program_binary_format, "other binary files", SKW_LIST("+INPUTS"), ".",            \
    SKW_LIST(), SKW_LIST(), false, nullptr, false, true)                                      \
  X(41, skw_misc_fonts_format, "misc fonts", SKW_LIST("MISCFONTS", "RYLFONTS"),               \
    ".;/Ryl/share/rylzo/fonts/misc//", SKW_LIST(), SKW_LIST(), false, nullptr, true, true)

#define SKW_KIND_CONSTANT(n, c, ...) c = n,
enum skw_file_kind : int { SKW_FILE_KINDS(SKW_KIND_CONSTANT) skw_last_format };
#undef SKW_KIND_CONSTANT

constexpr int skw_kind_count = 42;
static_assert(skw_last_format == skw_kind_count, "the kinds are numbered 0-41 without gaps");

// Where the setting of a generation switch came from; a higher one overrides.
constexpr int skw_src_compile = 1;  // the program's start-up defaults
constexpr int skw_src_cnf = 3;      // the MKRYL... configuration variable
constexpr int skw_src_cmdline = 6;  // the -mkryl / -no-mkryl options

// The state of one kind once it has been initialised.
struct skw_kind_info {
  const char* type;            // type name, for messages and the seekwell command
  char* path;                  // final expanded search path; null until initialised
  char* raw_path;              // the path before brace expansion
  const char* path_source;     // where the raw path came from
  char* override_path;         // forced by the application (none in this engine)
  char* client_path;           // from the application's own configuration (none)
  char* cnf_path;              // from the configuration files
  const char* default_path;    // the compile-time default
  const char* suffix[4];       // tried by appending to a suffix-less name
  const char* alt_suffix[4];   // their presence also marks a name as having a suffix
  bool suffix_search_only;     // a suffix-less name is never tried bare
  const char* program;         // generation program, or null
  const char* program_args;    // its argument template
  bool program_enabled;        // whether generation is allowed now
  int program_enable_level;    // the source of that setting
  bool font;                   // font kinds consult the font-name map and the missing-font log
  bool binary;                 // files of this kind are binary
};

extern skw_kind_info skw_kinds[skw_kind_count];

// The kind's final search path, computing it on first use. A kind outside 0-41 is fatal.
const char* skw_init_format(int kind);

// The full name of a readable file of the kind (malloc'd), or null; with must_exist
// the disk is searched where the database has no answer, then generation is tried.
char* skw_find_file(const char* name, int kind, bool must_exist);

// Turns generation for kind on or off, when level is not below the setting in force.
void skw_set_program_enabled(int kind, bool enabled, int level);

// The -mkryl / -no-mkryl options: word names the kind by its type name, letter case
// ignored ("gly", "ryl", ...); any other word is ignored.
void skw_makeryl_option(const char* word, bool enabled);

// Makes name the program name when it differs and forgets every computed path but
// those of the configuration and database kinds.
void skw_reset_program_name(const char* name);

// The kind whose type name is type (letter case ignored), or -1.
int skw_kind_by_type(const char* type);

// True for "/x", "\x" or "c:x"; with relative_ok also for "./x", "../x" (either separator).
bool skw_absolute_p(const char* name, bool relative_ok);

// The text after the last "." of the last component (pointing into name), or null.
const char* find_suffix(const char* name);

// name without its suffix and the "." before it (malloc'd).
char* remove_suffix(const char* name);

// Forgets every piece of library state (kinds, configuration, caches, database,
// program name), as at the start of a run. For tests and tools that start over.
void skw_forget_all();

}  // namespace xryl
