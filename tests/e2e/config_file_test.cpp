// The configuration file as the sysop keeps it: comment lines that the
// program's own rewrites keep where the sysop wrote them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "app/config_location.h"
#include "core/msg_base.h"
#include "platform/env.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

class ConfigFileTest : public ::testing::Test {
 protected:
  ConfigFileTest() {
    for (const char* d : {"in", "hold", "netmail", "files"}) dir.MakeDir(d);
  }

  ProcessResult Run(const std::vector<std::string>& words) const {
    std::vector<std::string> args{BinaryPath("quarvelt"), "-C" + (dir / "QUARVELT.CFG")};
    args.insert(args.end(), words.begin(), words.end());
    return RunProgram(args, dir.path(), {"TZ=UTC"});
  }

  TempDir dir;
};

TEST_F(ConfigFileTest, CommentsSurviveAddRemoveAndSort) {
  const std::string root = dir.path();
  dir.Write("QUARVELT.CFG",
            "# Node 2:240/100, kept by hand\n"
            "Address 2:240/100\n"
            "Inbound " + root + "in/\nHoldDir " + root + "hold/\nNetmail " + root + "netmail/\n"
            "# the uplink; ask Karl before changing\n"
            "User Uplink up 2:240/1 FIDO\n"
            "  # a point\n"
            "User Point pt 2:240/100.7 FIDO\n"
            "Group FIDO\n"
            "#\tutilities; the rewrite puts them after NODELIST\n"
            "Area UTILS " + root + "files/ Utilities 2:240/1\n"
            "# weekly lists\n"
            "Area NODELIST " + root + "files/ Nodelist 2:240/1\n"
            "# end of file\n");
  const std::string expected =
      "# Node 2:240/100, kept by hand\r\n"
      "Address        2:240/100\r\n"
      "Inbound        " + root + "in/\r\n"
      "HoldDir        " + root + "hold/\r\n"
      "NetMail        " + root + "netmail/\r\n"
      "AnnCount       20\r\n"
      "\r\n"
      "# the uplink; ask Karl before changing\r\n"
      "User Uplink up 2:240/1 FIDO\r\n"
      "  # a point\r\n"
      "User Point pt 2:240/100.7 FIDO\r\n"
      "\r\n"
      "Group FIDO\r\n"
      "# weekly lists\r\n"
      "Area       NODELIST " + root + "files/ Nodelist 2:240/1 2:240/100.7 \r\n"
      "#\tutilities; the rewrite puts them after NODELIST\r\n"
      "Area       UTILS " + root + "files/ Utilities 2:240/1 \r\n"
      "# end of file\r\n";
  ASSERT_EQ(Run({"ADD", "2:240/100.7", "NODELIST"}).exitCode, 0);
  EXPECT_EQ(dir.Read("QUARVELT.CFG"), expected);
  ASSERT_EQ(Run({"SORT"}).exitCode, 0);
  EXPECT_EQ(dir.Read("QUARVELT.CFG"), expected);
  ASSERT_EQ(Run({"REMOVE", "2:240/100.7", "NODELIST"}).exitCode, 0);
  std::string removed = expected;
  removed.erase(removed.find("2:240/100.7 \r\n#\t"), 12);
  EXPECT_EQ(dir.Read("QUARVELT.CFG"), removed);
  EXPECT_EQ(Run({"--check"}).exitCode, 0);
}

// NewLinkLetters gives the links ADD and the robot make the sysop's letters
// when the area and the user have none; letters given to ADD still win.
TEST_F(ConfigFileTest, NewLinkLettersGiveTheLinksOfAddAndTheRobot) {
  const std::string root = dir.path();
  dir.Write("QUARVELT.CFG",
            "Address 2:240/100\nInbound " + root + "in/\nHoldDir " + root + "hold/\nNetmail " +
                root + "netmail/\nNewLinkLetters >\n"
                "User Two pw2 2:240/2 FIDO\nUser Three pw3 2:240/3 FIDO\n"
                "User Four pw4 2:240/4 -FP FIDO\n"
                "Group FIDO\nArea FILES " + root + "files/ Files\n");
  {
    auto area = MsgArea::Open(DefaultEnv(), root + "netmail/");
    ASSERT_TRUE(area);
    MsgHeader request;
    request.attributes = kMsgPrivate | kMsgLocal;
    request.fromName = "Sysop Three";
    request.toName = "Quarvelt";
    request.subject = "pw3";
    request.origin = {2, 240, 3, 0};
    request.destination = {2, 240, 100, 0};
    auto message = area->CreateMsg();
    const std::string text = "+FILES\r";
    ASSERT_TRUE(message->Write(false, &request, text, static_cast<uint32_t>(text.size())));
    ASSERT_TRUE(message->Close());
  }
  dir.Write("cmds.txt", "ADD 2:240/2 FILES\nADD 2:240/4 FILES\nREQUEST\n");
  const ProcessResult r = Run({"@" + root + "cmds.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string config = dir.Read("QUARVELT.CFG");
  // The user's own -F letters come first; the setting is written back.
  EXPECT_NE(config.find("Files >2:240/2 P2:240/4 >2:240/3 \r\n"), std::string::npos) << config;
  EXPECT_NE(config.find("NewLinkLetters >\r\n"), std::string::npos) << config;
}

// Without -C: $QUARVELT_CONFIG, then beside the program, then the system
// configuration directory (the install test shows that one); the check and
// the error name the file used or every place tried, and no lock is made
// beside a configuration that is not there.
TEST_F(ConfigFileTest, ConfigurationIsLookedForInItsPlacesInTurn) {
  if (::access(SystemConfigPath().c_str(), F_OK) == 0) GTEST_SKIP() << SystemConfigPath();
  const std::string root = dir.path();
  dir.MakeDir("bin");
  ASSERT_EQ(::symlink(BinaryPath("quarvelt").c_str(), (dir / "bin/quarvelt").c_str()), 0);
  const std::string config = "Address 2:240/100\nInbound " + root + "in/\nHoldDir " + root +
                             "hold/\nNetmail " + root + "netmail/\nUser U pw 2:240/1\n"
                             "Group G\nArea A " + root + "files/ A\n";
  const std::string beside = root + "bin/QUARVELT.CFG";
  const std::string named = root + "named.cfg";
  auto run = [&](const std::string& variable, const std::vector<std::string>& words) {
    std::vector<std::string> args{root + "bin/quarvelt"};
    args.insert(args.end(), words.begin(), words.end());
    return RunProgram(args, root, {"TZ=UTC", "QUARVELT_CONFIG=" + variable});
  };

  // Nothing anywhere: every place is named, and nothing is made.
  const std::string tried =
      "No configuration file; looked for " + named + ", " + beside + ", " + SystemConfigPath() + "\n";
  const ProcessResult none = run(named, {"TICK"});
  EXPECT_EQ(none.exitCode, 78);
  EXPECT_EQ(none.err, tried);
  EXPECT_EQ(run(named, {"--check"}).out, tried);
  EXPECT_EQ(dir.List("bin"), std::vector<std::string>{"quarvelt"});
  const ProcessResult missing = run("", {"-C" + named, "SORT"});
  EXPECT_EQ(missing.exitCode, 78);
  EXPECT_EQ(missing.err, "Can't read configuration file " + named + "\n");
  EXPECT_FALSE(dir.Exists("named.cfg.lock"));

  // Beside the program, when the variable names nothing there.
  WriteFile(beside, config);
  EXPECT_EQ(run(named, {"--check"}).out.rfind("Checking " + beside + "\n", 0), 0u);
  // The variable's file first.
  WriteFile(named, config);
  const ProcessResult check = run(named, {"--check"});
  EXPECT_EQ(check.out, "Checking " + named + "\nconfiguration OK\n");
  ASSERT_EQ(run(named, {"SORT"}).exitCode, 0);
  EXPECT_NE(dir.Read("named.cfg"), config);  // rewritten
  EXPECT_EQ(ReadFile(beside), config);
  // -C before all of them.
  EXPECT_EQ(run(named, {"--check", "-C", beside}).out.rfind("Checking " + beside + "\n", 0), 0u);
}

}  // namespace
}  // namespace qv::test
