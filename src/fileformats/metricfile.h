// The metric file's facts shared by the engine and the tools: what the bytes of a
// ligature/kern instruction mean, the eight ligature kinds, and the one routine that steps
// through a character's program. Standard library only; the engine reads instructions
// out of its font memory and the tools out of a file's words, each through a small reader.
#pragma once
#include <cstdint>

namespace metricfile {

// One ligature/kern instruction, its four bytes in file order.
struct lkword {
  int skip;  // below 128: instructions to skip to the next one for this character
  int next;  // the right character the instruction is for
  int op;    // below 128 a ligature kind, 128 or more a kern
  int rem;   // the ligature character, or the low byte of the kern's index
};

inline lkword lkword_of(uint32_t w) {
  return {int(w >> 24), int(w >> 16 & 0xff), int(w >> 8 & 0xff), int(w & 0xff)};
}

constexpr int stop_flag = 128;      // a skip byte this large ends the program
constexpr int kern_flag = 128;      // an operation byte this large makes a kern
constexpr int boundary_flag = 255;  // skip of the table's first word (boundary character)
                                    // and of its last (the left boundary's program)

// In a program's first word, a skip above stop_flag sends the program elsewhere.
inline bool lk_redirects(lkword w) { return w.skip > stop_flag; }
// Where a redirecting first word sends the program, and the boundary label of a last word.
inline int lk_target(lkword w) { return 256 * w.op + w.rem; }
// Whether w is the program's last instruction.
inline bool lk_is_last(lkword w) { return w.skip >= stop_flag; }
// The instruction after w in its program (valid when w is not the last).
inline int lk_after(int k, lkword w) { return k + w.skip + 1; }
// Whether w is an instruction (not a redirect) for right character r.
inline bool lk_applies(lkword w, int r) { return w.next == r && w.skip <= stop_flag; }
inline bool lk_is_kern(lkword w) { return w.op >= kern_flag; }
// The kern table entry of a kern instruction.
inline int lk_kern_index(lkword w) { return 256 * (w.op - kern_flag) + w.rem; }

// A ligature's operation byte is 4a + 2b + c: b keeps the left character, c keeps the
// right one, the ligature character takes the place of those not kept (or goes between
// them when both stay), and a counts the characters the scan then passes over. The eight
// kinds, by the signs that name them in a metric description (| a character kept, > one
// passed over):
enum ligkind : int {
  lig_replace_both = 0,          // =:
  lig_keep_right = 1,            // =:|
  lig_keep_left = 2,             // |=:
  lig_keep_both = 3,             // |=:|
  lig_keep_right_pass = 5,       // =:|>
  lig_keep_left_pass = 6,        // |=:>
  lig_keep_both_pass = 7,        // |=:|>
  lig_keep_both_pass_two = 11,   // |=:|>>
};

// The parts of an operation byte below kern_flag.
inline bool lig_keeps_left(int op) { return (op & 2) != 0; }
inline bool lig_keeps_right(int op) { return (op & 1) != 0; }
inline int lig_passes(int op) { return op >> 2; }
inline int lig_op_of(int passes, bool keep_left, bool keep_right) {
  return 4 * passes + (keep_left ? 2 : 0) + (keep_right ? 1 : 0);
}
// Whether op is one of the eight kinds; the engine reads any other byte below kern_flag
// as lig_replace_both.
inline bool lig_is_kind(int op) {
  return op == 0 || op == 1 || op == 2 || op == 3 || op == 5 || op == 6 || op == 7 || op == 11;
}
// Whether, after the ligature, the left character is finished and the scan goes on from
// the right one (=:|>, |=:> and |=:|>>, and bytes above 4 outside the kinds); after the
// others it goes on with a new pair in place (|=:|> finishes its left character itself).
inline bool lig_moves_on(int op) { return op > 4 && op != lig_keep_both_pass; }

// The stepping routine: scans the program from instruction k (an index that word(k)
// reads) for its instruction for right character r and returns that index, or -1 when the
// program ends first. end bounds the indices (a bad jump ends the scan defensively). Every
// reader of a program, in the engine and in the tools, finds instructions through this.
template <class Reader>
inline int lk_find(const Reader& word, int k, int r, int end) {
  while (k < end) {
    const lkword w = word(k);
    if (lk_applies(w, r)) return k;
    if (lk_is_last(w)) return -1;
    k = lk_after(k, w);
  }
  return -1;
}

// Calls each(k, w) for every instruction the scan from k can stop at, that is the first
// instruction for each right character, in program order (the table builders of the
// engine and the loop checks walk a program with this).
template <class Reader, class Each>
inline void lk_each_first(const Reader& word, int k, int end, Each each) {
  bool seen[256] = {};
  while (k < end) {
    const lkword w = word(k);
    if (w.skip <= stop_flag && !seen[w.next]) {
      seen[w.next] = true;
      each(k, w);
    }
    if (lk_is_last(w)) return;
    k = lk_after(k, w);
  }
}

}  // namespace metricfile
