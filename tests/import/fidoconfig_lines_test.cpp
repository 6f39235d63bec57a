// The lines of a fidoconfig setup as the keywords see them: comments,
// joined lines, variables, conditions and includes as the library reads
// them, and a clear error for what it refuses or a hostile file makes.
#include "import/fidoconfig_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_fidoconfig_files.h"

namespace qv {
namespace {

using test::MemoryFidoconfigFiles;

// What one read leaves behind, flattened to plain strings so that a test can compare it whole and
// print it when it fails.
struct Read {
  std::vector<std::string> lines;
  std::vector<std::string> notes;  // FormatNote of each
  int errors = 0;
};

// ReadFidoLines fills notes while it reads, so the notes and the error count are copied only after
// the loop has taken the lines.
Read ReadAll(MemoryFidoconfigFiles& files, const std::string& path = "/etc/fido/config") {
  ImportNotes notes;
  Read read;
  for (const FidoLine& line : ReadFidoLines(files, path, notes)) read.lines.push_back(line.text);
  for (const ImportNote& note : notes.all()) read.notes.push_back(FormatNote(note));
  read.errors = notes.errors();
  return read;
}

// The text is stored under the path that ReadAll takes by default. That is why the notes expected
// below say "config:N" and why [configdir] becomes /etc/fido/. Without an environment argument no
// outside variable is set.
Read ReadText(const std::string& text, std::map<std::string, std::string> environment = {}) {
  MemoryFidoconfigFiles files;
  files.files["/etc/fido/config"] = text;
  files.environment = std::move(environment);
  return ReadAll(files);
}

bool AnyNoteHas(const Read& read, const std::string& part) {
  for (const std::string& note : read.notes)
    if (note.find(part) != std::string::npos) return true;
  return false;
}

// name becomes part of the test's name, so it has to be unique in its table and made of letters,
// digits or underscores.
struct LinesCase {
  const char* name;
  const char* text;
  std::vector<std::string> lines;
};

class FidoLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(FidoLines, ReadAsTheLibraryReadsThem) {
  // NODE is the one outside variable the table may count on; IfdefIfndef needs it set and NOPE
  // unset.
  const Read read = ReadText(GetParam().text, {{"NODE", "/srv/fido"}});
  // Only errors are ruled out here; a warning would not fail a case.
  EXPECT_EQ(read.errors, 0) << ::testing::PrintToString(read.notes);
  EXPECT_EQ(read.lines, GetParam().lines);
}

// Blanks decide much in this table. In "A a#b c" the # is inside a word and stays, while in "B a
// #b" it follows a blank and starts a comment. A backslash joins lines only after a blank, and the
// blanks on both sides survive: "/p " and "  2:1/1" give three blanks between them. A carriage
// return is dropped even inside a line, so "B 2\rx" becomes "B 2x". In NestedInsideFalse,
// [UNDEFINED] raises no error because its block is not being read.
const LinesCase kLinesCases[] = {
    {"Comments",
     "# a whole line\n  # indented\nSysop John # after the value\nA a#b c\nB a #b\nC x\t#\n",
     {"Sysop John", "A a#b c", "B a #b", "C x"}},
    {"LineEndsAndBlankLines", "A 1\r\n\r\n   \r\nB 2\rx\n", {"A 1", "B 2x"}},
    {"JoinedLines", "FileArea X /p \\\n  2:1/1 \\\n-r\nNext\n", {"FileArea X /p   2:1/1 -r", "Next"}},
    {"BackslashWithoutBlankJoinsNothing", "A c:\\\nB\n", {"A c:\\", "B"}},
    {"JoinedLastLine", "A 1 \\\n", {"A 1"}},
    {"SetAndExpand",
     "set DIR=/fido\nset Quoted = \"two  words\" rest\nInbound [dir]/in\nName [QUOTED]|\n",
     {"Inbound /fido/in", "Name two  words|"}},
    {"SetEmptyTakesAway", "set A=1\nset A=\nifdef A\nX\nelse\nY\nendif\n", {"Y"}},
    {"EnvironmentAndOwnVariables",
     "Inbound [NODE]/in\nOs [OS]\nModule [module]\nDir [configdir]\nEscapes [[] [#] [`]\n",
     {"Inbound /srv/fido/in", "Os UNIX", "Module htick", "Dir /etc/fido/", "Escapes [ # `"}},
    {"BracketWithoutEndStays", "A [not closed\n", {"A [not closed"}},
    {"IfElse", "if [OS]==unix\nA\nelse\nB\nendif\nif not [OS]==UNIX\nC\nelse\nD\nendif\n",
     {"A", "D"}},
    {"IfNotEqual", "if [OS] != DOS\nA\nendif\n", {"A"}},
    {"ElseIfChain",
     "set M=two\nif [M]==one\nA\nelseif [M]==two\nB\nelif [M]==two\nC\nelse\nD\nendif\n",
     {"B"}},
    {"IfdefIfndef", "ifdef NODE\nA\nendif\nifndef NODE\nB\nendif\nifndef NOPE\nC\nendif\n",
     {"A", "C"}},
    {"NestedInsideFalse",
     "if [OS]==DOS\nif [OS]==UNIX\nA\nelse\nB\nendif\nUses [UNDEFINED]\nelse\nC\nendif\n",
     {"C"}},
    {"IfInCapitals", "IF [OS]==UNIX\nA\nELSE\nB\nENDIF\n", {"A"}},
    {"CommentChar", "CommentChar ;\nA 1 ; gone\nB 2 # kept\n; gone too\n", {"A 1", "B 2 # kept"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FidoLines, ::testing::ValuesIn(kLinesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The library reads =~ the wrong way round; the import does the same (so
// that it sees what the node sees) and says so.
TEST(FidoLinesPatterns, MatchIsReadAsTheLibraryReadsItAndNoted) {
  const Read read = ReadText(
      "set A=hello\nif [A] =~ hel*\nMatched\nelse\nNotMatched\nendif\n"
      "if [A] !~ hel*\nBangMatched\nendif\n");
  EXPECT_EQ(read.lines, (std::vector<std::string>{"NotMatched", "BangMatched"}));
  EXPECT_TRUE(AnyNoteHas(read, "config:2: warning: =~ holds when the text does not match"));
  EXPECT_EQ(read.errors, 0);
}

struct ErrorCase {
  const char* name;
  const char* text;
  const char* note;  // a part of the note expected
  // The lines still handed on despite the problem, which shows how far one bad line reaches.
  std::vector<std::string> lines;
};

class FidoLinesErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FidoLinesErrors, AreNamedWithTheirLine) {
  // No environment is passed, so a name such as FIDO is undefined. The error count is not checked,
  // since some cases expect only a warning.
  const Read read = ReadText(GetParam().text);
  EXPECT_TRUE(AnyNoteHas(read, GetParam().note)) << ::testing::PrintToString(read.notes);
  EXPECT_EQ(read.lines, GetParam().lines);
}

// A bad line is left out and reading goes on after it. An if or ifdef that cannot be judged counts
// as false but still opens a block, so its endif finds a partner and only B is left. In SecondElse
// the stray else does not switch the block back on: B and C are both dropped and A alone remains.
// A block left open at the end gives a warning at the line of its if, and its lines are kept.
const ErrorCase kErrorCases[] = {
    {"UndefinedVariable", "A 1\nInbound [FIDO]/in\nB 2\n",
     "config:2: error: variable [FIDO] is not defined", {"A 1", "B 2"}},
    {"UndefinedInIf", "if [FIDO]==x\nA\nendif\nB\n", "config:1: error: variable [FIDO]", {"B"}},
    {"CommandIsNeverRun", "Name `touch /tmp/qv-should-not-exist`\nB\n",
     "config:1: Name: holds a command in backquotes, which the import never runs", {"B"}},
    {"CommandInSet", "set A=`hostname`\nB [A]\n", "config:1: error: holds a command", {}},
    {"ElseWithoutIf", "else\nA\n", "config:1: error: else without its if", {"A"}},
    {"EndifWithoutIf", "endif\n", "config:1: error: endif without its if", {}},
    {"ElseIfWithoutIf", "elseif [OS]==UNIX\n", "config:1: error: elseif without its if", {}},
    {"SecondElse", "if [OS]==UNIX\nA\nelse\nB\nelse\nC\nendif\n",
     "config:5: error: else without its if", {"A"}},
    {"IfWithoutOperator", "if [OS]\nA\nendif\nB\n", "config:1: error: if without ==", {"B"}},
    {"IfdefWithoutName", "ifdef  \nA\nendif\nB\n", "config:1: error: ifdef without its condition",
     {"B"}},
    {"SetWithoutEquals", "set A\n", "config:1: error: set without '='", {}},
    {"IfWithoutEndif", "A\nif [OS]==UNIX\nB\n",
     "config:2: warning: if without its endif", {"A", "B"}},
    {"BadCommentChar", "CommentChar X\nA # still a comment\n",
     "config:1: warning: CommentChar takes one of", {"A"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FidoLinesErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FidoLinesHostile, NulInTheMiddleOfALine) {
  // The length of 10 must be given, because a string built from the bare literal would end at the
  // NUL. It counts two bytes for A, six for the line with the NUL and two for D, so it has to
  // change with the text.
  const Read read = ReadText(std::string("A\nB \0 C\nD\n", 10));
  EXPECT_TRUE(AnyNoteHas(read, "config:2: error: line holds a NUL byte"));
  EXPECT_EQ(read.lines, (std::vector<std::string>{"A", "D"}));
}

TEST(FidoLinesHostile, HugeLineStopsTheRead) {
  // With "B " in front the line is two bytes over the limit.
  const Read read = ReadText("A 1\nB " + std::string(kMaxFidoLineBytes, 'x') + "\nC 3\n");
  EXPECT_TRUE(AnyNoteHas(read, "config:2: error: line longer than"));
  // Unlike a line with a NUL, an overlong line ends the whole read: C 3 is missing although
  // nothing is wrong with it.
  EXPECT_EQ(read.lines, std::vector<std::string>{"A 1"});
}

TEST(FidoLinesHostile, EndlessJoinedLinesStop) {
  std::string text;
  // Each piece adds 8 bytes before its backslash, so kMaxFidoLineBytes / 8 + 10 of them pass the
  // limit together while each stays short by itself. The limit has to hold for the joined line,
  // not just for the lines in the file.
  for (size_t i = 0; i < kMaxFidoLineBytes / 8 + 10; ++i) text += "abcdefg \\\n";
  const Read read = ReadText(text);
  // A joined line is named by the line it starts on, however many lines follow.
  EXPECT_TRUE(AnyNoteHas(read, "config:1: error: line longer than"));
}

// Variables that double at every set line would fill the memory.
TEST(FidoLinesHostile, ExpansionThatGrowsWithoutEndStops) {
  std::string text = "set A=xxxxxxxxxxxxxxxx\n";
  // 16 bytes doubled 40 times would be 2^44 bytes, about 17 terabytes, so the test can finish only
  // if the growth is cut off early.
  for (int i = 0; i < 40; ++i) text += "set A=[A][A]\n";
  text += "Name [A]\n";
  const Read read = ReadText(text);
  EXPECT_TRUE(AnyNoteHas(read, "bytes with its variables put in"));
  EXPECT_GE(read.errors, 1);
}

TEST(FidoLinesHostile, DeepNestingStops) {
  std::string text;
  // The <= opens one block more than kMaxConditionDepth. Every condition is true, so only the
  // limit can keep A out of the result.
  for (int i = 0; i <= kMaxConditionDepth; ++i) text += "if [OS]==UNIX\n";
  text += "A\n";
  const Read read = ReadText(text);
  EXPECT_TRUE(AnyNoteHas(read, "if blocks nested deeper than"));
  EXPECT_TRUE(read.lines.empty());
}

TEST(FidoLinesIncludes, IncludedFilesAreReadInPlace) {
  MemoryFidoconfigFiles files;
  // AREAS is set before the include that uses it, and the comment behind the include must not
  // become part of the file name.
  files.files["/etc/fido/config"] =
      "A 1\nset AREAS=/etc/fido/areas\ninclude [AREAS]   # the file areas\nD 4\n";
  // [configdir] ends in a slash, so links follows it directly. D 4 coming last shows that reading
  // returns to the outer file where it left off.
  files.files["/etc/fido/areas"] = "B 2\ninclude [configdir]links\n";
  files.files["/etc/fido/links"] = "C 3\n";
  const Read read = ReadAll(files);
  EXPECT_EQ(read.errors, 0) << ::testing::PrintToString(read.notes);
  EXPECT_EQ(read.lines, (std::vector<std::string>{"A 1", "B 2", "C 3", "D 4"}));
}

TEST(FidoLinesIncludes, AnIfMayEndInTheFileThatIncluded) {
  MemoryFidoconfigFiles files;
  // The condition opened in part is false and stays open past the end of that file. It therefore
  // drops B in the including file until the endif there closes it.
  files.files["/etc/fido/config"] = "include /etc/fido/part\nB\nendif\nC\n";
  files.files["/etc/fido/part"] = "if [OS]==DOS\nA\n";
  const Read read = ReadAll(files);
  EXPECT_EQ(read.errors, 0);
  EXPECT_EQ(read.lines, std::vector<std::string>{"C"});
}

TEST(FidoLinesIncludes, ProblemsAreErrorsNamingTheIncludingLine) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    const char* note;
  };
  // In Loop the note names /b, since the include that closes the circle is there. Twice is no
  // circle, yet a file already read is refused as well.
  const Case cases[] = {
      {"Missing", {{"/c", "include /missing\nA\n"}}, "/c:1: error: can't open include file /missing"},
      {"Loop",
       {{"/c", "include /b\n"}, {"/b", "include /c\n"}},
       "/b:1: error: include of /c makes a loop"},
      {"Itself", {{"/c", "A\ninclude /c\n"}}, "/c:2: error: include of /c makes a loop"},
      {"Twice",
       {{"/c", "include /b\ninclude /b\n"}, {"/b", "B\n"}},
       "/c:2: error: /b is included a second time"},
      {"NoName", {{"/c", "include\n"}}, "/c:1: error: include without a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFidoconfigFiles files;
    files.files = c.files;
    // Starting at /c makes the expected notes begin with "/c:".
    const Read read = ReadAll(files, "/c");
    EXPECT_TRUE(AnyNoteHas(read, c.note)) << ::testing::PrintToString(read.notes);
    EXPECT_GE(read.errors, 1);
  }
}

TEST(FidoLinesIncludes, DeepIncludesStop) {
  MemoryFidoconfigFiles files;
  // Makes kMaxIncludeDepth + 1 files, each including the next. The last names a file that does not
  // exist, but the test wants the note about depth.
  for (int i = 0; i <= kMaxIncludeDepth; ++i)
    files.files["/f" + std::to_string(i)] = "include /f" + std::to_string(i + 1) + "\n";
  const Read read = ReadAll(files, "/f0");
  EXPECT_TRUE(AnyNoteHas(read, "includes nested deeper than"));
}

TEST(FidoLinesIncludes, MissingFirstFile) {
  MemoryFidoconfigFiles files;
  const Read read = ReadAll(files, "/nowhere/config");
  // No line was read, so the note gives the path without a line number.
  EXPECT_TRUE(AnyNoteHas(read, "/nowhere/config: error: can't read /nowhere/config: missing"));
  EXPECT_TRUE(read.lines.empty());
}

}  // namespace
}  // namespace qv
