// Seekwell: "~" and "~user" at the start of a name. Relies on the password database.
#pragma once

namespace xryl {

// text with a leading "~" or "~user" replaced by the home directory (malloc'd); text
// not starting with "~" is copied unchanged. An unknown user or unset HOME gives ".".
char* skw_tilde_expand(const char* text);

}  // namespace xryl
