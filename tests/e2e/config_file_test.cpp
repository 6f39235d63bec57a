// The configuration file as the sysop keeps it: comment lines that the
// program's own rewrites keep where the sysop wrote them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace qv::test
