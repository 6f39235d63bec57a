/*
 * Checks how a list of words is carried out as one command. A first word that names a manager
 * command decides how the rest is read; otherwise each word is taken as an action or logged as
 * unknown. The fixture's tests look at the result, the log and configChanged, which shows whether
 * SORT was selected. The remaining tests compare the command table and the action words with the
 * help text, so that these stay in step.
 */
#include "app/command_interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/action_order.h"

#include "manager/help_text.h"
#include "manager/manager_commands.h"
#include "manager/manager_test_support.h"

namespace qv {
namespace {

using Words = std::vector<std::string>;

class CommandInterpreterTest : public ::testing::Test {
 protected:
  CommandResult Execute(const Words& words) {
    return ExecuteCommand(t.run, t.entry, t.outputs, words);
  }
  // Empty directories of a configuration that was read, so that the actions run.
  void ConfigureDirectories() {
    // The directories are really made, as the actions look into them; being empty, they give the
    // actions nothing to log.
    for (const char* d : {"in", "hold", "net"}) t.dir.MakeDir(d);
    t.run.config.inbound = t.dir / "in/";
    t.run.config.holdDir = t.dir / "hold/";
    t.run.config.netmail = t.dir / "net/";
  }
  test::InterpreterRun t;
};

// Unknown words do not spoil the result, which stays kCommandOk. Giving SORT twice, in different
// letter case, is no error.
TEST_F(CommandInterpreterTest, UnknownWordsAreLoggedAndTheOthersStillRun) {
  ConfigureDirectories();
  EXPECT_EQ(Execute({"FOO", "sort", "Sort", "TICK", "add"}), kCommandOk);
  EXPECT_TRUE(t.run.configChanged);
  // A manager command counts only as the first word.
  EXPECT_EQ(t.LogLines(), (Words{"Unknown command line argument 'FOO'",
                                 "Unknown command line argument 'add'"}));
}

TEST_F(CommandInterpreterTest, EveryActionWordIsKnown) {
  ConfigureDirectories();
  EXPECT_EQ(Execute({"kill", "TICK", "Zorp", "REQUEST", "unpack", "PATCH", "SORT"}), kCommandOk);
  EXPECT_TRUE(t.LogLines().empty());
}

// The three actions that need directories share a single log line, and SORT takes effect all the
// same.
TEST_F(CommandInterpreterTest, NoActionRunsWithoutTheDirectories) {
  // The defaults of a configuration that was not read.
  t.entry.configPath = "none.cfg";
  EXPECT_EQ(Execute({"TICK", "ZORP", "KILL", "SORT"}), kCommandOk);
  EXPECT_EQ(t.LogLines(), (Words{"Configuration none.cfg was not read; no action runs"}));
  EXPECT_TRUE(t.run.configChanged);
  t.run.configChanged = false;
  EXPECT_EQ(Execute({"SORT"}), kCommandOk);
  // Still the one line from the first call: SORT alone adds no complaint about the configuration.
  EXPECT_EQ(t.LogLines().size(), 1u);
}

TEST_F(CommandInterpreterTest, NoWordsDoNothing) {
  EXPECT_EQ(Execute({}), kCommandOk);
  EXPECT_FALSE(t.run.configChanged);
}

// Words after HELP are not read as actions, so SORT leaves configChanged alone.
TEST_F(CommandInterpreterTest, HelpPrintsTheTextAndRunsNothing) {
  EXPECT_EQ(Execute({"HELP", "SORT"}), kCommandOk);
  EXPECT_FALSE(t.run.configChanged);
  EXPECT_EQ(t.Console(), std::string(HelpText()));
  EXPECT_TRUE(t.LogLines().empty());
}

// The cases lie just outside the accepted counts where there are two limits: DESCRIBE takes
// exactly two words after it, so one and three are refused. QUERY with TICK shows that an action
// word behind a manager command counts as a surplus argument. Only help accepts any surplus here.
TEST_F(CommandInterpreterTest, ManagerCommandWordCounts) {
  const struct {
    Words words;
    int result;
  } cases[] = {
      {{"ADD"}, kCommandSyntaxError},
      {{"DESCRIBE", "A"}, kCommandSyntaxError},
      {{"DESCRIBE", "A", "b", "c"}, kCommandSyntaxError},
      {{"addcrc"}, kCommandSyntaxError},
      {{"REMOVECRC"}, kCommandSyntaxError},
      {{"SETDAYS", "3"}, kCommandSyntaxError},
      {{"HATCH", "A"}, kCommandSyntaxError},
      {{"HATCH", "A", "/R:x", "f", "g"}, kCommandSyntaxError},
      {{"SEND", "1:2/3"}, kCommandSyntaxError},
      {{"RESCAN", "A"}, kCommandSyntaxError},
      {{"RESCAN", "A", "1:2/3", "1.1.93", "x"}, kCommandSyntaxError},
      {{"QUERY", "1:2/3", "TICK"}, kCommandSyntaxError},
      {{"LIST"}, kCommandSyntaxError},
      {{"UNLINKED", "a", "b"}, kCommandSyntaxError},
      {{"ANNOUNCE", "1.1.93"}, kCommandSyntaxError},
      {{"REMOVE"}, kCommandSyntaxError},
      {{"Register", "A"}, kCommandSyntaxError},
      {{"help", "a", "b", "c"}, kCommandOk},
  };
  for (const auto& c : cases) EXPECT_EQ(Execute(c.words), c.result) << c.words[0];
  // A refused command changes nothing and selects no action.
  EXPECT_FALSE(t.run.configChanged);
}

TEST(ManagerCommands, MatchedInAnyLetterCase) {
  for (const char* name : {"add", "Describe", "ADDCRC", "removecrc", "SetDays", "hatch", "send",
                           "rescan", "query", "list", "unlinked", "announce", "remove",
                           "REGISTER", "Help"})
    EXPECT_NE(FindManagerCommand(name), nullptr) << name;
  // Action words are not in this table, and a name must match as a whole: ADDX is not taken for
  // ADD.
  EXPECT_EQ(FindManagerCommand("TICK"), nullptr);
  EXPECT_EQ(FindManagerCommand("ADDX"), nullptr);
}

// Every manager command and action word has its line, and every line fits a
// console 80 columns wide.
TEST(HelpText, NamesEveryCommandWithinTheWidth) {
  const std::string text(HelpText());
  ASSERT_TRUE(text.starts_with("Available commands:\n"));
  // The loop below relies on this. Without a final line end, find would give npos, end + 1 would
  // wrap to 0 and the loop would start over for ever.
  ASSERT_TRUE(text.ends_with("\n"));
  std::vector<std::string> lines;
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
  }
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79u) << line;
    // A tab is one character but may fill several columns, which would make the length check above
    // meaningless.
    EXPECT_EQ(line.find_first_of("\t\r"), std::string::npos) << line;
  }
  const auto hasLine = [&](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(start); });
  };
  for (const char* command : {"ADD", "DESCRIBE", "ADDCRC", "REMOVECRC", "SETDAYS", "HATCH",
                              "SEND", "RESCAN", "QUERY", "LIST", "UNLINKED", "ANNOUNCE",
                              "REMOVE", "register"}) {
    ASSERT_NE(FindManagerCommand(command), nullptr) << command;
    // The blank after the name keeps the line of ADDCRC from passing for that of ADD. The
    // comparison heeds letter case, so "register" is listed above just as the help text prints it.
    EXPECT_TRUE(hasLine("  " + std::string(command) + " ")) << command;
  }
  EXPECT_TRUE(hasLine("  help"));
  for (const char* word : {"KILL", "TICK", "ZORP", "REQUEST", "UNPACK", "PATCH", "SORT"}) {
    // Ties this list to the interpreter: each word must be a known action before its help is
    // checked.
    ASSERT_TRUE(ActionWordBit(word)) << word;
    EXPECT_NE(text.find("[" + std::string(word) + "]"), std::string::npos) << word;
    EXPECT_TRUE(hasLine("    " + std::string(word) + " ")) << word;
  }
}

// The name is looked up in any letter case, but the line comes back as the help text spells it.
// Action words have no usage line, with or without their brackets.
TEST(HelpText, UsageLinesOfTheCommands) {
  EXPECT_EQ(UsageLine("add"), "ADD [flags]addr area_or_group+");
  EXPECT_EQ(UsageLine("QUERY"), "QUERY addr");
  EXPECT_EQ(UsageLine("RESCAN"), "RESCAN area|ALL addr [date]");
  EXPECT_EQ(UsageLine("REMOVE"), "REMOVE addr area_or_group+");
  EXPECT_EQ(UsageLine("register"), "register area_or_group label");
  EXPECT_EQ(UsageLine("TICK"), std::nullopt);
  EXPECT_EQ(UsageLine("[KILL]"), std::nullopt);
}

}  // namespace
}  // namespace qv
