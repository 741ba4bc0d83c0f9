// Dynamic memory: the one array mem and its allocators.
#include "memory/word.h"

namespace xryl {

memory_word* mem = nullptr;

}  // namespace xryl
