// The program entry and the run sequence, run as the real program on a node
// laid out in a temp directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/config_reader.h"
#include "manager/help_text.h"
#include "platform/env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::ProcessResult;
using test::RunProgram;
using test::TempDir;

class RunSequenceTest : public ::testing::Test {
 protected:
  RunSequenceTest() {
    for (const char* d : {"in", "hold", "netmail", "files", "work"}) dir.MakeDir(d);
    configPath = dir / "quarvelt.cfg";
  }

  // A configuration in the writer's own layout, so that SORT leaves it alone.
  std::string Config(const std::string& extra = "") const {
    return "Address        2:240/100\r\n"
           "Inbound        " + dir.path() + "in/\r\n"
           "LogFile        " + dir.path() + "quarvelt.log\r\n"
           "HoldDir        " + dir.path() + "hold/\r\n"
           "NetMail        " + dir.path() + "netmail/\r\n" + extra +
           "AnnCount       20\r\n"
           "\r\n"
           "User Bob pw 2:240/200\r\n"
           "\r\n"
           "Group Fido\r\n"
           "Area       FILES " + dir.path() + "files/ Files 2:240/200 \r\n";
  }

  ProcessResult Run(std::vector<std::string> args, const std::string& program = "") {
    args.insert(args.begin(), program.empty() ? test::BinaryPath("quarvelt") : program);
    return RunProgram(args, dir / "work", {"TZ=UTC"});
  }

  // Log lines without their time stamps.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    if (!dir.Exists("quarvelt.log")) return lines;
    const std::string text = dir.Read("quarvelt.log");
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find("\r\n", start);
      lines.push_back(text.substr(start + 15, end - start - 15));
      start = end + 2;
    }
    return lines;
  }

  TempDir dir;
  std::string configPath;
};

TEST_F(RunSequenceTest, NoArgumentsReadsTheConfigurationBesideTheProgram) {
  ASSERT_EQ(::symlink(test::BinaryPath("quarvelt").c_str(), (dir / "quarvelt").c_str()), 0);
  dir.Write("QUARVELT.CFG", Config());
  const ProcessResult r = Run({}, dir / "quarvelt");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  // The log was opened, so the configuration was read; nothing was rewritten.
  EXPECT_TRUE(dir.Exists("quarvelt.log"));
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(dir.Read("QUARVELT.CFG"), Config());
}

TEST_F(RunSequenceTest, ConfigurationOptionInEitherCase) {
  dir.Write("quarvelt.cfg", Config());
  EXPECT_EQ(Run({"-c" + configPath, "TICK"}).exitCode, 0);
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(Run({"-C" + configPath, "FOO", "kill"}).exitCode, 0);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Unknown command line argument 'FOO'"}));
}

TEST_F(RunSequenceTest, OptionAloneRunsNoCommand) {
  dir.Write("quarvelt.cfg", Config());
  const ProcessResult r = Run({"-C" + configPath});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(dir.Exists("quarvelt.log"));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(RunSequenceTest, CommandFileRunsAndLaterWordsAreIgnored) {
  dir.Write("quarvelt.cfg", Config() + "Area B /b B\r\n");
  dir.Write("cmds", "FOO\n\nSORT\nQUERY\n");
  const ProcessResult r = Run({"-C" + configPath, "@" + dir.path() + "cmds", "BAR"});
  // The QUERY line could not be carried out.
  EXPECT_EQ(r.exitCode, 65);
  const std::string cmds = dir.path() + "cmds";
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Unknown command line argument 'FOO'",
                                                  "Syntax error in line 4 of cmd-file " + cmds}));
  // SORT from the file rewrote the configuration, in order.
  EXPECT_EQ(dir.Read("quarvelt.cfg"),
            Config().substr(0, Config().find("Area")) + "Area       B /b/ B \r\n" +
                Config().substr(Config().find("Area")));
}

TEST_F(RunSequenceTest, SortRewritesTheFileAndTheAreaList) {
  const std::string extra = "AreaFile       " + dir.path() + "areas.bbs\r\n" +
                            "AreaTemplate   " + dir.path() + "areas.tpl\r\n";
  dir.Write("areas.tpl", "%t %d\n");
  dir.Write("quarvelt.cfg",
            "areafile " + dir.path() + "areas.bbs\n"
            "AREATEMPLATE " + dir.path() + "areas.tpl\n"
            "Address 2:240/100\nInbound " + dir.path() + "in\nLogFile " + dir.path() +
            "quarvelt.log\nHoldDir " + dir.path() + "hold\nNetmail " + dir.path() + "netmail\n" +
            "User Bob pw 2:240/200\nGroup Fido\nArea FILES " + dir.path() +
            "files Files 2:240/200\n");
  ASSERT_EQ(::chmod(configPath.c_str(), 0640), 0);
  const ProcessResult r = Run({"-C" + configPath, "sort"});
  EXPECT_EQ(r.exitCode, 0);
  std::string expected = Config();
  expected.insert(expected.find("AnnCount"), extra);
  EXPECT_EQ(dir.Read("quarvelt.cfg"), expected);
  struct stat st;
  ASSERT_EQ(::stat(configPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Read("areas.bbs"), "FILES Files\r\n");
}

TEST_F(RunSequenceTest, UnreadableConfigurationEndsTheRunWithTheConfigurationExitCode) {
  // Without a configuration the inbound is empty, which would be the
  // directory the program was started in: what lies there stays untouched.
  dir.Write("work/ARRIVED.TIC", "Area FILES\r\nFile arrived.zip\r\nFrom 2:240/200\r\n");
  dir.Write("work/arrived.zip", "data");
  dir.Write("work/00000001.ZRP", "data");
  const std::string none = dir.path() + "none.cfg";
  const ProcessResult missing = Run({"-C" + none, "SORT", "TICK", "ZORP"});
  EXPECT_EQ(missing.exitCode, 78);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "Can't read configuration file " + none + "\n");
  EXPECT_EQ(dir.List("work"),
            (std::vector<std::string>{"00000001.ZRP", "ARRIVED.TIC", "arrived.zip"}));
  // Nothing is written in place of a configuration that was never read.
  EXPECT_FALSE(dir.Exists("none.cfg"));
  const ProcessResult directory = Run({"-C" + dir.path() + "files", "SORT"});
  EXPECT_EQ(directory.exitCode, 78);
  EXPECT_TRUE(dir.List("files").empty());
}

TEST_F(RunSequenceTest, RewriteThatTheReaderWouldCutIsNotMade) {
  // An Area line the reader takes, which grows past its limit in the
  // writer's layout (wider keyword column, a slash after the path).
  std::string links;
  while (links.size() + dir.path().size() + 40 < kMaxConfigLine) links += " 2:240/200";
  const std::string head = "Area FILES " + dir.path() + "files ";
  const std::string area =
      head + std::string(kMaxConfigLine - head.size() - links.size(), 'F') + links;
  ASSERT_EQ(area.size(), kMaxConfigLine);
  const std::string config = Config() + area + "\r\n";
  dir.Write("quarvelt.cfg", config);
  const ProcessResult r = Run({"-C" + configPath, "SORT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(dir.Read("quarvelt.cfg"), config);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Can't write configuration file " + configPath,
                            "  a line would be longer than " +
                                std::to_string(kMaxConfigLine) + " characters: " +
                                ("Area       FILES " + dir.path() + "files/").substr(0, 40) +
                                "...",
                            // Every batch would write it: none is written.
                            "Nothing more is taken in by this run: what arrived waits for a later "
                            "one"}));
}

TEST_F(RunSequenceTest, SyntaxErrorEndsTheRunBeforeAnything) {
  dir.Write("quarvelt.cfg", "Address 2:240/100\nBogus line\n");
  const ProcessResult r = Run({"-C" + configPath, "SORT"});
  EXPECT_EQ(r.exitCode, 78);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Syntax error in line 2 of configuration file " + configPath +
                       "\n  Bogus line\n");
  EXPECT_EQ(dir.Read("quarvelt.cfg"), "Address 2:240/100\nBogus line\n");
}

TEST_F(RunSequenceTest, GarbageConfigurationIsASyntaxError) {
  std::string garbage;
  for (int i = 0; i < 70000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  dir.Write("quarvelt.cfg", garbage);
  const ProcessResult r = Run({"-C" + configPath, "SORT"});
  EXPECT_EQ(r.exitCode, 78);
  EXPECT_EQ(r.err.rfind("Syntax error in line ", 0), 0u) << r.err;
  EXPECT_EQ(dir.Read("quarvelt.cfg"), garbage);
}

TEST_F(RunSequenceTest, HelpText) {
  dir.Write("quarvelt.cfg", Config());
  const ProcessResult r = Run({"-C" + configPath, "help", "SORT"});
  EXPECT_EQ(r.exitCode, 0);
  // What the text says is the help module's own (tests/manager): here the
  // program prints it whole and nothing else.
  EXPECT_EQ(r.out, HelpText());
  // help ran alone: SORT was not an action here.
  EXPECT_EQ(dir.Read("quarvelt.cfg"), Config());
}

TEST_F(RunSequenceTest, RefusedCommandOnTheCommandLineShowsItsUsage) {
  dir.Write("quarvelt.cfg", Config());
  const ProcessResult r = Run({"-C" + configPath, "query", "1:2/3", "TICK"});
  EXPECT_EQ(r.exitCode, 65);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Wrong words for query; usage: QUERY addr\n");
}

TEST_F(RunSequenceTest, LogThatCannotBeOpened) {
  std::string config = Config();
  config.replace(config.find(dir.path() + "quarvelt.log"), (dir.path() + "quarvelt.log").size(),
                 dir.path() + "no/such/dir/quarvelt.log");
  dir.Write("quarvelt.cfg", config);
  const ProcessResult r = Run({"-C" + configPath, "FOO"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "Can't open logfile " + dir.path() +
                       "no/such/dir/quarvelt.log (missing); messages go to the console only\n");
  // Every later message still reaches the console.
  EXPECT_EQ(r.out, "Unknown command line argument 'FOO'\n");
}

TEST_F(RunSequenceTest, SecondRunWaitsAndReadsTheConfigurationAfresh) {
  dir.Write("quarvelt.cfg", Config());
  auto lock = DefaultEnv().LockRun(configPath + ".lock", std::chrono::seconds(5));
  ASSERT_TRUE(lock);
  const auto start = std::chrono::steady_clock::now();
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // What the first run leaves behind must be what the second one reads.
    dir.Write("quarvelt.cfg", Config() + "Area B /b B\r\n");
    lock.reset();
  });
  const ProcessResult r = Run({"-C" + configPath, "SORT"});
  holder.join();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_NE(dir.Read("quarvelt.cfg").find("Area       B /b/ B \r\n"), std::string::npos);
}

// A run that cannot have the run lock does nothing and says so with an exit
// code of its own, so that a cron job sees it: here a symbolic link stands
// where the lock file belongs.
TEST_F(RunSequenceTest, RunWithoutTheLockEndsWithItsOwnExitCode) {
  dir.Write("quarvelt.cfg", Config());
  dir.Write("elsewhere", "");
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (configPath + ".lock").c_str()), 0);
  const ProcessResult r = Run({"-C" + configPath, "SORT"});
  EXPECT_EQ(r.exitCode, 75);
  EXPECT_EQ(r.err, "Can't take the run lock " + configPath + ".lock; giving up\n");
  EXPECT_FALSE(dir.Exists("quarvelt.log"));
}

}  // namespace
}  // namespace qv
