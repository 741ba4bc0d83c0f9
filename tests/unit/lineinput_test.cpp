// Line input: line ends, the last line, trailing blanks, translation and the overflow stop.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine_state.h"

using namespace xryl;
using enginestate::EngineState;

namespace {

// Runs the engine's line reader over in-memory bytes and checks what it leaves in the engine
// state. Each successful input_line call leaves one line in buffer from first up to, but not
// including, last; lines() copies that range out before the next call can replace it. The
// remaining tests call the reader or the end-of-file and end-of-line predicates directly, setting
// first, xord or bufsize beforehand where the case depends on them.
struct LineInput : EngineState {
  // Every line input_line yields for the bytes, until it returns false.
  std::vector<std::string> lines(const std::string& bytes) {
    std::string data = bytes;
    // A zero-size fmemopen may fail, so empty input reads /dev/null instead.
    std::FILE* f = data.empty() ? std::fopen("/dev/null", "rb")
                                : fmemopen(data.data(), data.size(), "rb");
    std::vector<std::string> out;
    // The cap of 20 makes a reader that never returns false fail the comparison instead of
    // hanging.
    for (int guard = 0; guard < 20 && input_line(f); ++guard)
      out.emplace_back(reinterpret_cast<char*>(buffer + first), size_t(last - first));
    std::fclose(f);
    return out;
  }
};

TEST_F(LineInput, LineEndsAndBlanks) {
  using L = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string bytes;
    L expected;
  } cases[] = {
      {"LF", "ab\ncd\n", L{"ab", "cd"}},
      {"CR LF same as LF", "ab\r\ncd\r\n", L{"ab", "cd"}},
      {"lone CR", "ab\rcd\r", L{"ab", "cd"}},
      {"CR CR is two lines", "ab\r\rcd", L{"ab", "", "cd"}},
      {"last line without end", "ab\ncd", L{"ab", "cd"}},
      {"empty line then end of file", "\n", L{""}},
      {"nothing at all", "", L{}},
      {"trailing spaces and tabs", "ab \t \ncd\t\n", L{"ab", "cd"}},
      {"blank line", " \t \n", L{""}},
      {"inner blanks kept", " a  b\n", L{" a  b"}},
      {"trailing 160 kept", "ab\xa0\n", L{"ab\xa0"}},
      {"160 stops the stripping", "ab \xa0  \n", L{"ab \xa0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines(c.bytes), c.expected) << c.name;
}

// With first at 10, an empty line must give last = 10, so success is told by the return value, not
// by the length.
TEST_F(LineInput, EmptyLineYieldsLastEqualFirstThenFalse) {
  first = 10;
  std::string data = "\n";
  std::FILE* f = fmemopen(data.data(), data.size(), "rb");
  EXPECT_TRUE(input_line(f));
  EXPECT_EQ(last, 10);
  EXPECT_FALSE(input_line(f));
  std::fclose(f);
}

TEST_F(LineInput, TranslatesThroughXordAndKeepsASentinel) {
  xord['A'] = 'a';
  std::string data = "BAA  \n";
  std::FILE* f = fmemopen(data.data(), data.size(), "rb");
  ASSERT_TRUE(input_line(f));
  std::fclose(f);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size_t(last)), "Baa");
  EXPECT_EQ(buffer[last], ' ');  // free for the tokenizer's end-of-line character
  EXPECT_EQ(maxbufstack, 5);     // counted before the blanks are removed
}

TEST_F(LineInput, LineLongerThanTheBufferEndsTheRun) {
  bufsize = 8;
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program.
  EXPECT_EXIT(lines("0123456789\n"), ::testing::ExitedWithCode(1),
              "! Unable to read an entire line---bufsize=8\\.\n"
              "Please increase buf_size in rylzo\\.cnf\\.\n");
}

TEST_F(LineInput, EofAndEoln) {
  std::string data = "a\n";
  std::FILE* f = fmemopen(data.data(), data.size(), "rb");
  EXPECT_FALSE(fileeof(f));
  EXPECT_FALSE(fileeoln(f));
  // Still reads 'a', which shows that both predicates leave the next character unread.
  EXPECT_EQ(std::getc(f), 'a');
  EXPECT_TRUE(fileeoln(f));
  EXPECT_EQ(std::getc(f), '\n');
  EXPECT_TRUE(fileeof(f));
  EXPECT_TRUE(fileeoln(f));
  std::fclose(f);
  EXPECT_TRUE(fileeof(nullptr));
}

}  // namespace
