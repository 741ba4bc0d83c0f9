// File names: area, name and extension built character by character in the pool, the host
// name buffer, and the prompt for another name. Relies on the pool, printing, errors, the
// line buffer, the terminal, the input stack, tokenizer and expansion.
#include "files/filenames.h"
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "input/expand.h"
#include "frame/run.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "frame/host.h"
#include "frame/lineinput.h"
#include "frame/utf8input.h"
#include "frame/sizes.h"
#include "frame/terminal.h"
#include "memory/commands.h"
#include "strings/error.h"
#include "strings/pool.h"
#include "strings/pooltable.h"
#include "strings/print.h"

namespace xryl {

str_number curname = s_empty;
str_number curarea = s_empty;
str_number curext = s_empty;
int areadelimiter = 0;
int extdelimiter = 0;
bool nameinprogress = false;
bool stopatspace = true;
str_number jobname = 0;
bool missinginputgiveup = false;

// Starts a name: no separator and no period seen yet.
void beginname() {
  areadelimiter = 0;
  extdelimiter = 0;
}

// Appends c to the name under construction; a space ends the name unless stopatspace is
// off. The extension starts at the last period after the last separator.
bool morename(int c) {
  if (c == ' ' && stopatspace) return false;
  str_room(1);
  append_char(c);
  if (c == '/' || c == '\\') {
    areadelimiter = cur_length();
    extdelimiter = 0;
  } else if (c == '.') {
    extdelimiter = cur_length();
  }
  return true;
}

// Takes the first k characters of the string under construction as a string; when an equal
// older string exists that one is returned and the k characters leave the pool, the rest
// of the name moving down to take their place.
static str_number splitoff(int k) {
  const str_number s = strptr;
  strstart[strptr + 1] = strstart[strptr] + k;
  ++strptr;
  const str_number t = searchstring(s);
  if (t == 0) return s;
  --strptr;
  for (pool_pointer j = strstart[strptr] + k; j < poolptr; ++j) strpool[j - k] = strpool[j];
  poolptr -= k;
  return t;
}

// Turns the name built by morename into curarea, curname and curext, reusing equal older
// strings so that names read again and again do not fill the pool.
void endname() {
  if (strptr + 3 > maxstrings) overflow(s_overflow_number_of_strings, maxstrings - initstrptr);
  curarea = areadelimiter == 0 ? str_number(s_empty) : splitoff(areadelimiter);
  if (extdelimiter == 0) {
    curext = s_empty;
    curname = slowmakestring();
  } else {
    curname = splitoff(extdelimiter - areadelimiter - 1);
    curext = slowmakestring();
  }
}

// Scans a file name: a non-blank start, then character tokens until a space (consumed) or
// a token that is not a character (put back). Braces and the like count as characters.
void scanfilename() {
  nameinprogress = true;
  beginname();
  do getxtoken();
  while (curcmd == cmd_spacer);
  for (;;) {
    if (curcmd > cmd_other_char || curchr > 255) {
      backinput();
      break;
    }
    if (!morename(curchr)) break;
    getxtoken();
  }
  endname();
  nameinprogress = false;
}

// Replaces nameoffile by a buffer of len bytes and the closing zero byte (the host
// services' layout: the name from index 0).
static char* newnamebuffer(int64_t len) {
  std::free(nameoffile);
  nameoffile = static_cast<char*>(std::malloc(size_t(len) + 1));
  if (nameoffile == nullptr) {
    std::fputs("! Out of memory for a file name\n", stderr);
    uexit(1);
  }
  namelength = int(len);
  nameoffile[len] = '\0';
  return nameoffile;
}

void packfilename(str_number n, str_number a, str_number e) {
  // With UTF-8 input a name's layout characters are written in UTF-8, as the host names
  // files typed in UTF-8.
  unsigned char b[4];
  auto bytesof = [&b](int c) {
    const uint32_t u = unicodeinput > 0 ? printedcodepoint(c) : 0;
    if (u != 0) return utf8encode(u, b);
    b[0] = xchr[c];
    return 1;
  };
  int64_t len = 0;
  for (str_number s : {a, n, e})
    for (pool_pointer j = strstart[s]; j < strstart[s + 1]; ++j) len += bytesof(strpool[j]);
  char* p = newnamebuffer(len);
  for (str_number s : {a, n, e})
    for (pool_pointer j = strstart[s]; j < strstart[s + 1]; ++j)
      for (int i = 0, k = bytesof(strpool[j]); i < k; ++i) *p++ = char(b[i]);
}

void packjobname(str_number e) {
  curarea = s_empty;
  curext = e;
  curname = jobname;
  packfilename(curname, curarea, curext);
}

void packbufferedname(int n, int a, int b) {
  constexpr int64_t longest = 2147483647;
  if (int64_t(n) + (int64_t(b) - a + 1) + 5 > longest) b = int(a + longest - n - 1 - 5);
  const int64_t mid = b >= a ? int64_t(b) - a + 1 : 0;
  char* p = newnamebuffer(n + mid + 5);
  for (int j = 1; j <= n; ++j) *p++ = char(xchr[xord[uint8_t(RYLformatdefault[j])]]);
  for (int j = a; j <= b; ++j) *p++ = char(xchr[buffer[j]]);
  for (int j = formatdefaultlength - 4; j <= formatdefaultlength; ++j)
    *p++ = char(xchr[xord[uint8_t(RYLformatdefault[j])]]);
}

// Whether every character of the UTF-8 name has a layout code, ligatures aside (their
// letters would make the name longer than its string).
static bool utf8namefits(const unsigned char* name, int n) {
  for (int k = 0; k < n;) {
    if (name[k] < 0x80) {
      ++k;
      continue;
    }
    uint32_t u;
    int kind;
    k += utf8next(name + k, n - k, u, kind);
    if (kind != utf8_ok || printedcodepoint(layoutcode(u)) != u) return false;
  }
  return true;
}

std::vector<unsigned char> nameoffilecodes() {
  const auto* name = reinterpret_cast<const unsigned char*>(nameoffile);
  std::vector<unsigned char> codes;
  codes.reserve(size_t(namelength));
  if (unicodeinput > 0 && utf8namefits(name, namelength)) {
    // The host's UTF-8 name in layout codes, as the document would have typed it.
    for (int k = 0; k < namelength;) {
      uint32_t u;
      int kind;
      if (name[k] < 0x80) {
        codes.push_back(xord[name[k++]]);
      } else {
        k += utf8next(name + k, namelength - k, u, kind);
        codes.push_back(static_cast<unsigned char>(layoutcode(u)));
      }
    }
  } else {
    for (int k = 0; k < namelength; ++k) codes.push_back(xord[name[k]]);
  }
  return codes;
}

str_number makenamestring() {
  if (int64_t(poolptr) + namelength > poolsize || strptr == maxstrings || cur_length() > 0)
    return '?';
  for (unsigned char c : nameoffilecodes()) append_char(c);
  return makestring();
}

// Whether the answer in buffer[first .. last-1] gives the file up: empty, or X alone.
static bool givesup() {
  int k = first;
  while (k < last && buffer[k] == ' ') ++k;
  return k == last || (k + 1 == last && (buffer[k] == 'x' || buffer[k] == 'X'));
}

// Ends the report of an input file given up: the run counts it as an error.
static bool giveup() {
  printnl(s_input_given_up);
  println();
  if (history < run_errors) history = run_errors;
  return false;
}

bool promptfilename(str_number s, str_number e) {
  const bool mayskip = s == s_subject_input && missinginputgiveup;
  printerr(s == s_subject_input ? s_cannot_find_file : s_cannot_write_file);
  printfilename(curname, curarea, curext);
  print(s_file_quote_close);
  if (mayskip && interaction < scrollmode) {
    help(s_input_skipped_help1, s_input_skipped_help2);
    error();
    return false;
  }
  if (e == s_ext_source || e == s_empty) showcontext();
  printnl(s_please_type_another);
  print(s);
  if (interaction < scrollmode) fatalerror(s_file_error_nonstop);
  if (mayskip) {
    print(s_input_give_up_hint);
    print(s_file_prompt);
    if (!terminputinterruptible() || givesup()) return giveup();
  } else {
    print(s_file_prompt);
    std::fflush(termout);
    terminput();
  }
  beginname();
  int k = first;
  while (k < last && buffer[k] == ' ') ++k;
  while (k < last && morename(buffer[k])) ++k;
  endname();
  if (curext == s_empty) curext = e;
  packfilename(curname, curarea, curext);
  return true;
}

}  // namespace xryl
