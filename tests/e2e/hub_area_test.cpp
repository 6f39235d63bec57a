// A hub's busy area: hundreds of links on one Area line, made by ADD,
// rewritten, read again and rewritten again without a byte changing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config_reader.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

// Also the number of User lines, so the line number expected in the test of an overlong line
// follows it. The least size the ADD test asks of the Area line, 4800 characters, does not.
constexpr int kLinks = 500;

class HubAreaTest : public ::testing::Test {
 protected:
  HubAreaTest() {
    for (const char* d : {"in", "hold", "netmail", "files"}) dir.MakeDir(d);
  }

  // The node with kLinks users; the area BUSY links those of links.
  std::string Configuration(const std::string& links) const {
    std::string text = "Address 2:240/100\nInbound " + dir.path() + "in/\nHoldDir " + dir.path() +
                       "hold/\nNetmail " + dir.path() + "netmail/\nLogFile " + dir.path() +
                       "quarvelt.log\n";
    for (int node = 1; node <= kLinks; ++node)
      text += "User Downlink_" + std::to_string(node) + " pw" + std::to_string(node) +
              " 2:241/" + std::to_string(node) + "\n";
    // links is empty or begins with its own space, as it follows the description directly.
    return text + "Group HUB\nArea BUSY " + dir.path() + "files/ Busy_area" + links + "\n";
  }

  // The words follow -C, whose path is joined to it as one argument.
  ProcessResult Run(const std::vector<std::string>& words) const {
    std::vector<std::string> args{BinaryPath("quarvelt"), "-C" + (dir / "QUARVELT.CFG")};
    args.insert(args.end(), words.begin(), words.end());
    return RunProgram(args, dir.path(), {"TZ=UTC"});
  }

  TempDir dir;
};

TEST_F(HubAreaTest, FiveHundredLinksByAddSurviveRewriteAndRereadByteForByte) {
  dir.Write("QUARVELT.CFG", Configuration(""));
  std::string commands, links;
  for (int node = 1; node <= kLinks; ++node) {
    commands += "ADD 2:241/" + std::to_string(node) + " BUSY\n";
    links += "2:241/" + std::to_string(node) + " ";
  }
  dir.Write("add.txt", commands);
  // One run takes all 500 commands from the file.
  const ProcessResult added = Run({"@" + (dir / "add.txt")});
  EXPECT_EQ(added.exitCode, 0) << added.err;
  // A refused command would leave its "Can't" in the log.
  const std::string log = dir.Read("quarvelt.log");
  EXPECT_EQ(log.find("Can't"), std::string::npos) << log.substr(0, 400);

  const std::string rewritten = dir.Read("QUARVELT.CFG");
  // Each link is written with a space after it, the last one too, so a space stands before the
  // line end.
  const std::string areaLine = "Area       BUSY " + dir.path() + "files/ Busy_area " + links + "\r\n";
  ASSERT_NE(rewritten.find(areaLine), std::string::npos);
  // The links alone take 4892 characters: 9 of 8, 90 of 9 and 401 of 10.
  EXPECT_GT(areaLine.size(), 800u * 6);

  // Read again and written again: not a byte changes.
  const ProcessResult sorted = Run({"SORT"});
  EXPECT_EQ(sorted.exitCode, 0) << sorted.err;
  // This holds only if the rewrite after ADD already left everything in the order SORT gives.
  EXPECT_EQ(dir.Read("QUARVELT.CFG"), rewritten);

  const ProcessResult checked = Run({"--check"});
  EXPECT_EQ(checked.exitCode, 0) << checked.out;
}

TEST_F(HubAreaTest, HandWrittenHubLineIsReadAndWrittenBackWhole) {
  std::string links;
  // Numbers fall from 500 to 1, so sorting the links would show; every third, such as 498, carries
  // the letter P.
  for (int node = kLinks; node >= 1; --node)
    links += (node % 3 == 0 ? " P2:241/" : " 2:241/") + std::to_string(node);
  dir.Write("QUARVELT.CFG", Configuration(links));
  ASSERT_EQ(Run({"SORT"}).exitCode, 0);
  const std::string once = dir.Read("QUARVELT.CFG");
  // Every link is there, in its order, with its letters.
  std::string written;
  for (int node = kLinks; node >= 1; --node)
    written += (node % 3 == 0 ? "P2:241/" : "2:241/") + std::to_string(node) + " ";
  EXPECT_NE(once.find("Busy_area " + written + "\r\n"), std::string::npos);
  // The first SORT may change the layout of the hand-written file; the second must find nothing
  // left to change.
  ASSERT_EQ(Run({"SORT"}).exitCode, 0);
  EXPECT_EQ(dir.Read("QUARVELT.CFG"), once);
}

TEST_F(HubAreaTest, LineLongerThanTheBoundIsRefusedWithItsNumber) {
  const std::string config = Configuration(" 2:241/1") + "Sysop " +
                             std::string(kMaxConfigLine, 'x') + "\n";
  dir.Write("QUARVELT.CFG", config);
  const ProcessResult r = Run({"SORT"});
  EXPECT_EQ(r.exitCode, 78);
  EXPECT_EQ(r.err.rfind("Line " + std::to_string(kLinks + 8) + " of configuration file " +
                            (dir / "QUARVELT.CFG") + " is longer than 65536 characters\n",
                        0),
            0u)
      << r.err.substr(0, 200);
  EXPECT_EQ(dir.Read("QUARVELT.CFG"), config);
}

TEST_F(HubAreaTest, DescriptionThatWouldOutgrowTheBoundIsRefused) {
  const std::string config = Configuration(" 2:241/1");
  dir.Write("QUARVELT.CFG", config);
  // The description alone fills the bound, so keyword, tag and directory push the line past it.
  const ProcessResult r = Run({"DESCRIBE", "BUSY", std::string(kMaxConfigLine, 'd')});
  // The refusal is looked for in the log; the exit code is left open.
  EXPECT_NE(dir.Read("quarvelt.log")
                .find("Can't describe area BUSY: its line would be longer than 65536 characters"),
            std::string::npos);
  EXPECT_EQ(dir.Read("QUARVELT.CFG"), config);
  (void)r;
}

}  // namespace
}  // namespace qv::test
