// The primitives: the one table of every primitive's name, command and modifier, its entry
// into the hash, and the locations the engine remembers. Relies on hash.h and commands.h.
#pragma once
#include <cstdint>
#include "memory/hash.h"

namespace xryl {

// Which start-up step enters a primitive.
enum prim_set : uint8_t {
  prim_compat,     // initprim, always
  prim_subst,      // initprim, when the substitution extension was requested
  prim_extended,   // init_extended_primitives, on entering extended mode
  prim_name_only,  // never entered: a parameter that has a name for displays only
};

struct prim_def {
  int32_t name;  // pool string; a single character for one-character names
  int32_t cmd;
  int32_t chr;
  prim_set set;
};

extern const prim_def primitive_defs[];  // ordered by command code
extern const int primitive_def_count;

// The index in primitive_defs of the primitive with command c and modifier o, or -1.
int findprimitive(int c, int o);

extern int parloc;             // location of the paragraph-end primitive
extern int partoken;           // cs_token_flag + parloc
extern int writeloc;           // location of the write primitive
extern bool subrylenabledp;    // the character-substitution extension is on
extern bool subrylp;           // requested on the command line (set by option parsing)

// Enters every primitive of compatibility mode (and the substitution ones when subrylp),
// records parloc, partoken and writeloc, and sets up the frozen control sequences.
// Assumes init_eqtb_ini has run and the pool holds the table's strings.
void initprim();

// Enters the primitives of extended mode. Assumes initprim has run.
void init_extended_primitives();

}  // namespace xryl
