// Hyphenation: the word finder, the pattern and exception lookups, the rebuilding of
// ligatures and kerns around breaks, and the exception dictionary.
// Relies on the packed trie, the nodes, the fonts and the character loop's ligature state.
#include "typeset/hyphenate.h"

#include "frame/sizes.h"
#include "memory/nodes.h"
#include "typeset/trie.h"

namespace xryl {

uint16_t hc[max_hyph_letters + 3];
int hn = 0;
uint16_t hu[max_hyph_letters + 1];
uint8_t hyf[max_hyph_letters + 2];
pointer ha = null, hb = null;
int hf = 0;
int hyfchar = 0;
int hyfbchar = 0;
int curlang = 0;
int lhyf = 0, rhyf = 0;
pointer initlist = null;
bool initlig = false;
bool initlft = false;
int hyphenpassed = 0;

str_number* hyphword = nullptr;
pointer* hyphlist = nullptr;
uint16_t* hyphlink = nullptr;
int hyphcount = 0;
int hyphnext = 0;

void allochyphexceptions() {
  hyphword = new str_number[hyphsize + 1]();
  hyphlist = new pointer[hyphsize + 1]();
  hyphlink = new uint16_t[hyphsize + 1]();
}

void inithyphexceptions() {
  for (int z = 0; z <= hyphsize; ++z) {
    hyphword[z] = 0;
    hyphlist[z] = null;
    hyphlink[z] = 0;
  }
  hyphcount = 0;
  hyphnext = hyphsize > hyph_prime ? hyph_prime + 1 : hyph_prime;
}

void hyphenatefollowingword() {}  // the word finder lands next

}  // namespace xryl
