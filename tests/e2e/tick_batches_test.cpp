// TICK of more files than one batch holds: every batch writes the lists
// once, and what the batches wrote adds up to what one file at a time would
// have written.
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e/tick_node.h"

namespace qv::test {
namespace {

constexpr int kFiles = 600;  // more than two batches
constexpr int kDupeSize = 400;  // reaches back into the first batch

std::string Numbered(const char* prefix, int n, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%04d%s", prefix, n, extension);
  return name;
}

std::string ListLine(const std::string& name) {
  std::string line = name;
  line.resize(13, ' ');
  return line + "A file for testing";
}

TEST(TickBatches, ListsFlowsAndDupesOfManyBatchesAddUp) {
  TickNode node;
  node.Configure("DupeSize " + std::to_string(kDupeSize) + "\r\n");
  std::vector<std::string> data;
  for (int n = 0; n < kFiles; ++n) {
    data.push_back(TestBytes(100, 1000 + n));
    const std::string name = Numbered("F", n, ".ZIP");
    node.Arrive(name, data.back());
    TicLines tic = node.UplinkTic(name, data.back());
    // The last file replaces one the first batch stored.
    if (n == kFiles - 1) tic.Add("Replaces", Numbered("F", 3, ".ZIP"));
    node.ArriveTic(Numbered("T", n, ".TIC"), tic);
  }
  // A file of the second batch again, in the third: a duplicate.
  node.Arrive("AGAIN.ZIP", data[300]);
  node.ArriveTic("T9999.TIC", node.UplinkTic("AGAIN.ZIP", data[300]));

  const ProcessResult result = node.Run({"-C" + node.Path("quarvelt.cfg"), "TICK"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  std::vector<std::string> listed;
  for (int n = 0; n < kFiles; ++n)
    if (n != 3) listed.push_back(ListLine(Numbered("F", n, ".ZIP")));
  EXPECT_EQ(SplitCrLf(node.dir().Read("areas/test/FILES.BBS")), listed);
  EXPECT_FALSE(node.dir().Exists("areas/test/F0003.ZIP"));
  EXPECT_TRUE(HasLine(LogMessages(node), "  File is duplicate"));

  std::string dupes;
  for (int n = kFiles - kDupeSize; n < kFiles; ++n) dupes += DupeEntryOf(data[n]);
  EXPECT_EQ(node.dir().Read("dupes/TEST.DUP"), dupes);

  // Each link's flow file names every stored file once, each with a control
  // file of its own.
  for (const int link : {2, 3, 5}) {
    SCOPED_TRACE(link);
    const std::vector<std::string> flow = node.FlowLines(link);
    ASSERT_EQ(flow.size(), 2u * kFiles);
    for (int n = 0; n < kFiles; ++n) {
      EXPECT_EQ(flow[2 * n], node.Path("areas/test/" + Numbered("F", n, ".ZIP")));
      EXPECT_EQ(flow[2 * n + 1].substr(0, 1), "^");
    }
  }
  EXPECT_EQ(node.HoldTics().size(), 3u * kFiles);
  for (const std::string& name : node.dir().List("hold"))
    EXPECT_FALSE(name.ends_with(".QVS")) << name << " left open";
  EXPECT_TRUE(node.Inbound().empty());
}

}  // namespace
}  // namespace qv::test
