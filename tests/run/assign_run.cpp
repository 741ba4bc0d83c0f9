// End-to-end cases of the assignments and the other prefixed commands: definitions,
// registers and their arithmetic, code tables, fonts, the show commands, messages, case
// changes, read streams, assignment tracing, and the error dialogue fed through standard
// input. Each case is a small document run by the initialising variant in a fresh folder;
// the transcript, the terminal output and the exit status are checked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <map>
#include <string>
#include <vector>
#include "runcase.h"

using namespace runcase;

namespace {

// The prelude makes braces and the parameter character; \say writes its text in capitals, so
// that a check for what was said is never met by the source line in an error's context.
const std::string prelude =
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6 "
    "\\def\\say#1{\\uppercase{\\message{#1}}}\n";

struct Doc {
  std::string body;                       // the document after the prelude (\stop is added)
  std::string mode = "nonstopmode";       // the interaction option
  std::string input;                      // standard input, for the dialogue and the terminal
  bool extended = true;                   // a first line "*doc" enters extended mode
  std::map<std::string, std::string> files;  // further files in the folder
  std::map<std::string, std::string> env;
  std::vector<std::string> options;       // further options before the first line
};

// What a run leaves behind. The status stays -1 until run_doc stores the real one, out is what the
// terminal received, and dir lets a test look for further files that the run wrote.
struct Outcome {
  int status = -1;
  std::string out, log, dir;
};

// Writes the document and its companion files to a new folder, runs the initialising variant there
// and collects the results. A Doc is not changed by a run, so a test may alter one member and call
// again; the second run gets its own folder and cannot pick up the first one's transcript.
Outcome run_doc(const Doc& d) {
  Outcome o;
  o.dir = fresh_dir();
  write_file(o.dir + "/doc.ryl", prelude + d.body + "\\stop\n");
  for (const auto& [name, text] : d.files) write_file(o.dir + "/" + name, text);
  // The order matters: further options come first, then the interaction option, and the first line
  // comes last because it names the document. With the defaults the arguments are
  // "-interaction=nonstopmode" and "*doc".
  std::vector<std::string> args = d.options;
  args.push_back("-interaction=" + d.mode);
  args.push_back(d.extended ? "*doc" : "doc");
  Result r = run(bin("xiniryl"), args, o.dir, d.env, d.input);
  o.status = r.status;
  o.out = r.out;
  // The transcript is read only when the run made one. Otherwise log is empty, and the first piece
  // a test requires is reported as missing.
  o.log = file_exists(o.dir + "/doc.log") ? transcript(o.dir) : "";
  return o;
}

// The first of pieces that text does not hold, each after the one before; "" when all are.
std::string missing_in_order(const std::string& text, const std::vector<std::string>& pieces) {
  // The place where the search for the next piece starts. It moves past each piece found, so
  // pieces cannot overlap or share a match: for the text "A B A", the pieces "B", "A" are found at
  // 2 and 4, whereas "B", "B" gives back "B", since nothing after position 3 holds it. Repeated
  // pieces in a list therefore demand repeated output.
  size_t at = 0;
  for (const std::string& p : pieces) {
    const size_t k = text.find(p, at);
    // Returning the piece itself, rather than a flag, makes a failed comparison with "" print the
    // first text that was not found.
    if (k == std::string::npos) return p;
    at = k + p.size();
  }
  return "";
}

// The pieces are taken as variable arguments because the preprocessor splits a braced list at its
// commas; __VA_ARGS__ joins it again. The text is evaluated twice, once for the search and once
// for the failure message, so pass a stored string and not a call that runs a document.
#define EXPECT_IN_ORDER(text, ...) \
  EXPECT_EQ(missing_in_order(text, __VA_ARGS__), "") << (text)

// One row of a table of small documents. The members are filled by position, so the ones with
// defaults stand last and a row can leave them out; a row that gives absent has to give status
// too.
struct Case {
  const char* name;
  std::string body;
  std::vector<std::string> log;  // pieces of the transcript, in order
  int status = 1;                // the show commands count as errors
  std::vector<std::string> absent = {};  // texts that must be nowhere in the transcript
};

// Runs each case as a process of its own, so registers and definitions of one case are not seen by
// the next. The checks are of the kind that carries on after a failure, and each prints the case
// name, so one run reports the failures of the whole table. With extended false the first line is
// "doc" without the star.
void run_cases(const std::vector<Case>& cases, bool extended = true) {
  for (const Case& c : cases) {
    Doc d;
    d.body = c.body;
    d.extended = extended;
    const Outcome o = run_doc(d);
    EXPECT_EQ(o.status, c.status) << c.name << "\n" << o.out;
    EXPECT_EQ(missing_in_order(o.log, c.log), "") << c.name << "\n" << o.log;
    for (const std::string& a : c.absent) EXPECT_FALSE(has(o.log, a)) << c.name << ": " << a;
  }
}

// ---- definitions ----

TEST(AssignRun, DefinitionsOfEveryKind) {
  // The second line of the first case defines four macros inside a group: \e and \g are undefined
  // after it, while \f and \h survive. Expansion happens at definition time, so \c holds [y] and
  // \d holds [z]x instead of the calls to \a and \b. In the third case \a is long and takes
  // \endpar as its argument, but \x is not and reports an error; the absent text makes sure that
  // \a did not complain as well.
  run_cases({
      {"the four definition commands, local and global",
       "\\def\\a#1{[#1]}\\globaldef\\b{x}\\expanddef\\c{\\a{y}}\\globalexpanddef\\d{\\a{z}\\b}\n"
       "{\\def\\e{local}\\globaldef\\f{glob}\\expanddef\\g{}\\globalexpanddef\\h{\\b}}\n"
       "\\showmeaning\\a \\showmeaning\\b \\showmeaning\\c \\showmeaning\\d\n"
       "\\showmeaning\\e \\showmeaning\\f \\showmeaning\\g \\showmeaning\\h\n",
       {"> \\a=macro:\n#1->[#1].", "> \\b=macro:\n->x.", "> \\c=macro:\n->[y].",
        "> \\d=macro:\n->[z]x.", "> \\e=undefined.", "> \\f=macro:\n->glob.", "> \\g=undefined.",
        "> \\h=macro:\n->x."}},
      {"global prefix on a plain definition",
       "{\\global\\def\\a{in}\\global\\expanddef\\b{\\a}}\\showmeaning\\a \\showmeaning\\b\n",
       {"> \\a=macro:\n->in.", "> \\b=macro:\n->in."}},
      {"long, outer and protected",
       "\\long\\def\\a#1{#1}\\outer\\def\\b{}\\long\\outer\\def\\c{}\\protected\\def\\d{D}\n"
       "\\showmeaning\\a \\showmeaning\\b \\showmeaning\\c \\showmeaning\\d\n"
       "\\a{\\endpar}\\def\\x#1{}\\x{\\endpar}\\say{after the arguments}\n",
       {"> \\a=\\long macro:\n#1->#1.", "> \\b=\\outer macro:\n->.",
        "> \\c=\\long\\outer macro:\n->.", "> \\d=\\protected macro:\n->D.",
        "! Paragraph ended before \\x was complete.", "AFTER THE ARGUMENTS"},
       1, {"before \\a was complete"}},
      {"an expanded definition keeps a protected macro",
       "\\protected\\def\\p{P}\\def\\q{Q}\\expanddef\\r{\\p\\q}\\showmeaning\\r\n",
       {"> \\r=macro:\n->\\p Q."}},
      {"an outer macro cannot be an argument",
       "\\outer\\def\\o{}\\def\\x#1{}\\x\\o\n",
       {"! An outer control sequence came inside a macro argument"}},
  });
}

// A copied meaning is independent of its source: \c keeps <#1> after \m is redefined, and \s still
// stands for \integer300 after \r becomes \relax. In the second case \t{ } puts two spaces after
// the one written behind the equals sign; the written one is skipped and the next becomes the
// meaning of \a. With \letnext, \c takes the meaning of \B, and then \A and \B are both carried
// out, which prints "A B".
TEST(AssignRun, LetCopiesTheMeaningOfAToken) {
  run_cases({
      {"a character, a macro, an undefined name, a primitive",
       "\\def\\m#1{<#1>}\\let\\a=b \\let\\c\\m \\let\\d\\nosuchname \\let\\e=\\relax\n"
       "\\showmeaning\\a \\showmeaning\\c \\showmeaning\\d \\showmeaning\\e\n"
       "\\def\\m{new}\\showmeaning\\c\n",
       {"> \\a=letter b.", "> \\c=macro:\n#1-><#1>.", "> \\d=undefined.", "> \\e=\\relax.",
        "> \\c=macro:\n#1-><#1>."}},
      {"the equals sign and exactly one space after it are skipped",
       "\\def\\t#1{\\let\\a= #1#1}\\t{ }\\showmeaning\\a\n"
       "\\let\\b==\\showmeaning\\b\n",
       {"> \\a=space character  .", "> \\b=other character =."}},
      {"the let-after-next form reads both tokens again",
       "\\def\\A{\\message{A}}\\def\\B{\\message{B}}\\letnext\\c\\A\\B\\showmeaning\\c\n",
       {"A B\n", "> \\c=macro:\n->\\message {B}."}},
      {"a register name stays valid after the name it came from is redefined",
       "\\integerdef\\r=300 \\let\\s\\r \\let\\r\\relax \\s=7 \\showvalue\\s "
       "\\showvalue\\integer300\n",
       {"> 7.", "> 7."}},
      {"a character or a frozen name where a name is required",
       "\\def a{b}\\message{went on}\n",
       {"! Missing control sequence, one inserted.", "<inserted> \n           \\inaccessible",
        "A definition needs the name of a control sequence here,", "went on"}},
  });
}

// ---- prefixes, the global mode and the after-assignment token ----

TEST(AssignRun, PrefixesAndTheGlobalMode) {
  // Groups show whether an assignment was global. A positive mode lets the values set in the group
  // outlive it, and a negative one undoes even \globaldef, so \integer4 is 0 again. The first
  // error names \message because \relax after a prefix is passed over. The token saved by
  // \afterassignment waits for a real assignment: "first after" shows that the refused prefix did
  // not release it and that \integer1=1 did.
  run_cases({
      {"a prefix before a command that is no assignment",
       "\\global\\relax\\message{read again}\n",
       {"! A prefix cannot be used with `\\message'.", "read again"}},
      {"long before a register assignment: an error, and global still counts",
       "{\\long\\global\\integer2=6}\\showvalue\\integer2\n",
       {"! Only a definition can be long, outer or protected, not `\\integer'.",
        "a global prefix still counts.", "> 6."}},
      {"protected before let", "\\protected\\let\\x\\relax\\showmeaning\\x\n",
       {"not `\\let'.", "> \\x=\\relax."}},
      {"a positive mode makes every assignment global",
       "\\globaldefinitionmode=1 {\\integer3=5 \\def\\y{}\\setbox2=\\hbox{}\\glue4=1pt}"
       "\\globaldefinitionmode=0\n"
       "\\showvalue\\integer3 \\showmeaning\\y \\showvalue\\glue4 \\showbox2\n",
       {"> 5.", "> \\y=macro:\n->.", "> 1.0pt.", "> \\box2=\n\\hbox(0.0+0.0)x0.0"}},
      {"a negative mode makes the global forms local",
       "\\globaldefinitionmode=-1 {\\globaldef\\z{}\\global\\integer4=5 \\global\\let\\w\\relax}"
       "\\globaldefinitionmode=0\n\\showmeaning\\z \\showvalue\\integer4 \\showmeaning\\w\n",
       {"> \\z=undefined.", "> 0.", "> \\w=undefined."}},
      {"the after-assignment token comes after the assignment",
       "\\def\\after{\\message{after}}\\afterassignment\\after \\integer1=5 \\message{before}\n"
       "\\afterassignment\\after \\def\\x{\\message{in x}}\\x\n",
       {"after before", "after in x"}, 0},
      {"the after-assignment token waits out a prefix error",
       "\\def\\after{\\message{after}}\\afterassignment\\after\\global\\relax"
       "\\message{first}\\integer1=1 \n",
       {"! A prefix cannot be used", "first after"}},
  });
}

// ---- registers ----

TEST(AssignRun, RegistersOfAllSixKinds) {
  // Values set inside a group must be gone after it, so \integer300 shows 9 and not 1. A register
  // without an assignment shows 0 or an empty list; copying the unset \tokens9 therefore empties
  // \tokens3. A parameter character is doubled in the display, a#b giving a##b. Character codes
  // are shown in hexadecimal by \showmeaning and in decimal by \showvalue: 65 is "41, as 4 times
  // 16 plus 1.
  run_cases({
      {"below 256",
       "\\integer255=-7 \\dimension3=1.5pt \\glue4=1pt plus 2fil minus 3pt\n"
       "\\mathglue5=1mu plus 2mu \\tokens6={a#b} \\setbox7=\\hbox{}\n"
       "\\showvalue\\integer255 \\showvalue\\dimension3 \\showvalue\\glue4 "
       "\\showvalue\\mathglue5 \\showvalue\\tokens6 \\showbox7\n",
       {"> -7.", "> 1.5pt.", "> 1.0pt plus 2.0fil minus 3.0pt.", "> 1.0mu plus 2.0mu.",
        "> a##b.", "> \\box7=\n\\hbox(0.0+0.0)x0.0"}},
      {"above 255 in extended mode, and local to a group",
       "\\integer300=9 \\dimension4095=2pt \\glue4096=3pt minus 1fill \\mathglue32767=1mu\n"
       "\\tokens300={t} {\\integer300=1 \\tokens300={u}}\\setbox4096=\\hbox{}\n"
       "\\showvalue\\integer300 \\showvalue\\dimension4095 \\showvalue\\glue4096 "
       "\\showvalue\\mathglue32767 \\showvalue\\tokens300 \\showbox4096 \\showvalue\\integer301\n",
       {"> 9.", "> 2.0pt.", "> 3.0pt minus 1.0fill.", "> 1.0mu.", "> t.",
        "> \\box4096=\n\\hbox(0.0+0.0)x0.0", "> 0."}},
      {"the shorthand definitions",
       "\\chardef\\c=65 \\mathchardef\\m=\"7141 \\integerdef\\i=3 \\dimensiondef\\d=300\n"
       "\\gluedef\\g=4 \\mathgluedef\\u=301 \\tokensdef\\t=302\n"
       "\\i=5 \\d=2pt \\g=1pt \\u=3mu \\t={x}\n"
       "\\showmeaning\\c \\showmeaning\\m \\showmeaning\\i \\showmeaning\\d \\showmeaning\\t\n"
       "\\showvalue\\integer3 \\showvalue\\dimension300 \\showvalue\\glue4 "
       "\\showvalue\\mathglue301 \\showvalue\\tokens302 \\showvalue\\c\n",
       {"> \\c=\\char\"41.", "> \\m=\\mathchar\"7141.", "> \\i=\\integer3.",
        "> \\d=\\dimension300.", "> \\t=\\tokens302.", "> 5.", "> 2.0pt.", "> 1.0pt.", "> 3.0mu.",
        "> x.", "> 65."}},
      {"token lists copied from registers and parameters",
       "\\tokens1={abc}\\tokens2=\\tokens1 \\tokens300=\\tokens2 "
       "\\everyparagraphtokens=\\tokens300\n"
       "\\tokens3={x}\\tokens3=\\tokens9 \\outputroutinetokens={\\shipout\\box255}\n"
       "\\showvalue\\tokens2 \\showvalue\\tokens300 \\showvalue\\everyparagraphtokens "
       "\\showvalue\\tokens3 \\showvalue\\outputroutinetokens\n"
       "\\outputroutinetokens={}\\showvalue\\outputroutinetokens\n",
       {"> abc.", "> abc.", "> abc.", "> .", "> {\\shipout \\box 255}.", "> ."}},
  });
}

// A refused number is replaced by 0 and the assignment still takes place: \integer300=4 reports
// the error, then stores 4 in \integer0, which is why the test shows that register.
TEST(AssignRun, RegisterNumbersAbove255NeedExtendedMode) {
  run_cases({{"compatibility mode refuses them",
              "\\integer300=4 \\showvalue\\integer0\n",
              {"! Bad register number (300).", "Registers are numbered from 0 to 255.",
               "> 4."}}},
            false);
}

// Integers: (5+6) times -3 is -33, and both -7/2 and 7/-2 give -3, so division drops the fraction.
// Dimensions count in units of 1/65536pt: 8191.99998pt is one unit below 8192pt and its double
// still fits, while twice 8192pt does not. Three units show as 0.00005pt. For glue, 1fil replaces
// a finite 1pt when the two are added. In the glue overflow only the stretch is too large,
// 20000pt, yet the natural width of 1pt stays unmultiplied too.
TEST(AssignRun, RegisterArithmetic) {
  run_cases({
      {"advance, multiply and divide of integers",
       "\\integer1=5 \\advance\\integer1 by 6 \\multiply\\integer1 -3 \\showvalue\\integer1\n"
       "\\integer2=-7 \\divide\\integer2 by 2 \\integer3=7 \\divide\\integer3 by -2\n"
       "\\showvalue\\integer2 \\showvalue\\integer3\n",
       {"> -33.", "> -3.", "> -3."}},
      {"advancing past the largest integer wraps without an error",
       "\\integer1=2147483647 \\advance\\integer1 by 1 \\showvalue\\integer1\n",
       {"> -2147483648."}},
      {"multiplying past the largest integer is an overflow; the register keeps its value",
       "\\integer1=1073741824 \\multiply\\integer1 by 2 \\showvalue\\integer1\n",
       {"! Arithmetic overflow.", "so the register keeps the value it had.", "> 1073741824."}},
      {"dividing by zero is an overflow",
       "\\integer1=7 \\divide\\integer1 by 0 \\showvalue\\integer1\n",
       {"! Arithmetic overflow.", "> 7."}},
      {"dimensions at the limit",
       "\\dimension1=8191.99998pt \\multiply\\dimension1 by 2 \\showvalue\\dimension1\n"
       "\\dimension2=8192pt \\multiply\\dimension2 by 2 \\showvalue\\dimension2\n"
       "\\dimension3=-7sp \\divide\\dimension3 by 2 \\showvalue\\dimension3\n",
       {"> 16383.99997pt.", "! Arithmetic overflow.", "> 8192.0pt.", "> -0.00005pt."}},
      {"glue: advance keeps the higher order, divide rounds toward zero",
       "\\glue1=1pt plus 1pt minus 1fil \\advance\\glue1 by 2pt plus 1fil minus 2pt\n"
       "\\glue2=7pt plus -7pt minus 5fil \\divide\\glue2 by 2 \\multiply\\glue2 by 3\n"
       "\\mathglue3=1mu plus 1mu \\advance\\mathglue3 by 1mu \\glue4=1pt \\advance\\glue4 by -1pt\n"
       "\\showvalue\\glue1 \\showvalue\\glue2 \\showvalue\\mathglue3 \\showvalue\\glue4\n",
       {"> 3.0pt plus 1.0fil minus 1.0fil.", "> 10.5pt plus -10.5pt minus 7.5fil.",
        "> 2.0mu plus 1.0mu.", "> 0.0pt."}},
      {"glue overflow leaves the register unchanged",
       "\\glue1=1pt plus 10000pt \\multiply\\glue1 by 2 \\showvalue\\glue1\n",
       {"! Arithmetic overflow.", "> 1.0pt plus 10000.0pt."}},
      {"parameters and registers above 255 take part too",
       "\\linewidth=10pt \\advance\\linewidth by 5pt \\firstpasstolerance=7 "
       "\\multiply\\firstpasstolerance by 3\n"
       "\\integer4000=10 \\divide\\integer4000 by 3 \\integerdef\\n=4001 \\advance\\n by 2\n"
       "\\showvalue\\linewidth \\showvalue\\firstpasstolerance \\showvalue\\integer4000 "
       "\\showvalue\\n\n",
       {"> 15.0pt.", "> 21.", "> 3.", "> 2."}},
      {"something else after the arithmetic command",
       "\\advance\\relax by 1 \\message{went on}\n",
       {"! Cannot use `\\relax' after \\advance.", "went on"}},
  });
}

// The substitution definition exists only when the extension is asked for; it widens the
// range of substituted codes to each code it defines.
TEST(AssignRun, SubstitutionDefinitions) {
  // Codes are shown in hexadecimal, 200 as ^^c8 and 190 as ^^be. The smaller code is defined
  // second on purpose: the maximum must stay at 200 and not follow the latest definition down to
  // 190.
  Doc d;
  d.options = {"-subryl"};
  d.body = "\\tracesubstitutiondefinitions=1 \\charsubdef 200=65 66 \\charsubdef 190 `\\a `\\b\n"
           "\\showvalue\\substitutionmaxcode\n";
  Outcome o = run_doc(d);
  EXPECT_IN_ORDER(o.log, {"New character substitution: ^^c8 = A B",
                          "New character substitution: ^^be = a b", "> 200."});
  // Only the options change. The same body runs again without the extension, and its commands are
  // then unknown names.
  d.options = {};
  o = run_doc(d);
  EXPECT_TRUE(has(o.log, "! Undefined control sequence.")) << o.log;
}

// ---- code tables ----

TEST(AssignRun, CodeTablesRefuseValuesOutOfRange) {
  // Each bound is tried with the largest accepted value and with the one after it, for example
  // 32767 and 32768 for the space factor. Delimiter codes have an upper bound only, 16777215 or 2
  // to the 24th less 1, so -5 is stored as it is. A refused code becomes 0, not the old value. The
  // form `\A still names the character after its category has become 15, because there A is read
  // as the name of a control sequence.
  run_cases({
      {"each table at and past its bound",
       "\\categorycode`\\A=15 \\showvalue\\categorycode`\\A\n"
       "\\categorycode`\\A=16 \\showvalue\\categorycode`\\A\n"
       "\\lowercasecode`\\A=256 \\showvalue\\lowercasecode`\\A\n"
       "\\uppercasecode`\\a=-1 \\showvalue\\uppercasecode`\\a\n"
       "\\spacefactorcode`\\A=32767 \\showvalue\\spacefactorcode`\\A\n"
       "\\spacefactorcode`\\B=32768 \\showvalue\\spacefactorcode`\\B\n"
       "\\mathcode`\\A=32768 \\showvalue\\mathcode`\\A\n"
       "\\mathcode`\\B=32769 \\showvalue\\mathcode`\\B\n"
       "\\delimitercode`\\A=16777215 \\showvalue\\delimitercode`\\A\n"
       "\\delimitercode`\\B=16777216 \\showvalue\\delimitercode`\\B\n"
       "\\delimitercode`\\C=-5 \\showvalue\\delimitercode`\\C\n",
       {"> 15.", "! Invalid code (16), allowed are 0 to 15.", "The code is set to 0 instead.",
        "> 0.", "! Invalid code (256), allowed are 0 to 255.", "> 0.",
        "! Invalid code (-1), allowed are 0 to 255.", "> 0.", "> 32767.",
        "! Invalid code (32768), allowed are 0 to 32767.", "> 0.", "> 32768.",
        "! Invalid code (32769), allowed are 0 to 32768.", "> 0.", "> 16777215.",
        "! Invalid code (16777216), allowed is at most 16777215.", "> 0.", "> -5."}},
      {"a category code takes effect on the next character read",
       "\\categorycode`\\[=1 \\categorycode`\\]=2 \\message[bracket]\n",
       {"bracket"}, 0},
  });
}

// ---- fonts ----

TEST(AssignRun, FontsWithSizeAndScale) {
  // A scale of 1500 gives 15pt, so the font's own size is 10pt. Choosing a font and setting a
  // family font end with the group, but \fontdimension, \hyphencharacter and \skewcharacter belong
  // to the font itself: the values set inside braces are still there afterwards. The hyphen
  // character is taken from its default when the font is loaded, so \a keeps 45, the code of the
  // hyphen, after the default changes to 0. In the third case \b is the last font loaded and may
  // gain a ninth parameter, with the eighth reading 0.0pt; \a may not.
  run_cases({
      {"definitions, identifiers and sizes",
       "\\font\\a=xrtext \\font\\b=xrtext at 20pt \\font\\c=xrtext scaled 1500\n"
       "\\showmeaning\\a \\showmeaning\\b \\showmeaning\\c\n"
       "\\showvalue\\fontdimension6\\b \\showvalue\\fontdimension2\\c \\message{\\fontname\\b}\n",
       {"> \\a=select font xrtext.", "> \\b=select font xrtext at 20.0pt.",
        "> \\c=select font xrtext at 15.0pt.", "> 20.0pt.", "> 4.99998pt.",
        "xrtext at 20.0pt"}},
      {"selecting a font is local; the family fonts",
       "\\font\\a=xrtext \\font\\b=xrtext at 5pt {\\b \\showvalue\\font}\\showvalue\\font\n"
       "\\textfont3=\\a {\\scriptfont3=\\b} \\scriptscriptfont15=\\b\n"
       "\\showvalue\\textfont3 \\showvalue\\scriptfont3 \\showvalue\\scriptscriptfont15\n",
       {"> \\b .", "> \\nullfont .", "> \\a .", "> \\nullfont .", "> \\b ."}},
      {"font dimensions read and set; only the last font loaded grows",
       "\\font\\a=xrtext \\font\\b=xrtext at 12pt\n"
       "\\fontdimension2\\a=4pt \\showvalue\\fontdimension2\\a\n"
       "{\\fontdimension3\\a=1pt}\\showvalue\\fontdimension3\\a\n"
       "\\fontdimension9\\b=3pt \\showvalue\\fontdimension9\\b \\showvalue\\fontdimension8\\b\n"
       "\\fontdimension8\\a=1pt\n",
       {"> 4.0pt.", "> 1.0pt.", "> 3.0pt.", "> 0.0pt.", "! Font \\a has only 7 parameters."}},
      {"hyphen and skew characters",
       "\\defaulthyphencharacter=`- \\font\\a=xrtext \\defaulthyphencharacter=0 "
       "\\font\\b=xrtext at 9pt\n"
       "\\showvalue\\hyphencharacter\\a \\showvalue\\hyphencharacter\\b\n"
       "{\\skewcharacter\\b=65}\\showvalue\\skewcharacter\\b \\showvalue\\skewcharacter\\a\n",
       {"> 45.", "> 0.", "> 65.", "> 0."}},
      {"bad sizes, bad scales and missing fonts",
       "\\font\\e=xrtext at -1pt \\font\\f=xrtext scaled 40000 \\font\\g=nosuchfont\n"
       "\\showmeaning\\g\n",
       {"! Font size must be above 0pt and below 2048pt, not -1.0pt.",
        "! Font scale factor must be from 1 to 32768 (40000).",
        "! Font \\g=nosuchfont cannot be loaded",  // with the generator's reason when it ran
        "> \\g=select font nullfont."}},
  });
}

// ---- the show commands ----

TEST(AssignRun, ShowCommands) {
  run_cases({
      {"meanings of a macro, a primitive, a character, an undefined name",
       "\\def\\m#1#2{#2#1}\\showmeaning\\m \\showmeaning\\relax \\showmeaning a "
       "\\showmeaning\\undefinedname \\showmeaning{\n",
       {"> \\m=macro:\n#1#2->#2#1.", "> \\relax=\\relax.", "> letter a.",
        "> \\undefinedname=undefined.", "> group-opening character {."}},
      {"a register, an internal quantity and a token list",
       "\\integer7=42 \\showvalue\\integer7 \\showvalue\\linewidth \\showvalue\\inputlinenumber\n"
       "\\showtokens{a\\b #}\n",
       {"> 42.", "> 0.0pt.", "> 2.", "> a\\b ##."}},
      {"a box: the display goes to the transcript only",
       "\\font\\a=xrtext \\setbox1=\\hbox{\\a A}\\showbox1 \\boxdisplaydepth=1 \\showbox1 "
       "\\showbox2\n",
       {"> \\box1=\n\\hbox(6.8+0.0)x6.09999 []\n", "! OK.",
        "> \\box1=\n\\hbox(6.8+0.0)x6.09999\n.\\kern-0.1\n.\\a A\n",
        "! OK.", "> \\box2=void", "! OK."}},
      {"the lists, the groups and the conditionals",
       "\\begingroup\\iftrue\\showgroups\\showconditionals\\fi\\endgroup\\showlists "
       "\\showconditionals\n",
       {"### begin-end simple group (level 1) opened at line 2 (\\begingroup)\n### outermost level",
        "### level 1: \\iftrue entered on line 2", "### vertical mode entered at line 0",
        "### no open conditionals"}},
  });
}

// The same box is shown twice, before and after \tracetoterminal is set. The first time the
// terminal gets only the remark about the transcript, the second time the display itself. The
// pieces are checked in order, so a display that came before the remark would not count.
TEST(AssignRun, ShowDisplaysGoToTheTerminalWhenTracingToIt) {
  Doc d;
  d.body = "\\setbox1=\\hbox{}\\showbox1 \\tracetoterminal=1 \\showbox1\n";
  const Outcome o = run_doc(d);
  EXPECT_IN_ORDER(o.out, {"! OK (details in the transcript).", "> \\box1=\n\\hbox(0.0+0.0)x0.0",
                          "! OK."});
  EXPECT_EQ(o.status, 1);
}

// A show never counts towards the error limit of the non-stop modes; 100 real errors do.
TEST(AssignRun, TheErrorLimitCountsRealErrorsOnly) {
  // Each round raises one real error and makes three shows, then starts again while \integer9 is
  // below \integer8. The \expandafter closes the conditional before the next round begins, so open
  // conditionals do not pile up. The macro contains no \endpar, which matters because the limit
  // counts errors without a paragraph end in between.
  const std::string loop =
      "\\integer9=0 \\def\\loop{\\ifnumber\\integer9<\\integer8 \\advance\\integer9 by 1 "
      "\\errormessage{e}\\showvalue\\integer9 \\showmeaning\\loop \\showbox0 "
      "\\expandafter\\loop\\fi}\n";
  // These modes go on after an error without asking. In the remaining one, errorstopmode, each
  // error would wait for an answer.
  for (const char* mode : {"nonstopmode", "batchmode", "scrollmode"}) {
    Doc d;
    d.mode = mode;
    // With 99 rounds there are 99 errors and 297 shows, 396 reports in all. If shows counted, the
    // run would stop long before the final message.
    d.body = loop + "\\integer8=99 \\loop\\say{still going}\n";
    Outcome o = run_doc(d);
    EXPECT_FALSE(has(o.log, "Stopping after 100 errors")) << mode << "\n" << o.log;
    EXPECT_TRUE(has(o.log, "STILL GOING")) << mode;
    EXPECT_EQ(o.status, 1) << mode;

    // One more round brings the hundredth error, which ends the run inside the loop, so the
    // message after it must not appear. Together the two runs pin the limit to exactly 100.
    d.body = loop + "\\integer8=100 \\loop\\say{still going}\n";
    o = run_doc(d);
    EXPECT_TRUE(has(o.log, "! e.")) << mode;
    EXPECT_TRUE(has(o.log, "Stopping after 100 errors without a paragraph end")) << mode << o.log;
    EXPECT_FALSE(has(o.log, "STILL GOING")) << mode;
    EXPECT_EQ(o.status, 1) << mode;
  }
}

// ---- messages and case changes ----

TEST(AssignRun, MessagesWrapAtTheLineWidth) {
  Doc d;
  // "(doc.ryl" leaves 8 columns used: 73 more do not fit (79 - 2), so a new line starts;
  // then 73 + 1 + 3 fit exactly, and the next word does not.
  d.body = "\\message{" + std::string(73, 'a') + "}\\message{bbb}\\message{c}\\def\\x{X}"
           "\\message{\\x\\relax}\n";
  const Outcome o = run_doc(d);
  // The second line ends at column 77, that is 73 letters, a space and bbb; c would need column
  // 79, so it opens a new line. The last message shows that \x is expanded to X, while \relax
  // cannot be expanded and is printed by name with a space after it.
  const std::string want = "(doc.ryl\n" + std::string(73, 'a') + " bbb\nc X\\relax ";
  EXPECT_TRUE(has(o.out, want)) << o.out;
  EXPECT_TRUE(has(o.log, want)) << o.log;
  EXPECT_EQ(o.status, 0);
}

TEST(AssignRun, ErrorMessagesWithTheirHelpInEachMode) {
  const std::string body =
      "\\errormessage{First \\romannumeral 4}\\errormessage{Second}\n"
      "\\uppercase{\\errorhelptokens{My own help.}}\\errormessage{Third}\\errorhelptokens{}\n";
  const std::vector<std::string> want = {
      "! First iv.", "The document raised this error with a message of its own.",
      "to give such an error a help text of its own.", "! Second.",
      "This was another error raised by the document itself.", "! Third.", "MY OWN HELP."};
  // In these modes nobody can ask for help, so it goes straight to the transcript. The first error
  // without a help text gets the long explanation and the second only the short remark.
  for (const char* mode : {"batchmode", "nonstopmode", "scrollmode"}) {
    Doc d;
    d.mode = mode;
    d.body = body;
    const Outcome o = run_doc(d);
    EXPECT_IN_ORDER(o.log, want);
    EXPECT_EQ(o.status, 1) << mode;
    EXPECT_FALSE(has(o.out, "MY OWN HELP.")) << mode << "\n" << o.out;  // help: transcript only
    // Compares two truth values: the terminal must show the error in nonstopmode and scrollmode
    // and must not show it in batchmode.
    EXPECT_EQ(has(o.out, "! Second."), std::string(mode) != "batchmode") << mode << o.out;
  }
  // Stopping at each error: the long help every time, the user's help on request.
  Doc d;
  d.mode = "errorstopmode";
  d.body = body;
  // Answers for three stops. At the first error h gives the help, a second h the remark that there
  // is no more, and the empty line goes on. The second and third errors each take one h and one
  // empty line. A missing line here would shift the later answers to the wrong error.
  d.input = "h\nh\n\nh\n\nh\n\n";
  const Outcome o = run_doc(d);
  EXPECT_IN_ORDER(o.log, {"! First iv.", "? h\nThe document raised this error", "? h\n",
                          "That was all the help there is", "! Second.",
                          "? h\nThe document raised this error", "! Third.", "? h\nMY OWN HELP."});
  EXPECT_TRUE(has(o.out, "MY OWN HELP.")) << o.out;
  EXPECT_EQ(o.status, 1);
}

TEST(AssignRun, CaseChangesLeaveControlSequencesAlone) {
  run_cases({
      {"letters change, control sequences and zero entries do not",
       "\\def\\x{xx}\\uppercase{\\message{abc\\x}}\\lowercasecode`\\Z=0 "
       "\\lowercase{\\message{ABCZ}}\n",
       {"ABCxx abcZ"}, 0},
      {"active characters change as well",
       "\\categorycode`\\~=13 \\categorycode`\\!=13 \\def~{tilde}\\def!{bang}"
       "\\uppercasecode`\\~=`\\! \\uppercase{\\message{~}}\\lowercase{\\message{~}}\n",
       {"bang tilde"}, 0},
      {"the changed list is read again, not expanded first",
       "\\uppercase{\\def\\y{ab}}\\showmeaning\\y\n",
       {"> \\y=macro:\n->AB."}},
  });
}

// ---- the interaction-mode commands ----

TEST(AssignRun, InteractionCommandsSwitchAtOnce) {
  // Mode 1 is the non-stop mode the run starts in. After \batchmode both the message and the error
  // text reach the transcript only, and the assignment \interactionmode=1 brings the terminal back
  // within the same line. A value that names no mode, here 7, is an error and leaves the mode
  // alone, which is why the status is 1 at the end.
  Doc d;
  d.body = "\\say{one}\\showvalue\\interactionmode\\batchmode\\say{two}"
           "\\uppercase{\\errormessage{quiet}}\\interactionmode=1 \\say{three}"
           "\\interactionmode=7\n";
  const Outcome o = run_doc(d);
  EXPECT_TRUE(has(o.out, "ONE")) << o.out;
  EXPECT_TRUE(has(o.out, "> 1.")) << o.out;
  EXPECT_FALSE(has(o.out, "TWO")) << o.out;
  EXPECT_FALSE(has(o.out, "QUIET")) << o.out;
  EXPECT_TRUE(has(o.out, "THREE")) << o.out;
  EXPECT_IN_ORDER(o.log, {"ONE", "> 1.", "TWO", "! QUIET.", "THREE", "! Bad interaction mode (7).",
                          "The value is ignored and the mode stays as it was."});
  EXPECT_EQ(o.status, 1);
}

// ---- the list, page and box quantities ----

TEST(AssignRun, ListPageAndBoxQuantities) {
  run_cases({
      {"the space factor outside a paragraph, the depth inside one",
       "\\spacefactor=1000\\relax \\font\\a=xrtext \\a x\\previousdepth=1pt\\relax\\endpar\n",
       {"! Command \\spacefactor is not allowed in vertical mode.",
        "! Command \\previousdepth is not allowed in horizontal mode."}},
      {"bad space factors and line counts",
       "\\font\\a=xrtext \\a x\\spacefactor=0 \\spacefactor=32768 \\spacefactor=32767 "
       "\\showvalue\\spacefactor \\previouslines=-1 \\previouslines=3 \\showvalue\\previouslines"
       "\\endpar\\showvalue\\previouslines\n",
       {"! Bad space factor (0).", "! Bad space factor (32768).", "> 32767.",
        "! Bad \\previouslines (-1).", "> 3.", "> 4."}},  // the paragraph adds its one line
      {"box dimensions change the box, not a void register",
       "\\setbox1=\\hbox{}\\boxwidth1=5pt {\\boxheight1=2pt}\\boxdepth2=1pt "
       "\\showvalue\\boxwidth1 \\showvalue\\boxheight1 \\showvalue\\boxdepth2\n",
       {"> 5.0pt.", "> 2.0pt.", "> 0.0pt."}},
      {"shapes and penalty arrays",
       "\\paragraphshape=2 1pt 2pt 3pt 4pt \\showvalue\\paragraphshape "
       "\\showvalue\\paragraphshapeindent2 \\showvalue\\paragraphshapelength 5\n"
       "\\clubpenalties=3 10 20 30 \\showvalue\\clubpenalties2 \\showvalue\\clubpenalties9 "
       "\\showvalue\\clubpenalties0\n"
       "\\paragraphshape=-1 \\showvalue\\paragraphshape\n",
       {"> 2.", "> 3.0pt.", "> 4.0pt.", "> 20.", "> 30.", "> 3.", "> 0."}},
      {"the dead cycles and the insert penalties",
       "\\deadcycles=3 {\\insertpenalties=40}\\showvalue\\deadcycles "
       "\\showvalue\\insertpenalties\n",
       {"> 3.", "> 40."}},
  });
}

// The infinity orders of glue (0 finite, 1 fil, 2 fill, 3 filll) read from every source
// of glue, each source with orders of its own so that no source passes on another's.
TEST(AssignRun, GlueOrdersFromEverySource) {
  // The two strings are put in front of a glue value, which they read as their operand. In the
  // expression, doubling the glue leaves its order at 2, and \relax marks where the expression
  // ends. Inside the box the show commands add nothing to the list, so the skip is still the last
  // item for both. In the last case the order 2 is an integer and starts a new dimension with the
  // pt behind it, so \glue4 becomes 2.0pt and takes no stretch from \glue1.
  const std::string orders = "\\showvalue\\gluestretchorder";
  const std::string shrinks = "\\showvalue\\glueshrinkorder";
  run_cases({
      {"written out", orders + " 1pt plus 1fill minus 2fil " + shrinks + " 0pt minus 1filll\n",
       {"> 2.", "> 3."}},
      {"finite glue", "\\glue2=1pt plus 1pt minus 1pt " + orders + "\\glue2 " + shrinks +
                          "\\glue2\n",
       {"> 0.", "> 0."}},
      {"a register", "\\glue1=1pt plus 2fill minus 3filll " + orders + "\\glue1 " + shrinks +
                         "\\glue1\n",
       {"> 2.", "> 3."}},
      {"a parameter", "\\paragraphglue=0pt plus 1fil minus 1filll " + orders +
                          "\\paragraphglue " + shrinks + "\\paragraphglue\n",
       {"> 1.", "> 3."}},
      {"a shorthand", "\\gluedef\\g=7 \\glue7=0pt plus 1filll minus 1fill " + orders + "\\g " +
                          shrinks + "\\g\n",
       {"> 3.", "> 2."}},
      {"a register above 255", "\\glue300=0pt plus 1fil minus 1fill " + orders + "\\glue300 " +
                                   shrinks + "\\glue300\n",
       {"> 1.", "> 2."}},
      {"an expression", "\\glue1=1pt plus 2fill minus 3filll " + orders +
                            "\\glueexpr\\glue1*2\\relax " + shrinks + "\\glueexpr\\glue1\\relax\n",
       {"> 2.", "> 3."}},
      {"the last glue of a list",
       "\\setbox1=\\hbox{\\hskip 0pt plus 1fill minus 1fil " + orders + "\\lastglue " + shrinks +
           "\\lastglue}\n",
       {"> 2.", "> 1."}},
      {"an order read where glue is wanted",
       "\\glue1=0pt plus 1fill \\glue4=\\gluestretchorder\\glue1 pt \\showvalue\\glue4 "
       "\\showvalue\\glue1\n",
       {"> 2.0pt.", "> 0.0pt plus 1.0fill."}},
  });
}

// The count alone must stop the run, as no shape entries follow it. The second count, 2147483647,
// is the largest integer the engine accepts, so a size worked out from it in 32 bits would
// overflow; the expected result is the same orderly report. Since no input is supplied,
// errorstopmode also shows that the stop comes without a prompt.
TEST(AssignRun, AHugeShapeStopsWithTheMemoryOverflow) {
  for (const char* mode : {"nonstopmode", "errorstopmode"}) {
    Doc d;
    d.mode = mode;
    d.body = "\\paragraphshape=1000000000 \\say{not reached}\n";
    const Outcome o = run_doc(d);
    EXPECT_TRUE(has(o.log, "! Out of room: capacity exceeded [main memory size=")) << o.log;
    EXPECT_FALSE(has(o.log, "NOT REACHED"));
    EXPECT_FALSE(has(o.out, "\n? ")) << o.out;  // a fatal stop holds no dialogue
    EXPECT_EQ(o.status, 1);
    d.body = "\\interlinepenalties=2147483647 \\say{not reached}\n";
    EXPECT_TRUE(has(run_doc(d).log, "capacity exceeded [main memory size=")) << mode;
  }
}

// The engine carries out assignments between an accent and its character, so \integer1=4 takes
// effect there. A box assignment is refused at that place and box 1 remains void.
TEST(AssignRun, BoxAssignmentsAreRefusedBetweenAnAccentAndItsCharacter) {
  run_cases({{"inside the assignments after an accent",
              "\\font\\a=xrtext \\a \\accent`\\' \\setbox1=\\hbox{}\\integer1=4 A\\endpar "
              "\\showvalue\\integer1 \\showbox1\n",
              {"! Not allowed here: \\setbox.", "> 4.", "> \\box1=void"}}});
}

// ---- read streams ----

TEST(AssignRun, ReadStreams) {
  const std::string data = "first line\nsecond {group\nacross} lines\n\\a {x} #%\n";
  Doc d;
  d.files["data.ryl"] = data;
  d.body =
      "\\openread3=data \\ifendoffile3 \\message{closed}\\else\\message{open}\\fi\n"
      "\\read3 to\\a \\showmeaning\\a \\read3 to\\b \\showmeaning\\b\n"
      "\\readline3 to\\c \\showmeaning\\c\n"
      "\\read3 to\\d \\showmeaning\\d \\ifendoffile3 \\message{at the end}\\fi\n"
      "\\openread4=data \\closeread4 \\ifendoffile4 \\message{closed again}\\fi\n"
      "\\openread5=missing \\ifendoffile5 \\message{never opened}\\fi\n"
      "\\read5 to\\e \\showmeaning\\e \\read-1 to\\f \\showmeaning\\f\n";
  // Streams 5 and -1 have no open file and fall back to the terminal, which the non-stop modes do
  // not allow. In scrollmode it may be read, and errors still do not stop.
  d.mode = "scrollmode";
  // The first two lines go to \read5, which goes on past its first line because a brace is open,
  // and the third goes to \read-1.
  d.input = "typed {x\n}\nsilent\n";
  const Outcome o = run_doc(d);
  EXPECT_IN_ORDER(o.log, {"open", "> \\a=macro:\n->first line .",
                          "> \\b=macro:\n->second {group across} lines .",
                          "> \\c=macro:\n->\\a {x} #%^^M.", "> \\d=macro:\n->\\endpar .",
                          "at the end", "closed again", "never opened", "\\e=typed {x\n}\n",
                          "> \\e=macro:\n->typed {x } .", "silent", "> \\f=macro:\n->silent ."});
  EXPECT_TRUE(has(o.out, "\n\\e=")) << o.out;     // the prompt names the macro
  EXPECT_FALSE(has(o.out, "\n\\f=")) << o.out;     // a negative stream prompts with nothing
  EXPECT_EQ(o.status, 1);
}

// A read stream opens only what the policy for document reading allows: with a paranoid
// openin_any an absolute name and a name that climbs out of a folder stay closed.
TEST(AssignRun, ReadStreamsFollowTheOpennessPolicy) {
  // The document has to contain the name of its own folder, so the file is written here and not
  // through run_doc. The first stream uses the full path, the second climbs out of sub, and the
  // third uses the plain name.
  const std::string dir = fresh_dir();
  write_file(dir + "/data.ryl", "secret\n");
  // The folder must exist, so that sub/../data leads to a real file and only the policy can keep
  // the second stream closed.
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  write_file(dir + "/doc.ryl",
             prelude + "\\openread1=" + dir + "/data \\openread2=sub/../data \\openread3=data\n"
             "\\ifendoffile1 \\say{one closed}\\fi \\ifendoffile2 \\say{two closed}\\fi "
             "\\ifendoffile3 \\say{three closed}\\fi\n\\stop\n");
  Result r = run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir, {{"openin_any", "p"}});
  // The closing parenthesis right after the second message proves that the third stream did open;
  // otherwise its own message would stand in between.
  EXPECT_TRUE(has(r.out, "ONE CLOSED TWO CLOSED )")) << r.out;
  r = run(bin("xiniryl"), {"-interaction=nonstopmode", "doc"}, dir, {{"openin_any", "a"}});
  // With the open policy the same three names succeed, so nothing is printed between the file name
  // and its closing parenthesis. This run has neither errors nor shows and ends with status 0.
  EXPECT_TRUE(has(r.out, "(doc.ryl )")) << r.out;
  EXPECT_EQ(r.status, 0);
}

// Stream 3 is not open, so the read turns to the terminal. Both modes promise to run without a
// user, and waiting there would hang, so the run ends at once; the line <read 3> in the context
// names the stream.
TEST(AssignRun, ReadingTheTerminalIsFatalInTheNonStopModes) {
  for (const char* mode : {"nonstopmode", "batchmode"}) {
    Doc d;
    d.mode = mode;
    d.body = "\\read3 to\\a \\say{not reached}\n";
    const Outcome o = run_doc(d);
    EXPECT_IN_ORDER(o.log, {"! Emergency stop.", "<read 3>",
                            "Cannot read from the terminal in this interaction mode"});
    EXPECT_FALSE(has(o.log, "NOT REACHED")) << mode;
    EXPECT_EQ(o.status, 1) << mode;
  }
}

// In scrollmode the terminal may be read, so the prompt \g= still appears. Standard input is
// empty, however, and there is nothing to go on with after that.
TEST(AssignRun, TheEndOfTheTerminalWhileReadingAStreamIsFatal) {
  Doc d;
  d.mode = "scrollmode";
  d.body = "\\read16 to\\g \\say{not reached}\n";
  const Outcome o = run_doc(d);
  EXPECT_IN_ORDER(o.log, {"\\g=", "! Emergency stop.", "End of file on the terminal"});
  EXPECT_FALSE(has(o.log, "NOT REACHED"));
  EXPECT_EQ(o.status, 1);
}

// ---- exit status ----

TEST(AssignRun, ExitStatusFollowsTheWorstEvent) {
  // The show commands would raise the status to 1 by themselves, so none is used here. Warnings
  // such as an underfull box or an unclosed group leave it at 0, and a single error makes it 1
  // although the run goes on to its normal end.
  struct StatusCase {
    const char* name;
    std::string body;
    int status;
  } cases[] = {
      {"clean", "\\integer1=2 \\message{hello}\n", 0},
      {"an underfull box: a warning only", "\\setbox1=\\hbox to 10pt{}\n", 0},
      {"the end inside a group: a warning only", "\\begingroup\n", 0},
      {"an error message", "\\errormessage{bad}\n", 1},
      {"an arithmetic overflow", "\\divide\\integer1 by 0\n", 1},
  };
  for (const StatusCase& c : cases) {
    Doc d;
    d.body = c.body;
    const Outcome o = run_doc(d);
    EXPECT_EQ(o.status, c.status) << c.name << "\n" << o.log;
  }
}

// ---- assignment tracing ----

TEST(AssignRun, AssignmentTracingShowsEachChange) {
  // An assignment is traced with the old value before it and the new one after it, or with one
  // reassigning line when both are equal. Switching tracing on therefore shows only the "to" half,
  // and switching it off only the "changing" half. \chardef and \integerdef make the name \relax
  // before they read the number, so \c is traced twice: undefined to \relax, then \relax to
  // \char"41. A shape is shown by its count alone, but a penalty array with its entries as well.
  run_cases({
      {"integers, reassignments, groups and global changes",
       "\\traceassignments=1 \\integer5=3 \\integer5=3 {\\integer5=4 \\global\\integer5=6}"
       "\\traceassignments=0\n",
       {"{to \\traceassignments=1}", "{changing \\integer5=0}", "{to \\integer5=3}",
        "{reassigning \\integer5=3}", "{changing \\integer5=3}", "{to \\integer5=4}",
        "{globally changing \\integer5=4}", "{to \\integer5=6}",
        "{changing \\traceassignments=1}"},
       0},
      {"each region of the equivalents",
       "\\font\\a=xrtext \\traceassignments=1\n"
       "\\dimension2=1pt \\glue3=1pt plus 1fil \\mathglue4=2mu \\tokens7={ab} \\tokens7={}\n"
       "\\def\\m#1{x#1}\\let\\n\\m \\let\\n\\m \\categorycode`\\A=12 \\lowercasecode`\\A=`\\a\n"
       "\\a \\textfont2=\\a \\linewidth=3pt \\paragraphglue=0pt plus 1pt \\glue3=0pt \\glue3=0pt\n"
       "\\outputroutinetokens={\\shipout\\box255}\\paragraphshape 2 1pt 2pt 3pt 4pt "
       "\\interlinepenalties 3 1 2 3 \\clubpenalties 1 5\n"
       "\\setbox1=\\hbox{A}\\delimitercode`\\A=5 \\chardef\\c=65 \\traceassignments=0\n",
       {"{changing \\dimension2=0.0pt}", "{to \\dimension2=1.0pt}",
        "{changing \\glue3=0.0pt}", "{to \\glue3=1.0pt plus 1.0fil}",
        "{changing \\mathglue4=0.0mu}", "{to \\mathglue4=2.0mu}",
        "{changing \\tokens7=}", "{to \\tokens7=ab}", "{changing \\tokens7=ab}", "{to \\tokens7=}",
        "{changing \\m=undefined}", "{to \\m=macro:#1->x#1}", "{changing \\n=undefined}",
        "{to \\n=macro:#1->x#1}", "{reassigning \\n=macro:#1->x#1}",
        "{changing \\categorycode65=11}", "{to \\categorycode65=12}",
        "{reassigning \\lowercasecode65=97}", "{changing current font=\\nullfont}",
        "{to current font=\\a}", "{changing \\textfont2=\\nullfont}", "{to \\textfont2=\\a}",
        "{changing \\linewidth=0.0pt}", "{to \\linewidth=3.0pt}",
        "{changing \\paragraphglue=0.0pt}", "{to \\paragraphglue=0.0pt plus 1.0pt}",
        "{changing \\glue3=1.0pt plus 1.0fil}", "{to \\glue3=0.0pt}",
        "{reassigning \\glue3=0.0pt}", "{changing \\outputroutinetokens=}",
        "{to \\outputroutinetokens={\\shipout \\box 255}}", "{changing \\paragraphshape=0}",
        "{to \\paragraphshape=2}", "{changing \\interlinepenalties=0}",
        "{to \\interlinepenalties=3 1\\", "{to \\clubpenalties=1 5}",
        "{changing \\box1=void}", "{to \\box1=\n\\hbox(", "{changing \\delimitercode65=-1}",
        "{to \\delimitercode65=5}", "{changing \\c=undefined}", "{to \\c=\\relax}",
        "{changing \\c=\\relax}", "{to \\c=\\char\"41}"},
       0},
      {"registers above 255",
       "\\traceassignments=1 \\integer300=9 \\integer300=9 \\dimension300=2pt \\glue300=3pt "
       "\\glue300=\\glue300 \\tokens300={t} \\setbox300=\\hbox{} {\\mathglue300=1mu} "
       "\\global\\integer301=1 \\integerdef\\i=300 \\traceassignments=0\n",
       {"{changing \\integer300=0}", "{to \\integer300=9}", "{reassigning \\integer300=9}",
        "{changing \\dimension300=0.0pt}", "{to \\dimension300=2.0pt}",
        "{changing \\glue300=0.0pt}", "{to \\glue300=3.0pt}", "{reassigning \\glue300=3.0pt}",
        "{changing \\tokens300=}", "{to \\tokens300=t}", "{changing \\box300=void}",
        "{to \\box300=\n\\hbox(0.0+0.0)x0.0}", "{changing \\mathglue300=0.0mu}",
        "{to \\mathglue300=1.0mu}", "{globally changing \\integer301=0}", "{to \\integer301=1}",
        "{changing \\i=undefined}", "{to \\i=\\relax}", "{changing \\i=\\relax}",
        "{to \\i=\\integer300}"},
       0},
  });
}

// Without the star on the first line \traceassignments does not exist, so using it is an ordinary
// error and the run continues.
TEST(AssignRun, AssignmentTracingNeedsExtendedMode) {
  run_cases({{"compatibility mode", "\\traceassignments=1 \\integer1=2\n",
              {"! Undefined control sequence."}}},
            false);
}

// ---- the error dialogue, fed through standard input ----

struct DialogueCase {
  const char* name;
  // Each line of input answers one request of the engine, be it the question mark, the insert>
  // prompt or a terminal read, and an empty line lets the run go on. When the lines run out during
  // a dialogue the run stops, so the count of lines has to match the stops in body.
  std::string body, input;
  std::vector<std::string> log;  // pieces of the transcript, in order
  std::vector<std::string> out = {};  // pieces of the terminal output, in order
  std::vector<std::string> absent = {};  // texts that must be nowhere in the transcript
  // No row changes this, since each body raises an error or uses a show command, including those
  // that then run to their normal end.
  int status = 1;
};

TEST(AssignRun, TheErrorDialogue) {
  const std::string err = "\\errormessage{oops}";
  // Deletions count tokens: \message{a} is four, the command, two braces and a letter, so 4 leaves
  // \message{b} next and 12 removes three whole messages. In "1x" only the digit counts, and one
  // token goes. Inserted text is read before the rest of the line, hence "ins after". The string
  // with the invalid character is split after \x7f because a b directly behind it would be taken
  // as a further hexadecimal digit.
  const DialogueCase cases[] = {
      {"an empty response goes on", err + "\\message{after}\n", "\n",
       {"! oops.", "? \n", "after"}, {"? "}},
      {"help, then the already-helped text",
       err + "\\message{after}\n", "h\nH\n\n",
       {"? h\nThe document raised this error", "? H\nThat was all the help there is",
        "The input shown above is where the engine noticed the error", "after"}, {}},
      {"deleting tokens", err + "\\message{a}\\message{b}\n", "4\n\n",
       {"? 4\nline 2 \\errormessage{oops}\\message{a}\n", "\\message{b}", "? \nb"}, {},
       {"a b"}},
      {"deleting twelve, then the after-deletion help",
       err + "\\message{1}\\message{2}\\message{3}\\message{kept}\n", "12\nh\n\n",
       {"? 12\n", "? h\nThe tokens are gone; the input now goes on as shown above", "kept"}, {},
       {"1 2", "2 3"}},
      {"a second byte that is no digit", err + "\\undefinedname\\say{b}\n", "1x\n\n",
       {"? 1x\n", "? \nB"}, {}, {"! Undefined control sequence."}},
      {"no deletions while an invalid character is reported", "a\x7f" "b\n", "W\n1\n\n",
       {"! Character of the invalid category skipped.", "? W\nPress Enter to go on",
        "  X to stop the run now\n? 1\nPress Enter to go on"},
       {}, {"a number from 1 to 99"}},
      {"a show waits for the user, with help of its own", "\\showmeaning\\relax\n", "h\n\n",
       {"> \\relax=\\relax.", "? h\nThis is no real error: the show command did what was asked."}},
      {"deleting none still shows the context", err + "\\message{a}\n", "0\n\n",
       {"? 0\nline 2 \\errormessage{oops}\n", "\\message{a}", "? \na"}, {}},
      {"inserting the rest of the line", err + "\\message{after}\n", "I\\message{ins}\n",
       {"? I\\message{ins}", "ins after"}, {}},
      {"inserted text stands in the context with a space for the letter",
       err + "\n", "I\\undefinedname\n\n",
       {"? I\\undefinedname\n! Undefined control sequence.\n<typed>  \\undefinedname\n"}},
      {"inserting after a prompt", err + "\\message{after}\n", "I\n\\message{ins}\n",
       {"? I\ninsert>\\message{ins}", "ins after"}, {"insert>"}},
      {"an unknown response shows the menu, with editing offered in a file",
       err + "\n", "W\n\n",
       {"Press Enter to go on, or answer with one of these:",
        "  S to scroll, R to run without stops, Q to run quietly, E to edit the file",
        "  a number from 1 to 99 to delete that many tokens of the input,",
        "  X to stop the run now"},
       {}},
      {"quiet: the rest goes to the transcript only",
       err + "\\errormessage{second}\\say{later}\n", "Q\n",
       {"OK, switching to \\batchmode for the rest of the run", "! second.", "LATER"},
       {"OK, switching to \\batchmode"}},
      {"run without stops", err + "\\errormessage{second}\\say{later}\n", "R\n",
       {"OK, switching to \\nonstopmode for the rest of the run", "! second.", "LATER"},
       {"OK, switching to \\nonstopmode for the rest of the run", "! second.", "LATER"}},
      {"scroll: errors no longer stop, but the terminal may still be read",
       err + "\\errormessage{second}\\read1 to\\x \\showmeaning\\x\n", "S\ntyped\n",
       {"OK, switching to \\scrollmode for the rest of the run", "! second.", "\\x=typed",
        "> \\x=macro:\n->typed ."},
       {}},
      {"stop now", err + "\\say{not reached}\n", "X\n", {"? X"}, {}, {"NOT REACHED"}},
      {"the end of the terminal during the dialogue", err + "\\say{not reached}\n", "",
       {"! oops.", "! Emergency stop.", "End of file on the terminal"}, {}, {"NOT REACHED"}},
      {"the user's help text", "\\errorhelptokens{See the manual, page 3.}" + err + "\n",
       "H\n\n", {"? H\nSee the manual, page 3."}, {"See the manual, page 3."}},
      {"a document switching to the non-stop mode stops prompting",
       "\\nonstopmode" + err + "\\message{after}\n", "",
       {"! oops.", "after"}, {}},
  };
  // The terminal is checked apart from the transcript because the two differ after Q: the rest of
  // the run goes to the transcript alone. Rows with an empty list for the terminal pass that check
  // without looking at it.
  for (const DialogueCase& c : cases) {
    Doc d;
    d.mode = "errorstopmode";
    d.body = c.body;
    d.input = c.input;
    const Outcome o = run_doc(d);
    EXPECT_EQ(o.status, c.status) << c.name << "\n" << o.out;
    EXPECT_EQ(missing_in_order(o.log, c.log), "") << c.name << "\n" << o.log;
    EXPECT_EQ(missing_in_order(o.out, c.out), "") << c.name << "\n" << o.out;
    for (const std::string& a : c.absent) EXPECT_FALSE(has(o.log, a)) << c.name << ": " << a;
  }
}

// Each error answers "H" with help about itself, never with lines written for another
// message: the first two lines shown after the response, for errors whose help used to be
// borrowed or shared.
TEST(AssignRun, EachErrorAnswersHelpWithItsOwnLines) {
  // The two help lines are kept in one string with their line breaks, so they are compared as one
  // unbroken block that has to follow the response directly.
  struct HelpCase {
    const char* name;
    std::string body;
    std::string message;  // the error's first line
    std::string help;     // the first two help lines
  };
  // Two rows set category codes themselves, since the prelude gives & and $ no special meaning.
  // Where a value is out of range, as in \char300, the help has to name the replacement used for
  // that very command.
  const HelpCase cases[] = {
      {"a negation before no conditional", "\\unless\\relax\n",
       "! Cannot use `\\unless' before `\\relax'.",
       "Only a conditional can be negated, and the case conditional cannot\n"
       "The negation is dropped and the token after it is read as it stands\n"},
      {"an alignment character outside an alignment", "\\categorycode`\\&=4 &\n",
       "! Misplaced alignment tab character &.",
       "This alignment character stands outside an alignment, or inside one\n"
       "where braces keep it out of every entry; it is ignored.\n"},
      {"a row end outside an alignment", "\\rowend\n", "! Misplaced \\rowend.",
       "This alignment command appears outside an alignment,\n"
       "or inside one where braces make it belong to no entry.\n"},
      {"a math skip without mu", "\\categorycode`\\$=3 $\\mathskip 3pt$\n", "! Unknown unit of measure (mu assumed).",
       "Math glue and math kerns are measured in mu\nThe engine uses mu instead\n"},
      {"a kern taken from the empty main list", "\\removekern\n",
       "! Command \\removekern is not allowed in vertical mode.",
       "The kerns of the main vertical list have gone to the page already.\n"
       "The command is ignored; a kern of the opposite width cancels the last one.\n"},
      {"a character code out of range", "\\char300\n", "! Character code out of range (300).",
       "A character code lies between 0 and 255\nThe engine uses character code 0 instead\n"},
      {"an insertion class out of range", "\\insert300{}\n", "! Bad insertion class (300).",
       "An insertion class lies between 0 and 255\nThe engine uses class 0 instead\n"},
      {"a definition whose body lacks its brace", "\\def\\a#1}\n",
       "! A left brace is missing before the body of the definition.",
       "The parameter text ended with a right brace\n"
       "The engine ends the definition here with an empty body\n"},
  };
  for (const HelpCase& c : cases) {
    Doc d;
    d.mode = "errorstopmode";
    d.body = c.body;
    // One H for the error under test. The empty lines after it let the run go on past that stop
    // and past further errors the same body may lead to.
    d.input = "H\n\n\n\n";
    const Outcome o = run_doc(d);
    // The message must come before the response, and the help right after it. The exit status is
    // left out, as only the wording matters here.
    EXPECT_EQ(missing_in_order(o.log, {c.message, "? H\n" + c.help}), "") << c.name << "\n" << o.log;
  }
}

TEST(AssignRun, QuietModeStopsTheTerminalAfterTheModeName) {
  Doc d;
  d.mode = "errorstopmode";
  d.body = "\\errormessage{oops}\\say{later}\n";
  // A small q is accepted just like the capital letter.
  d.input = "q\n";
  const Outcome o = run_doc(d);
  EXPECT_TRUE(has(o.out, "OK, switching to \\batchmode")) << o.out;
  // The switch takes effect in the middle of the sentence: the mode name is still printed on the
  // terminal, the words after it are not.
  EXPECT_FALSE(has(o.out, "for the rest of the run")) << o.out;
  EXPECT_FALSE(has(o.out, "LATER")) << o.out;
  EXPECT_EQ(o.status, 1);
}

TEST(AssignRun, EditingEndsTheRunAndCallsTheEditorWithTheFileAndLine) {
  Doc d;
  d.mode = "errorstopmode";
  d.body = "\n\\errormessage{oops}\\say{not reached}\n";
  d.input = "e\n";
  // The editor is replaced by a command that writes down what it was given: %d becomes the line
  // number and %s the file name. It runs in the folder of the document, where the test can find
  // edited.txt.
  d.env["RYLEDIT"] = "echo %d %s > edited.txt";
  const Outcome o = run_doc(d);
  EXPECT_EQ(o.status, 1) << o.out;
  EXPECT_FALSE(has(o.log, "NOT REACHED"));
  // The test has to end here when the file is missing, because the lines below read it.
  ASSERT_TRUE(file_exists(o.dir + "/edited.txt")) << o.out;
  const std::string edited = read_file(o.dir + "/edited.txt");
  EXPECT_EQ(edited.substr(0, 2), "3 ") << edited;
  EXPECT_TRUE(has(edited, "doc.ryl")) << edited;
}

// An interrupt (the signal a terminal's interrupt key sends) stops an endless loop and holds
// the dialogue; tokens cannot be deleted there. The shell keeps standard input for the
// engine it starts in the background, and signals it once the document has made the file
// "ready" just before its loop: however slow the start, the loop is then running.
TEST(AssignRun, AnInterruptHoldsTheDialogueWithoutDeletions) {
  // The document opens and closes an output file, both at once because of \immediate, and then
  // enters a macro that calls itself for ever. The loop prints nothing and raises no error, so
  // only a signal can bring up the dialogue.
  const std::string dir = fresh_dir();
  write_file(dir + "/doc.ryl", prelude +
                                   "\\immediate\\openwrite1=ready \\immediate\\closewrite1\n"
                                   "\\def\\l{\\l}\\l\n\\stop\n");
  // A shell without job control gives a background command an empty standard input, so the
  // original one is saved as descriptor 3 and handed over. "$0" is the engine's path, the argument
  // after the script. The signal goes to timeout, which passes it on to the engine it started. The
  // wait for the file is bounded by 1200 rounds of 0.05 seconds, about a minute, like the limit on
  // the engine itself. The final wait makes the engine's status the status of the shell.
  const std::string script =
      "exec 3<&0; timeout 60 \"$0\" doc <&3 & p=$!; n=0; "
      "until ls | grep -q '^ready' || [ $n -ge 1200 ]; do sleep 0.05; n=$((n+1)); done; "
      "kill -INT $p; wait $p";
  // W is not a valid answer and brings up the menu, whose lines can then be checked for the
  // missing deletion entry; X ends the run.
  Result r = run("/bin/sh", {"-c", script, bin("xiniryl")}, dir, {}, "W\nX\n");
  const std::string log = transcript(dir);
  EXPECT_IN_ORDER(log, {"! Interrupted.", "? W\nPress Enter to go on",
                        "  X to stop the run now\n? X"});
  EXPECT_FALSE(has(log, "a number from 1 to 99")) << log;
  EXPECT_EQ(r.status, 1) << r.out;
}

// Patterns belong to the initialising variant: a run from a format reports them with help
// that says so, skips their text, and keeps a pending after-assignment token for the next
// assignment.
TEST(AssignRun, PatternsAreRefusedOutsideTheInitialisingVariant) {
  // Two runs share this folder: the first dumps the prelude's definitions as the format mk, the
  // second loads it. Without the format file the second run would say nothing about patterns, so
  // its absence ends the test.
  const std::string dir = fresh_dir();
  write_file(dir + "/mk.ryl", prelude + "\\dumpformat\n");
  Result r = run(bin("xiniryl"), {"*mk"}, dir);
  ASSERT_TRUE(file_exists(dir + "/mk.xfmt")) << r.out;
  // The prelude is not repeated here, because the format already holds \say and the category
  // codes.
  write_file(dir + "/doc.ryl",
             "\\def\\x{\\say{x}}\\afterassignment\\x\\patterns{a1b}\\say{between}"
             "\\integer1=1 \\say{end}\n\\stop\n");
  r = run(bin("xvirryl"), {"&mk", "doc"}, dir, {}, "h\n\n");
  const std::string log = transcript(dir);
  // The order BETWEEN X END shows both rules: the refused \patterns did not set off the saved \x,
  // and \integer1=1 did, before the last message.
  EXPECT_IN_ORDER(log, {"! Patterns can be loaded only by the initialising variant.",
                        "? h\nA run from a format uses the patterns the format holds; these are "
                        "skipped\nLoad them in the document that is dumped as the format\n",
                        "BETWEEN X END"});
  EXPECT_EQ(r.status, 1) << r.out;
}

// Only the terminal is being read: editing is not offered, and "E" shows the menu.
TEST(AssignRun, EditingIsRefusedWhileOnlyTheTerminalIsRead) {
  // No file is named: the first line is itself the undefined command, so there is no file and line
  // to hand to an editor. The output is checked directly, since no doc file gives the transcript
  // its name.
  const std::string dir = fresh_dir();
  Result r = run(bin("xiniryl"), {"\\undefinedname"}, dir, {}, "E\n\n");
  EXPECT_TRUE(has(r.out, "Press Enter to go on, or answer with one of these:")) << r.out;
  // The line break belongs to the check: the menu line has to end after Q, where the entry for
  // editing would otherwise follow.
  EXPECT_TRUE(has(r.out, "  S to scroll, R to run without stops, Q to run quietly\n")) << r.out;
  EXPECT_FALSE(has(r.out, "E to edit the file")) << r.out;
  EXPECT_EQ(r.status, 1);
}

}  // namespace
