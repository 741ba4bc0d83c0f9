// Printing through the selector: characters, strings, numbers and names.
// Relies on the translation tables (frame/lineinput.h) and the equivalents (memory/eqtb.h).
#include "strings/print.h"
#include "frame/lineinput.h"
#include "frame/sizes.h"
#include "frame/utf8input.h"
#include "memory/eqtb.h"
#include "strings/pool.h"
#include "strings/pooltable.h"

namespace xryl {

// Codes, string numbers and numeric values become characters for the destination that selector
// names. The string and number printers end in printchar, which handles line ends, layout markers
// and unprintable codes before printunit sends out the bytes and counts columns. Callers that
// redirect output change selector themselves and must restore it. The string printers need a
// loaded pool.
int selector = sel_terminal;
int printlayout = 0;
int tally = 0;
int termoffset = 0;
int fileoffset = 0;
int maxprintline = 79;
unsigned char trickbuf[256];
int trickcount = 0;
int firstcount = 0;
unsigned char dig[23];
std::FILE* termout = stdout;
std::FILE* logfile = nullptr;
std::FILE* writefile[16];

void println() {
  switch (selector) {
    case sel_terminal_and_log:
      std::putc('\n', termout);
      std::putc('\n', logfile);
      termoffset = 0;
      fileoffset = 0;
      break;
    case sel_log:
      std::putc('\n', logfile);
      fileoffset = 0;
      break;
    case sel_terminal:
      std::putc('\n', termout);
      termoffset = 0;
      break;
    case sel_none:
    case sel_pseudo:
    case sel_new_string:
      break;
    default:
      if (writefile[selector]) std::putc('\n', writefile[selector]);
  }
}

// Sends one printed character to the selector's destinations: the bytes b[0 .. n-1] to the
// files, the code c itself to the context buffer and to a new string. One column either way.
static void printunit(int c, const unsigned char* b, int n) {
  auto put = [b, n](std::FILE* f) {
    for (int i = 0; i < n; ++i) std::putc(b[i], f);
  };
  switch (selector) {
    case sel_terminal_and_log:
      put(termout);
      put(logfile);
      ++termoffset;
      ++fileoffset;
      // The two files can stand at different columns, so each line is broken separately; println
      // would end both.
      if (termoffset == maxprintline) {
        std::putc('\n', termout);
        termoffset = 0;
      }
      if (fileoffset == maxprintline) {
        std::putc('\n', logfile);
        fileoffset = 0;
      }
      break;
    case sel_log:
      put(logfile);
      if (++fileoffset == maxprintline) println();
      break;
    case sel_terminal:
      put(termout);
      if (++termoffset == maxprintline) println();
      break;
    case sel_none:
      break;
    case sel_pseudo:
      // Once tally reaches trickcount nothing more is stored, but tally keeps counting.
      if (tally < trickcount) trickbuf[tally % errorline] = static_cast<unsigned char>(c);
      break;
    case sel_new_string:
      if (poolptr < poolsize) append_char(c);
      break;
    default:
      if (writefile[selector]) put(writefile[selector]);
  }
  // Counts characters, not bytes, and rises even for sel_none.
  ++tally;
}

void printvisiblechar(int c) {
  const unsigned char b = xchr[c];
  printunit(c, &b, 1);
}

void printchar(int c) {
  // A new string keeps the raw code; line ends, layouts and the ^^ form are applied when the
  // string is printed later.
  if (selector == sel_new_string) {
    printvisiblechar(c);
    return;
  }
  if (c == int_par(newline_character) && selector < sel_pseudo) {
    println();
    return;
  }
  // Taken and cleared at once, so a marker affects a single character. A line end returned above
  // and leaves it pending.
  const int layout = printlayout;
  printlayout = 0;
  if (unicodeinput > 0 && c >= 1 && c <= layout_marker_count && layoutmarker(c)) {
    // The marker of another layout's character: it prints as nothing, and the next
    // character in its layout. The context buffer keeps it for when it is printed.
    if (selector == sel_pseudo) printunit(c, nullptr, 0);
    else printlayout = c;
    return;
  }
  if (unicodeinput > 0 && c >= 16) {
    // With UTF-8 input the layout's characters go out as UTF-8 too, so what a document
    // writes reads back as it was typed.
    if (const uint32_t u = layoutcodepoint(layout, c); u != 0) {
      unsigned char b[4];
      printunit(c, b, utf8encode(u, b));
      return;
    }
  }
  if (!isprintable[c]) {
    printvisiblechar('^');
    printvisiblechar('^');
    // Code 10 prints as ^^J (10 + 64 = 74), code 127 as ^^? (127 - 64 = 63), and code 200 as ^^c8
    // in lowercase hexadecimal.
    if (c < 64) {
      printvisiblechar(c + 64);
    } else if (c < 128) {
      printvisiblechar(c - 64);
    } else {
      int hi = c / 16, lo = c % 16;
      printvisiblechar(hi < 10 ? '0' + hi : 'a' + hi - 10);
      printvisiblechar(lo < 10 ? '0' + lo : 'a' + lo - 10);
    }
    return;
  }
  printvisiblechar(c);
}

void printlayoutchar(int l, int c) {
  printlayout = l;
  print(c);
  // A new string never consumes the layout, so it is cleared here lest it reach a later character.
  printlayout = 0;
}

void print(int s) {
  if (s >= strptr || s < 0) {
    if (s_impossible_string >= strptr) return;  // defensive: the pool is not loaded yet
    s = s_impossible_string;
  }
  if (s < 256) {
    printchar(s);
    return;
  }
  for (pool_pointer j = strstart[s]; j < strstart[s + 1]; ++j) printchar(strpool[j]);
}

void printnl(int s) {
  // Among the terminal and transcript selectors, the odd ones, 17 and 19, include the terminal,
  // and 18 and 19 the transcript. The test may also pass for 20 and 21, where println does
  // nothing.
  if ((termoffset > 0 && (selector & 1)) || (fileoffset > 0 && selector >= sel_log)) println();
  print(s);
}

void printesc(int s) {
  int c = int_par(escape_character);
  // A value outside 0 .. 255 suppresses the escape character.
  if (c >= 0 && c < 256) print(c);
  print(s);
}

void printthedigs(int k) {
  while (k > 0) {
    --k;
    printchar(dig[k] < 10 ? '0' + dig[k] : 'A' - 10 + dig[k]);
  }
}

void printint(int n) {
  int k = 0;
  if (n < 0) {
    printchar('-');
    if (n > -100000000) {
      n = -n;
    } else {
      // Negating the most negative numbers would overflow: peel off the last digit first.
      int m = -1 - n;
      // For -1234567890, m is 1234567889, so n becomes 123456788 and the last digit 9 + 1 = 10;
      // that is stored as 0 with a carry, giving n = 123456789.
      n = m / 10;
      m = (m % 10) + 1;
      k = 1;
      if (m < 10) {
        dig[0] = static_cast<unsigned char>(m);
      } else {
        dig[0] = 0;
        ++n;
      }
    }
  }
  do {
    dig[k] = static_cast<unsigned char>(n % 10);
    n /= 10;
    ++k;
  } while (n != 0);
  printthedigs(k);
}

void printtwo(int n) {
  // The remainder is taken before the sign changes, so the most negative int cannot overflow.
  n = (n < 0 ? -(n % 100) : n % 100);
  printchar('0' + n / 10);
  printchar('0' + n % 10);
}

void printhex(int n) {
  int k = 0;
  printchar('"');
  do {
    dig[k] = static_cast<unsigned char>(n % 16);
    n /= 16;
    ++k;
  } while (n != 0);
  printthedigs(k);
}

void printromanint(int n) {
  pool_pointer j = strstart[s_roman_digits];
  int v = 1000;
  for (;;) {
    while (n >= v) {
      printchar(strpool[j]);
      n -= v;
    }
    if (n <= 0) return;
    pool_pointer k = j + 2;
    int u = v / (strpool[k - 1] - '0');
    if (strpool[k - 1] == '2') {
      k += 2;
      u /= strpool[k - 1] - '0';
    }
    // Subtractive forms: u is the smaller value that may precede v. With n = 900 and v = 1000, u
    // is 100: its letter is printed, n becomes 1000, and the next pass prints the letter for 1000.
    if (n + u >= v) {
      printchar(strpool[k]);
      n += u;
    } else {
      j += 2;
      v /= strpool[j - 1] - '0';
    }
  }
}

void printscaled(scaled v) {
  // Widened so that the most negative value can be negated.
  int64_t s = v;
  if (s < 0) {
    printchar('-');
    s = -s;
  }
  printint(static_cast<int>(s / 65536));
  printchar('.');
  // Digits stop once they identify the value, after one to five decimals; delta is the growing
  // tolerance. For v = 32768, s is 327685: digit 5 is printed, s becomes 50 and delta 100, so the
  // result is 0.5.
  s = 10 * (s % 65536) + 5;
  int delta = 10;
  do {
    if (delta > 65536) s = s + 32768 - 50000;  // round the last digit
    printchar(static_cast<int>('0' + s / 65536));
    s = 10 * (s % 65536);
    delta *= 10;
  } while (s > delta);
}

void printcs(int p) {
  if (p < hash_base) {
    if (p >= single_base) {
      if (p == null_cs) {
        printesc(s_prim_makecs);
        printesc(s_prim_endmakecs);
      } else {
        printesc(p - single_base);
        // Only a letter needs the space, which keeps following letters from joining the name.
        if (cat_code(p - single_base) == 11) printchar(' ');
      }
    } else if (p < active_base) {
      printesc(s_impossible_cs);
    } else {
      print(p - active_base);
    }
  } else if ((p >= undefined_control_sequence && p <= eqtb_fixed_top) || p > eqtbtop) {
    printesc(s_impossible_cs);
  } else if (text(p) >= strptr || text(p) < 0) {
    printesc(s_nonexistent_cs);
  } else {
    printesc(text(p));
    printchar(' ');
  }
}

// Unlike printcs, this adds no trailing space and checks no range, so p must be a valid location.
void sprintcs(pointer p) {
  if (p < hash_base) {
    if (p < single_base) {
      print(p - active_base);
    } else if (p < null_cs) {
      printesc(p - single_base);
    } else {
      printesc(s_prim_makecs);
      printesc(s_prim_endmakecs);
    }
  } else {
    printesc(text(p));
  }
}

void printfilename(int n, int a, int e) {
  print(a);
  print(n);
  print(e);
}

void printsize(int s) {
  if (s == 0)
    printesc(s_prim_textfont);
  else if (s == 16)
    printesc(s_prim_scriptfont);
  else
    printesc(s_prim_scriptscriptfont);
}

void printwritewhatsit(str_number s, pointer p) {
  printesc(s);
  int stream = info(p + 1);
  if (stream < 16)
    printint(stream);
  else if (stream == 16)
    printchar('*');
  else
    printchar('-');
}

// A type below 32 marks a node whose link(q + 1) holds the number itself. Otherwise the number is
// rebuilt from hexadecimal digits, lowest first, while climbing the links: digits 5, 2, 1, 0 give
// 5 + 32 + 256 = 293.
void printsanum(pointer q) {
  int n;
  if (type(q) < 32) {
    n = link(q + 1);
  } else {
    n = type(q) % 16;
    q = link(q);
    n += 16 * type(q);
    q = link(q);
    n += 256 * (type(q) + 16 * type(link(q)));
  }
  printint(n);
}

}  // namespace xryl
