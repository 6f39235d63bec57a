// The configuration file as the sysop keeps it: comment lines that the
// program's own rewrites keep where the sysop wrote them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace qv::test
