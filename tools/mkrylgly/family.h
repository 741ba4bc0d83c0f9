// Fonts by family and style: a request "family:FAMILY:STYLE" names the installed face of
// FAMILY (as fontconfig lists it; spaces and letter case do not count) nearest to STYLE
// ("regular", "italic", "bold", "bold italic", or one of the family's own style names).
#pragma once
#include <string>
#include <vector>

namespace mkrylgly {

constexpr const char* family_prefix = "family:";

// Whether name is a family request.
bool is_family_request(const std::string& name);

// The request as a file name: the spaces left out, so that "family:Nimbus Sans:bold"
// and "family:NimbusSans:bold" make the same file.
std::string family_file_name(const std::string& name);

// The font file and face index for a family request. When none fits, why says so and,
// for a family that is not installed, names the nearest installed families.
bool from_family(const std::string& request, std::string& file, int& index, std::string& why);

// The number of single-character edits that turn a into b.
int edit_distance(const std::string& a, const std::string& b);

// Up to count of the candidates nearest to wanted (compared without spaces or letter
// case), nearest first, alphabetical among equals; only those close enough to be a
// likely slip of the fingers.
std::vector<std::string> nearest_names(const std::string& wanted, const std::vector<std::string>& candidates,
                                       size_t count);

}  // namespace mkrylgly
