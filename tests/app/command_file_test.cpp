/*
 * Checks how a file of commands is cut into lines and words and carried out line by line. The
 * first tests call SplitCommandLine alone; the fixture's tests write a real file, execute it and
 * compare the log, standard error and the configChanged flag. The last group builds its own run on
 * a fake environment so that a read can fail at a chosen point.
 */
#include "app/command_file.h"

#include <gtest/gtest.h>

#include "manager/manager_test_support.h"
#include "support/fake_env.h"

namespace qv {
namespace {

using Words = std::vector<std::string>;

// A quote opens a quoted word only at the start of a word, so ab"cd" keeps its quotes. The closing
// quote ends the word even with no blank after it, and a missing one lets the word run to the end
// of the line. The character 0x1a separates words like a blank, but is kept inside quotes.
TEST(SplitCommandLine, QuotingRules) {
  const struct {
    std::string line;
    Words words;
  } cases[] = {
      {"", {}},
      {" \t\x1a ", {}},
      {"TICK kill", {"TICK", "kill"}},
      {"DESCRIBE UPLOADS \"New uploads here\"", {"DESCRIBE", "UPLOADS", "New uploads here"}},
      {"\"quoted text\"x", {"quoted text", "x"}},
      {"ab\"cd\"", {"ab\"cd\""}},
      {"\"open to the end", {"open to the end"}},
      {"\"\" x", {"", "x"}},
      {"\"a\tb\x1a" "c\"", {"a\tb\x1a" "c"}},
      {"; remark", {";", "remark"}},
      {";remark", {";remark"}},
  };
  for (const auto& c : cases) {
    const auto words = SplitCommandLine(c.line);
    ASSERT_TRUE(words.has_value()) << c.line;
    EXPECT_EQ(*words, c.words) << c.line;
  }
}

// The loop makes w0 to w19, exactly twenty words. A twenty-first gives no result at all rather
// than a shortened list, while trailing blanks start no new word.
TEST(SplitCommandLine, MoreThanTwentyWordsAreRefused) {
  std::string line;
  for (int i = 0; i < 20; ++i) line += " w" + std::to_string(i);
  EXPECT_EQ(SplitCommandLine(line)->size(), kMaxCommandWords);
  EXPECT_FALSE(SplitCommandLine(line + " w20").has_value());
  EXPECT_TRUE(SplitCommandLine(line + "   ").has_value());
}

class CommandFileTest : public ::testing::Test {
 protected:
  CommandResult Execute(const std::string& text) {
    t.dir.Write("cmds.txt", text);
    return ExecuteCommandFile(t.run, t.entry, t.outputs, t.dir / "cmds.txt");
  }
  test::InterpreterRun t;
};

TEST_F(CommandFileTest, SyntaxErrorsNameTheirLine) {
  EXPECT_NE(Execute("SORT\n\nhelp\nQUERY\r\nDESCRIBE only two\nQUERY 1:2/3 extra"), kCommandOk);
  const std::string file = t.dir / "cmds.txt";
  EXPECT_EQ(t.LogLines(), (Words{"Syntax error in line 4 of cmd-file " + file,
                                 "Can't describe unknown area only",
                                 "Syntax error in line 6 of cmd-file " + file}));
  EXPECT_TRUE(t.run.configChanged);
  EXPECT_EQ(t.Console().rfind("Available commands:\n", 0), 0u);
  // What could not be carried out is also shown on standard error.
  EXPECT_EQ(t.Errors(), "Syntax error in line 4 of cmd-file " + file +
                            "\nCan't describe unknown area only\nSyntax error in line 6 of cmd-file " +
                            file + "\n");
}

TEST_F(CommandFileTest, FileOfCommandsThatWereCarriedOutIsOk) {
  EXPECT_EQ(Execute("SORT\n\nhelp\n;remark\n"), kCommandOk);
  EXPECT_EQ(t.Errors(), "");
}

TEST_F(CommandFileTest, SemicolonLinesAreWordsLikeAnyOther) {
  Execute(";remark\n");
  EXPECT_EQ(t.LogLines(), (Words{"Unknown command line argument ';remark'"}));
}

// SORT and the letters a to t make 21 words, one too many, so the SORT in front is not carried out
// either.
TEST_F(CommandFileTest, LineOfTooManyWordsIsNotCarriedOut) {
  Execute("SORT  a b c d e f g h i j k l m n o p q r s t\n");
  EXPECT_FALSE(t.run.configChanged);
  ASSERT_EQ(t.LogLines().size(), 1u);
  EXPECT_EQ(t.LogLines()[0].rfind("Syntax error in line 1 of cmd-file ", 0), 0u);
}

TEST_F(CommandFileTest, LongLinesComeInPiecesOfAThousand) {
  // The word SORT starts the second piece, which counts as line 2.
  Execute(std::string(1000, ' ') + "SORT\nQUERY\n");
  EXPECT_TRUE(t.run.configChanged);
  ASSERT_EQ(t.LogLines().size(), 1u);
  EXPECT_EQ(t.LogLines()[0].rfind("Syntax error in line 3 of cmd-file ", 0), 0u);
}

// What a read error cut off is no line: the piece before it is not carried
// out (here SORT out of SORTX), nor is anything after it.
TEST(CommandFileFaults, ReadErrorEndsTheFileWithoutItsCutLine) {
  test::TempDir dir;
  const std::string blanks(500, ' ');
  // The first 1024 bytes read end right after "SORT".
  const std::string text = blanks + "\n" + blanks + "\n" + std::string(18, ' ') + "SORTX\nSORT\n";
  ASSERT_EQ(text.find("SORTX") + 4, BufFile::kBufferSize);
  dir.Write("cmds.txt", text);
  test::FakeEnv env;
  RunContext run(env, nullptr, nullptr);
  OutboundSession out;
  run.log.Open(dir / "quarvelt.log");
  env.Spare(dir / "quarvelt.log");
  // The first read has to succeed, so that SORT is already in the buffer when the second fails.
  env.FailOperation(2, test::FakeEnv::kFaultRead);
  AnnounceQueue announcements;
  RobotReplies replies;
  RunEntry entry;
  EXPECT_EQ(ExecuteCommandFile(run, entry, CommandOutputs{out, announcements, replies},
                               dir / "cmds.txt"),
            kCommandNotCarriedOut);
  EXPECT_TRUE(env.OperationFailed());
  // Covers both the cut SORT and the complete SORT line after it.
  EXPECT_FALSE(run.configChanged);
  const std::string log = dir.Read("quarvelt.log");
  // The operator / binds before +, so the line end is simply part of the text joined to the
  // directory.
  EXPECT_NE(log.find(" Can't read cmd-file " + dir / "cmds.txt\r\n"), std::string::npos) << log;
}

TEST_F(CommandFileTest, MissingFileDoesNothingButIsLogged) {
  EXPECT_EQ(ExecuteCommandFile(t.run, t.entry, t.outputs, t.dir / "none.txt"),
            kCommandNotCarriedOut);
  EXPECT_EQ(t.LogLines(), (Words{"Can't open cmd-file " + t.dir / "none.txt" + " (missing)"}));
}

}  // namespace
}  // namespace qv
