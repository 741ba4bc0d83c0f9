// Line input and the character translation tables.
#include "frame/lineinput.h"

namespace xryl {

unsigned char* buffer = nullptr;
int first = 0, last = 0, maxbufstack = 0;

unsigned char xord[256];
unsigned char xchr[256];
bool isprintable[256];

}  // namespace xryl
