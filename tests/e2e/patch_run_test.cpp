// PATCH run by the real program after TICK forwarded a file: the control files
// TICK left in the hold directory are found again by their password and zone
// and attached once more to the systems they were written for.
#include <gtest/gtest.h>

#include <map>

#include "e2e/tick_node.h"

namespace qv::test {
namespace {

TEST(PatchRun, ControlFilesForwardedByTickAreAttachedAgain) {
  TickNode node;
  node.Configure();
  const std::string data = TestBytes(2000, 41);
  node.Arrive("PATCHED.ZIP", data);
  node.ArriveTic("NEWFILE.TIC", node.UplinkTic("PATCHED.ZIP", data));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  // The downlinks 2, 3 and 5 got it with a control file each.
  const int downlinks[] = {2, 3, 5};
  std::map<int, std::vector<std::string>> forwarded;
  for (int n : downlinks) {
    forwarded[n] = node.FlowLines(n);
    ASSERT_EQ(forwarded[n].size(), 2u) << n;
  }

  ASSERT_EQ(node.Run({"PATCH"}).exitCode, 0);
  const auto log = LogMessages(node);
  for (int n : downlinks) {
    const auto flow = node.FlowLines(n);
    ASSERT_EQ(flow.size(), 4u) << n;
    EXPECT_EQ(flow[2], forwarded[n][0]);
    EXPECT_EQ(flow[3], forwarded[n][1]);
    EXPECT_TRUE(HasLine(log, "Patch sent file 'PATCHED.ZIP' from area 'TESTAREA' to user '2:240/" +
                                 std::to_string(n) + "'"));
  }
  EXPECT_EQ(node.HoldTics().size(), 3u);
}

}  // namespace
}  // namespace qv::test
