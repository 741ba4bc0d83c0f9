// Alignment: the preamble with its templates, rows and entries packed as unset boxes, the
// column widths with spans, and the final setting of every box of the alignment. Relies on
// the nest, the save stack, the tokenizer's entry-end hook (curalign, extra_info, v_part),
// packaging and the page builder.
#pragma once
#include "memory/mem.h"
#include "memory/nodes.h"
#include "memory/word.h"

namespace xryl {

// A column record is a reused 7-word box node: info(p) its span list, width its largest
// one-column entry (unmeasured_width until one is seen), the depth word the template part
// after the entry marker, the height word the part before it, and info of word 5 the
// command that began the current entry, then the modifier of the token that ended it.
constexpr scaled unmeasured_width = -010000000000;  // -2^30
inline halfword& u_part(pointer p) { return intval(p + height_offset); }
inline halfword& v_part(pointer p) { return intval(p + depth_offset); }
inline halfword& extra_info(pointer p) { return info(p + 5); }

// A span record (2 words): info the next record, link the extra columns spanned (1 ..
// max_span_count), word 1 the largest width of such entries. Lists end at span_end_marker,
// whose link is max_span_count + 1 so that every walk stops there.
constexpr int span_node_size = 2;
constexpr int max_span_count = 255;

// The alignment stack record: what pushalignment saves of the enclosing alignment.
constexpr int align_stack_node_size = 5;

extern pointer alignptr;  // top of the alignment stack, null outside every alignment
extern pointer curalign;  // the current column record (or column glue while reading the preamble)
extern pointer curspan;   // the column record where the current entry began
extern pointer curloop;   // the column glue the preamble repeats from, or null
extern pointer curhead;   // one-word head of the material migrating out of the current row
extern pointer curtail;   // the last node of that material (curhead when there is none)

// The preamble: column glue, column record, ..., column glue, behind alignment_head.
inline halfword& preamble() { return link(alignment_head()); }

// Save the enclosing alignment's state and start a fresh migration list; restore it.
void pushalignment();
void popalignment();

// Starts an alignment (the halign or valign command): reads the preamble and looks at
// what follows it.
void initalign();
// Looks at what follows a row end: no-align material, the closing brace or a new row.
void alignpeek();
// Starts a row, an entry beginning in column record p, and the current column's template
// (the token just read is its first, unless it is the omit command).
void initrow();
void initspan(pointer p);
void initcol();
// Ends the current entry when its template is done; true when the row ended with it.
bool fincol();
// Ends the current row and looks at what follows it.
void finrow();
// Ends the alignment: fixes the column widths, sets every box and puts the result into
// the enclosing list (a display's alignment ends the display).
void finalign();

}  // namespace xryl
