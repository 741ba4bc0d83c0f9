// mkrylgly: typographic ligatures of the text faces (see typographic.h).
#include "typographic.h"
#include <algorithm>

namespace mkrylgly {

namespace {

// Codes of the layout the ligatures make.
constexpr int left_single = 16, right_single = 17, left_double = 18, right_double = 19;
constexpr int low_double = 21, en_dash = 22, em_dash = 23;
constexpr int inverted_exclamation = 161, inverted_question = 191;

// Puts step s first in a program, dropping any step there for the same next code.
void put_first(std::vector<Step>& program, const Step& s) {
  program.erase(std::remove_if(program.begin(), program.end(),
                               [&](const Step& t) { return t.next == s.next; }),
                program.end());
  program.insert(program.begin(), s);
}

}  // namespace

void add_typographic_ligatures(const bool present[256], std::vector<Step> steps[256], bool marks) {
  // A letter before ' or ` is kerned as before the curly quote the pair turns into, so
  // that typing the quote and typing its ASCII form give the same line.
  const struct { int quote, curly; } singles[] = {{'`', left_single}, {'\'', right_single}};
  for (int c = 0; c < 256; c++) {
    std::vector<Step>& program = steps[c];
    for (auto [quote, curly] : singles) {
      const int q = quote;  // a structured binding cannot be captured by every compiler
      program.erase(std::remove_if(program.begin(), program.end(),
                                   [&](const Step& t) { return t.next == q && !t.lig; }),
                    program.end());
      const size_t n = program.size();
      for (size_t i = 0; i < n; i++)
        if (program[i].next == curly && !program[i].lig && present[quote])
          program.push_back({quote, false, program[i].value});
    }
  }
  // A lone quote becomes the curly one whatever follows; the pairs below then take the
  // place of the steps for their own next codes.
  for (auto [quote, curly] : singles) {
    if (!present[quote] || !present[curly]) continue;
    steps[quote].clear();  // every next code gets a step: kerns would never be reached
    for (int b = 255; b >= 0; b--)
      if (present[b] || b == word_boundary) steps[quote].push_back({b, true, curly, true});
  }
  const struct { int left, right, result; } pairs[] = {
      {'`', '`', left_double}, {'\'', '\'', right_double}, {',', ',', low_double},
      {'-', '-', en_dash},     {en_dash, '-', em_dash},   {'?', '`', inverted_question},
      {'!', '`', inverted_exclamation},
  };
  for (auto [left, right, result] : pairs) {
    const bool mark = result == inverted_question || result == inverted_exclamation;
    if (present[left] && present[right] && present[result] && (marks || !mark))
      put_first(steps[left], {right, true, result});
  }
}

bool uses_word_boundary(const std::vector<Step> steps[256]) {
  for (int c = 0; c < 256; c++)
    for (const Step& s : steps[c])
      if (s.next == word_boundary) return true;
  return false;
}

}  // namespace mkrylgly
