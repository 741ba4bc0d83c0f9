// hyphref: the reference hyphenation of a dictionary, for the tests only. Reads words in
// UTF-8, one a line, and writes each with a "-" at every place the dictionary's own
// library allows a hyphen, given the minima on the command line:
//   hyphref DICTIONARY LEFT RIGHT COMPOUNDLEFT COMPOUNDRIGHT < words
#include <hyphen.h>
#include <iconv.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: hyphref DICTIONARY LEFT RIGHT COMPOUNDLEFT COMPOUNDRIGHT < words\n", stderr);
    return 2;
  }
  HyphenDict* dict = hnj_hyphen_load(argv[1]);
  if (!dict) {
    std::fprintf(stderr, "hyphref: cannot load %s\n", argv[1]);
    return 1;
  }
  const int m[4] = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
  const bool utf8 = dict->utf8 != 0;
  iconv_t bytes = utf8 ? reinterpret_cast<iconv_t>(-1) : iconv_open(dict->cset, "UTF-8");
  if (!utf8 && bytes == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "hyphref: no conversion to %s\n", dict->cset);
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    // The characters of the word, each as its UTF-8 bytes, and the word as the library
    // takes it: UTF-8, or one byte a character in the dictionary's own character set.
    std::vector<std::string> chars;
    std::string word;
    for (size_t i = 0; i < line.size();) {
      size_t n = 1;
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (c >= 0xF0) n = 4;
      else if (c >= 0xE0) n = 3;
      else if (c >= 0xC0) n = 2;
      chars.push_back(line.substr(i, n));
      if (utf8 || n == 1) {
        word += line.substr(i, n);
        i += n;
        continue;
      }
      std::string in = line.substr(i, n);
      char byte = 0, *from = in.data(), *to = &byte;
      size_t left = n, room = 1;
      iconv(bytes, nullptr, nullptr, nullptr, nullptr);
      if (iconv(bytes, &from, &left, &to, &room) == static_cast<size_t>(-1) || room != 0) {
        std::fprintf(stderr, "hyphref: %s has no byte for a character of `%s'\n", dict->cset,
                     line.c_str());
        return 1;
      }
      word += byte;
      i += n;
    }
    // The library marks hyphens by character in UTF-8 and by byte otherwise: the same here.
    std::vector<char> hyphens(word.size() + 5, 0);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate3(dict, word.c_str(), static_cast<int>(word.size()), hyphens.data(),
                          nullptr, &rep, &pos, &cut, m[0], m[1], m[2], m[3]);
    std::string out;
    for (size_t k = 0; k < chars.size(); ++k) {
      out += chars[k];
      if (k + 1 < chars.size() && (hyphens[k] & 1)) out += '-';
    }
    std::cout << out << '\n';
    if (rep) {
      for (size_t k = 0; k < word.size(); ++k) std::free(rep[k]);
      std::free(rep);
      std::free(pos);
      std::free(cut);
    }
  }
  hnj_hyphen_free(dict);
  if (!utf8) iconv_close(bytes);
  return 0;
}
