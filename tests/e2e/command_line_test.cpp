// The command line as a sysop types it, run by the real program: options
// anywhere, unknown options refused before any work, the exit code and
// standard error of commands that could not be carried out, the quiet run,
// and the help text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/tick_node.h"
#include "manager/help_text.h"

namespace qv::test {
namespace {

const std::string kData = TestBytes(3000, 7);

// A node with one file waiting in the inbound; logFile says whether the
// configuration names a log.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUpNode(bool logFile = true) {
    node.Configure();
    if (!logFile) {
      std::string text = node.dir().Read("quarvelt.cfg");
      text.erase(text.find("LogFile"), text.find("\r\n", text.find("LogFile")) + 2 -
                                           text.find("LogFile"));
      node.dir().Write("quarvelt.cfg", text);
    }
    node.Arrive("A.ZIP", kData);
    node.ArriveTic("A.TIC", node.UplinkTic("A.ZIP", kData));
  }
  // The program with exactly these arguments, in the node's directory.
  ProcessResult Run(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{BinaryPath("quarvelt")};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, node.dir().path(), {"TZ=UTC"});
  }
  std::string Cfg() const { return node.Path("quarvelt.cfg"); }
  bool Stored() const { return node.dir().Exists("areas/test/A.ZIP"); }
  // The stored file and its dupe entry go, so that it can arrive again.
  void Unstore() const {
    ASSERT_EQ(::unlink(node.Path("areas/test/A.ZIP").c_str()), 0);
    ASSERT_EQ(::unlink(node.Path("dupes/TEST.DUP").c_str()), 0);
  }

  TickNode node;
};

TEST_F(CommandLineTest, UnknownOptionEndsTheRunBeforeAnyWork) {
  const std::vector<std::vector<std::string>> lines = {
      {"--dry-run", "TICK"}, {"TICK", "-v"}, {"-x"}, {"TICK", "--quiet=yes"}};
  for (const auto& words : lines) {
    SCOPED_TRACE(words[0] + " " + (words.size() > 1 ? words[1] : ""));
    SetUpNode();
    std::vector<std::string> args{"-C" + Cfg()};
    args.insert(args.end(), words.begin(), words.end());
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.exitCode, 64);
    const std::string option = words[0][0] == '-' ? words[0] : words[1];
    EXPECT_EQ(r.err.rfind("quarvelt: unknown option '" + option + "'\nUsage: quarvelt ", 0), 0u)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Stored());
    EXPECT_FALSE(node.dir().Exists("quarvelt.log"));
    EXPECT_FALSE(node.dir().Exists("quarvelt.cfg.lock"));
  }
}

TEST_F(CommandLineTest, PlainUnknownWordIsLoggedAndTheRunGoesOn) {
  SetUpNode();
  const ProcessResult r = Run({"-C" + Cfg(), "FOO", "TICK"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Stored());
  EXPECT_TRUE(HasLine(LogMessages(node), "Unknown command line argument 'FOO'"));
}

TEST_F(CommandLineTest, ConfigurationOptionAnywhereAndWordsAfterTwoDashes) {
  const std::vector<std::vector<std::string>> lines = {
      {"TICK", "-C" + node.Path("quarvelt.cfg")},
      {"TICK", "-c", node.Path("quarvelt.cfg")},
      {"-q", "TICK", "-C", node.Path("quarvelt.cfg"), "--"},
  };
  for (const auto& args : lines) {
    SCOPED_TRACE(args[1]);
    SetUpNode();
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Stored());
    Unstore();
  }
  // After "--" a word that begins with '-' is a command word.
  SetUpNode();
  const ProcessResult r = Run({"-C" + Cfg(), "--", "DESCRIBE", "TESTAREA", "-best-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(node.dir().Read("quarvelt.cfg").find("Area       TESTAREA " + node.Path("areas/test/") +
                                                 " -best- "),
            std::string::npos);
}

// Each command that cannot be carried out ends the run with 65, never with
// an AfterAnnounce or AfterRequest code, and is named on standard error
// also without a log (and with -q).
TEST_F(CommandLineTest, CommandThatCannotBeCarriedOutEndsWithItsCodeOnStandardError) {
  const struct {
    std::vector<std::string> words;
    std::string err;
    bool logged = true;  // the queries and the usage lines are never logged
  } cases[] = {
      {{"ADD", "2:240/77", "TESTAREA"}, "Can't add unknown user 2:240/77\n"},
      {{"ADD", "2:240/4", "NOAREA"}, "Can't add user 2:240/4 to unknown area NOAREA\n"},
      {{"REMOVE", "2:240/77", "TESTAREA"}, "Can't remove unknown user 2:240/77\n"},
      {{"SETDAYS", "5", "NOAREA"}, "Area NOAREA is unknown\n"},
      {{"QUERY"}, "Wrong words for QUERY; usage: QUERY addr\n", false},
      {{"QUERY", "2:240/77"}, "Unknown user 2:240/77\n", false},
      {{"SEND", "2:240/77", "A.ZIP"}, "Can't send to unknown user '2:240/77'\n"},
      {{"@cmds.txt"}, "Can't open cmd-file cmds.txt (missing)\n"},
  };
  for (const bool logFile : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.words[0] + (logFile ? " with a log" : " without a log"));
      SetUpNode(logFile);
      std::string text = node.dir().Read("quarvelt.cfg");
      node.dir().Write("quarvelt.cfg", "AfterAnnounce 1\r\nAfterRequest 2\r\n" + text);
      std::vector<std::string> args{"-C" + Cfg()};
      if (logFile) args.push_back("-q");
      args.insert(args.end(), c.words.begin(), c.words.end());
      const ProcessResult r = Run(args);
      EXPECT_EQ(r.exitCode, 65);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.out, "");
      if (logFile && c.logged) {
        EXPECT_NE(node.Log().find(c.err.substr(0, c.err.size() - 1)), std::string::npos);
      }
    }
  }
  // Carried out, the same command ends with 0.
  SetUpNode(false);
  const ProcessResult r = Run({"-C" + Cfg(), "ADD", "2:240/4", "TESTAREA"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(CommandLineTest, QuietRunWritesTheLogAndShowsNothing) {
  SetUpNode();
  const ProcessResult r = Run({"-q", "-C" + Cfg(), "TICK"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Stored());
  EXPECT_TRUE(HasLine(LogMessages(node), "Processing file 'A.ZIP' in area 'TESTAREA' (control file A.TIC)"))
      << node.Log();
  // Without -q the same lines are shown.
  Unstore();
  SetUpNode();
  EXPECT_NE(Run({"-C" + Cfg(), "TICK"}).out.find("Processing file 'A.ZIP'"), std::string::npos);
}

TEST_F(CommandLineTest, HelpNamesEveryOptionAndEveryCommand) {
  const ProcessResult r = Run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option : {"-C config", "-q, --quiet", "--check", "--version", "-h, --help",
                             "QUARVELT_CONFIG"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  for (const char* command : {"ADD", "DESCRIBE", "ADDCRC", "REMOVECRC", "SETDAYS", "HATCH",
                              "SEND", "RESCAN", "QUERY", "LIST", "UNLINKED", "ANNOUNCE", "REMOVE",
                              "register", "help"})
    EXPECT_NE(r.out.find("\n  " + std::string(command)), std::string::npos) << command;
  for (const char* word : {"KILL", "TICK", "ZORP", "REQUEST", "UNPACK", "PATCH", "SORT"})
    EXPECT_NE(r.out.find("\n    " + std::string(word) + " "), std::string::npos) << word;
  EXPECT_TRUE(r.out.ends_with(std::string(HelpText())));
  // Anywhere on the line, and without a configuration.
  EXPECT_EQ(Run({"TICK", "-h"}).out, r.out);
}

TEST_F(CommandLineTest, CheckRefusesExitCodesTheCallerCouldNotTellApart) {
  const struct {
    const char* setting;
    std::string says;
  } cases[] = {
      {"AfterAnnounce 65", "AfterAnnounce 65 is an exit code of Quarvelt's own (64, 65, 75, 78)"},
      {"AfterRequest 78", "AfterRequest 78 is an exit code of Quarvelt's own (64, 65, 75, 78)"},
      {"AfterRequest 75", "AfterRequest 75 is an exit code of Quarvelt's own (64, 65, 75, 78)"},
      {"AfterRequest 256", "AfterRequest 256 is no exit code (0 to 255)"},
      {"AfterAnnounce 3", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    node.Configure(std::string(c.setting) + "\r\n");
    const ProcessResult r = Run({"-C" + Cfg(), "--check"});
    if (c.says.empty()) {
      EXPECT_EQ(r.out.find("exit code"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.exitCode, 78);
      EXPECT_NE(r.out.find(c.says + "\n"), std::string::npos) << r.out;
    }
  }
  node.Configure();
  const ProcessResult words = Run({"-C" + Cfg(), "--check", "TICK"});
  EXPECT_EQ(words.exitCode, 64);
  EXPECT_EQ(words.err.rfind("quarvelt: --check takes no command words\n", 0), 0u) << words.err;
}

}  // namespace
}  // namespace qv::test
