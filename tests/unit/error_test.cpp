// The error routines: the dialogue driven through terminal input, the non-stop modes with
// their transcript-only help and the hundredth error, the fatal stops, the diagnostic
// brackets and interrupts.
#include <gtest/gtest.h>
#include "testdirs.h"
#include <cstdlib>
#include <functional>
#include <string>
#include "engine_state.h"

using namespace std::string_literals;

using namespace xryl;
using enginestate::EngineState;
using enginestate::pooltext;

namespace {

const std::string msg = "pool size"s;  // any message will do
// The context of an error read from an empty terminal line: the terminal's label and a
// space, then the (empty) rest of the line indented to end under it.
const std::string ctx = "<tty> \n"s + std::string("<tty>"s.size() + 1, ' ') + "\n";
const std::string h1 = "The run needs more of the resource named above than is configured"s,
                  h2 = "If the document is correct, raise that size in rylzo.cnf and run again"s;

struct Errors : EngineState {
  // Reports the test error with two help lines.
  static void raise() {
    printerr(s_overflow_pool_size);
    help(s_capacity_help1, s_capacity_help2);
    error();
  }
  // Runs f, which must end the process with status; returns what reached the terminal and
  // the transcript.
  std::string deathterm, deathlog;
  // The page writer's closing line: these runs ship no pages.
  const std::string nopages = "No pages of output."s;
  void expectexit(const std::function<void()>& f, int status) {
    std::string dir = testdirs::make("errtest");
    std::string tp = dir + "/term", lp = dir + "/log";
    EXPECT_EXIT(
        {
          termout = std::fopen(tp.c_str(), "wb");
          logfile = std::fopen(lp.c_str(), "wb");
          f();
        },
        ::testing::ExitedWithCode(status), "");
    std::FILE* t = std::fopen(tp.c_str(), "rb");
    std::FILE* l = std::fopen(lp.c_str(), "rb");
    ASSERT_TRUE(t && l);
    deathterm = enginestate::slurp(t);
    deathlog = enginestate::slurp(l);
    // The closing sequence ends the terminal with the line naming the transcript.
    std::string closing = "Transcript written on "s;
    size_t at = deathterm.rfind(closing);
    if (at != std::string::npos) {
      deathterm.erase(at);
    }
    std::fclose(t);
    std::fclose(l);
  }
  // Makes the current level a source file read at line 42, above the terminal level.
  void readingfile() {
    inputstack[0] = curinput;
    inputptr = 1;
    curinput = {1, 1, 1, 1, 0, makestr("story.ryl")};  // read to the end of its line
    line = 42;
    inopen = 1;
  }
  // The context of an error read from the end of line 42 of that file.
  static std::string filectx() {
    std::string head = "line 42 "s;
    return head + "\n" + std::string(head.size(), ' ') + "\n";
  }
  static std::string menu(bool edit, bool deletions) {
    return "Press Enter to go on, or answer with one of these:\n"
           "  H for help on this error, I followed by text to insert that text,\n"
           "  S to scroll, R to run without stops, Q to run quietly"s +
           (edit ? ", E to edit the file"s : "") + "\n" +
           (deletions ? "  a number from 1 to 99 to delete that many tokens of the input,\n"s
                      : "") +
           "  X to stop the run now"s;
  }
};

TEST_F(Errors, EmptyResponseContinues) {
  answer("\n");
  raise();
  EXPECT_EQ(terminal(), "! " + msg + ".\n" + ctx + "? ");
  EXPECT_EQ(transcript(), "! " + msg + ".\n" + ctx + "? \n");
  EXPECT_EQ(history, run_errors);
  EXPECT_EQ(errorcount, 0);  // no count while the user is asked
}

TEST_F(Errors, HelpThenAlreadyHelped) {
  answer("h\nH\n\n");
  raise();
  EXPECT_EQ(terminal(), "! " + msg + ".\n" + ctx + "? " + h1 + "\n" + h2 +
                            "\n"
                            "\n"
                            "? That was all the help there is for this error\n"
                            "The input shown above is where the engine noticed the error\n"
                            "Press Enter to go on, or answer X to stop the run here\n"
                            "Deleting tokens or inserting text may get the run back on track\n"
                            "\n"
                            "? "s);
}

TEST_F(Errors, HelpWhenThereIsNone) {
  answer("H\n\n");
  printerr(s_overflow_pool_size);
  help();
  error();
  EXPECT_EQ(terminal(), "! " + msg + ".\n" + ctx +
                            "? There is no help for this error\n"
                            "Look at the input shown above to judge what went wrong\n"
                            "\n"
                            "? "s);
}

TEST_F(Errors, DigitsDeleteTokens) {
  struct Case {
    const char* response;
    int taken;
  } cases[] = {{"3", 3}, {"12", 12}, {"0", 0}, {"00", 0}, {"1x", 1}, {"99", 99}, {"7 ", 7}};
  for (const auto& c : cases) {
    SetUp();
    // The terminal line still holds 120 letters, one token each; deletion reads them.
    int_par(end_of_line_character) = -1;
    for (int k = 1; k <= 120; ++k) buffer[k] = 'a';
    eqtb[cat_code_base + 'a'].hh.rh = 11;  // letter
    first = last = 121;
    curinput = {st_mid_line, 0, 1, 1, 120, 0};
    answer(std::string(c.response) + "\n\n");
    raise();
    EXPECT_EQ(curinput.loc - 1, c.taken) << c.response;
    EXPECT_EQ(curtok, 7) << c.response;  // the current token and alignment state come back
    EXPECT_EQ(alignstate, 5) << c.response;
    EXPECT_TRUE(OKtointerrupt);
    ASSERT_EQ(helpptr, 2);
    EXPECT_EQ(helpline[1], s_after_deletion_help1);
    // The context comes again, after the line end the user typed.
    std::string t = terminal(), label = "<tty>"s;
    size_t once = t.find(label);
    ASSERT_NE(once, std::string::npos) << c.response;
    EXPECT_NE(t.find(label, once + 1), std::string::npos) << c.response << t;
    TearDown();
  }
  SetUp();
}

TEST_F(Errors, MenuOffersOnlyWhatIsAvailable) {
  answer("z\nE\n5\n\n");
  deletionsallowed = false;
  raise();
  std::string m = menu(false, false);
  EXPECT_EQ(terminal(), "! " + msg + ".\n" + ctx + "? " + m + "\n? " + m + "\n? " + m + "\n? ");
  EXPECT_EQ(curinput.loc, 1);  // nothing was deleted
}

TEST_F(Errors, MenuInAFileOffersEditing) {
  readingfile();
  answer("?\n\n");
  raise();
  EXPECT_EQ(terminal(), "! " + msg + ".\n" + filectx() + "? " + menu(true, true) + "\n? ");
}

TEST_F(Errors, EditEndsTheRunWithTheFileAndLine) {
  readingfile();
  answer("e\n");
  setenv("RYLEDIT", "echo edit %s:%d >&2", 1);  // an editor that only says what it got
  EXPECT_EXIT(raise(), ::testing::ExitedWithCode(1), "edit story\\.ryl:42\n");
  unsetenv("RYLEDIT");
}

TEST_F(Errors, InsertTextFromTheResponse) {
  answer("Iabc def\n");
  raise();
  EXPECT_EQ(inputptr, 1);
  EXPECT_EQ(curinput.name, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + curinput.start),
                        size_t(curinput.limit - curinput.start + 1)),
            " abc def");  // shown with a space in place of the letter
  EXPECT_EQ(curinput.loc, curinput.start + 1);
  EXPECT_EQ(first, last);
}

TEST_F(Errors, InsertAsksForTheText) {
  answer("i\nabc\n");
  raise();
  EXPECT_EQ(terminal(), "! " + msg + ".\n" + ctx + "? insert>"s);
  EXPECT_EQ(transcript(), "! " + msg + ".\n" + ctx + "? i\ninsert>abc\n"s);
  EXPECT_EQ(curinput.loc, curinput.start);
  EXPECT_EQ(curinput.limit, curinput.start + 2);
  EXPECT_EQ(buffer[curinput.start], 'a');
}

TEST_F(Errors, ModeResponses) {
  struct Case {
    const char* response;
    int mode;
    const char* name;
  } cases[] = {{"q", batchmode, "\\batchmode"},
               {"R", nonstopmode, "\\nonstopmode"},
               {"s", scrollmode, "\\scrollmode"}};
  const std::string open = "OK, switching to "s, close = " for the rest of the run"s;
  for (const auto& c : cases) {
    SetUp();
    errorcount = 5;
    answer(std::string(c.response) + "\n");
    raise();
    EXPECT_EQ(interaction, c.mode);
    EXPECT_EQ(errorcount, 0);
    std::string head = "! " + msg + ".\n" + ctx + "? ";
    EXPECT_EQ(transcript(), head + c.response + "\n" + open + c.name + close + "\n");
    if (c.mode == batchmode) {  // the rest of the confirmation to the transcript only
      EXPECT_EQ(terminal(), head + open + c.name);
      EXPECT_EQ(selector, sel_log);
    } else {
      EXPECT_EQ(terminal(), head + open + c.name + close + "\n");
      EXPECT_EQ(selector, sel_terminal_and_log);
    }
    TearDown();
  }
  SetUp();
}

TEST_F(Errors, QuitEndsWithStatusOne) {
  answer("x\n");
  expectexit(raise, 1);
  EXPECT_EQ(deathterm, "! " + msg + ".\n" + ctx + "? " + nopages + "\n");
}

TEST_F(Errors, NonStopHelpGoesToTheTranscriptOnly) {
  interaction = nonstopmode;
  raise();
  EXPECT_EQ(terminal(), "! " + msg + ".\n" + ctx + "");
  EXPECT_EQ(transcript(), "! " + msg + ".\n" + ctx + h1 + "\n" + h2 + "\n\n");
  EXPECT_EQ(errorcount, 1);
}

TEST_F(Errors, BatchModeHelpInTheTranscript) {
  interaction = batchmode;
  selector = sel_log;
  raise();
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ(transcript(), "! " + msg + ".\n" + ctx + h1 + "\n" + h2 + "\n\n");
}

TEST_F(Errors, NinetyNineErrorsGoOn) {
  interaction = nonstopmode;
  for (int k = 0; k < 99; ++k) raise();
  EXPECT_EQ(errorcount, 99);
  EXPECT_EQ(history, run_errors);
}

TEST_F(Errors, HundredthErrorStops) {
  interaction = nonstopmode;
  expectexit(
      [] {
        for (int k = 0; k < 100; ++k) raise();
      },
      1);
  // The closing sequence then ends the line before naming the transcript.
  std::string tail = ctx + "Stopping after 100 errors without a paragraph end\n"s + nopages + "\n";
  EXPECT_EQ(deathterm.substr(deathterm.size() - tail.size()), tail);
}

TEST_F(Errors, FatalInErrorStopModeDoesNotPrompt) {
  answer("");
  expectexit([] { fatalerror(s_terminal_eof); }, 1);
  EXPECT_EQ(deathterm, "! Emergency stop.\n" + ctx + nopages + "\n");
  // The closing sequence ends the transcript with one more line end.
  EXPECT_EQ(deathlog,
            "! Emergency stop.\n" + ctx + "End of file on the terminal\n\n"s + nopages + "\n");
}

TEST_F(Errors, FatalWithoutTranscriptShowsOnlyTheMessage) {
  logopened = false;
  selector = sel_terminal;
  expectexit([] { fatalerror(s_terminal_eof); }, 1);
  EXPECT_EQ(deathterm, "! Emergency stop\n" + nopages);
}

TEST_F(Errors, EndOfFileOnTheTerminalDuringTheDialogue) {
  answer("");
  expectexit(raise, 1);
  EXPECT_EQ(deathterm, "! " + msg + ".\n" + ctx + "? \n! Emergency stop.\n" + ctx + nopages + "\n");
  EXPECT_NE(deathlog.find("End of file on the terminal"s), std::string::npos);
}

TEST_F(Errors, ConfusionShowsItsArgumentOnlyBeforeAnyError) {
  expectexit([] { confusion(s_overflow_pool_size); }, 1);
  EXPECT_EQ(deathterm, "! Internal failure (" + msg + ").\n" + ctx + nopages + "\n");
  // The help, its blank line, and the line end the closing sequence writes.
  std::string helptail =
      "This is a fault of the engine: please report it with the document\n"
      "\n"s +
      nopages + "\n";
  EXPECT_EQ(deathlog.substr(deathlog.size() - helptail.size()), helptail);
  history = run_errors;
  expectexit([] { confusion(s_overflow_pool_size); }, 1);
  EXPECT_EQ(deathterm, "! Internal failure after the errors above.\n"s + ctx + nopages + "\n");
  EXPECT_EQ(deathlog.find(msg), std::string::npos);
}

TEST_F(Errors, OverflowNamesTheCapacity) {
  interaction = nonstopmode;
  expectexit([] { overflow(s_overflow_pool_size, 5000); }, 1);
  EXPECT_EQ(deathterm, "! Out of room: capacity exceeded [" + msg + "=5000].\n" + ctx + nopages + "\n");
}

TEST_F(Errors, IntErrorShowsTheNumber) {
  interaction = nonstopmode;
  printerr(s_overflow_pool_size);
  help();
  interror(-42);
  EXPECT_EQ(terminal(), "! " + msg + " (-42).\n" + ctx + "");
}

TEST_F(Errors, DiagnosticToTheTranscriptRaisesHistoryToWarned) {
  int_par(trace_to_terminal) = 0;
  begindiagnostic();
  EXPECT_EQ(selector, sel_log);
  print(s_overflow_pool_size);
  enddiagnostic(true);
  EXPECT_EQ(selector, sel_terminal_and_log);
  EXPECT_EQ(history, run_warned);
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ(transcript(), msg + "\n\n");
  expectexit(jumpout, 0);  // a warned run still ends with status 0

  history = run_clean;
  int_par(trace_to_terminal) = 1;
  begindiagnostic();
  EXPECT_EQ(selector, sel_terminal_and_log);
  enddiagnostic(false);
  EXPECT_EQ(history, run_clean);
}

TEST_F(Errors, InterruptHoldsTheDialogueWithoutDeletions) {
  interaction = batchmode;
  selector = sel_log;
  interrupt = 1;
  answer("3\n\n");
  pauseforinstructions();
  EXPECT_EQ(interaction, errorstopmode);
  EXPECT_EQ(selector, sel_terminal_and_log);
  EXPECT_EQ(interrupt, 0);
  EXPECT_TRUE(deletionsallowed);
  EXPECT_EQ(curinput.loc, 1);  // nothing was deleted
  EXPECT_EQ(terminal(), "! Interrupted.\n"s + ctx + "? " + menu(false, false) + "\n? ");
}

TEST_F(Errors, InterruptWaitsWhileNotAllowed) {
  interrupt = 1;
  OKtointerrupt = false;
  pauseforinstructions();
  EXPECT_EQ(interrupt, 1);
  EXPECT_EQ(history, run_clean);
  EXPECT_EQ(terminal(), "");
}

TEST_F(Errors, ClearForPromptRemovesFinishedTerminalLevels) {
  instaterecord done = {st_new_line, 0, 0, 5, 4, 0};
  inputstack[0] = curinput;
  inputstack[1] = done;
  curinput = done;
  inputptr = 2;
  clearforerrorprompt();
  EXPECT_EQ(inputptr, 0);

  inputstack[0] = curinput;
  inputstack[1] = done;
  curinput = {st_new_line, 0, 0, 5, 4, 30};  // a file level stops the removal
  inputptr = 2;
  clearforerrorprompt();
  EXPECT_EQ(inputptr, 2);
  curinput = {st_new_line, 0, 0, 2, 4, 0};  // so does a terminal line not yet read
  clearforerrorprompt();
  EXPECT_EQ(inputptr, 2);
}

TEST_F(Errors, SelectorFitsTheMode) {
  struct Case {
    bool log;
    int mode, expected;
  } cases[] = {{true, scrollmode, sel_terminal_and_log},
               {false, errorstopmode, sel_terminal},
               {true, batchmode, sel_log},
               {false, batchmode, sel_none}};
  for (const auto& c : cases) {
    logopened = c.log;
    interaction = c.mode;
    selector = 3;
    normalizeselector();
    EXPECT_EQ(selector, c.expected);
  }
}

}  // namespace
