// Seekwell: the test that a name is a readable file. Relies on POSIX access and stat.
#pragma once

namespace xryl {

// name (malloc'd; shortened when the host found it too long and the shortened name
// is readable) if it names a readable file that is not a directory, else null.
char* skw_readable_file(const char* name);

}  // namespace xryl
