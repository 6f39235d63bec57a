#include "manager/nodelist.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using Fields = std::vector<std::string>;

TEST(SplitNodelistLine, FieldsAtEveryCommaAndTheRestInTheLast) {
  EXPECT_EQ(SplitNodelistLine(",1,Name"), (Fields{"", "1", "Name"}));
  EXPECT_EQ(SplitNodelistLine("Host"), (Fields{"Host"}));
  EXPECT_EQ(SplitNodelistLine("a,,"), (Fields{"a", "", ""}));
  std::string many;
  for (int i = 0; i < 45; ++i) many += std::to_string(i) + ",";
  const Fields fields = SplitNodelistLine(many);
  ASSERT_EQ(fields.size(), kMaxNodelistFields);
  EXPECT_EQ(fields[38], "38");
  EXPECT_EQ(fields.back(), "39,40,41,42,43,44,");
}

class NodelistTest : public testing::Test {
 protected:
  NodelistTest() : log(env, nullptr) { log.Open(dir / "log"); }

  std::optional<NodelistEntry> Find(const NodeAddress& address,
                                    const std::vector<std::string>& patterns) {
    return LookUpNode(env, log, patterns, address);
  }
  std::string Sysop(const NodeAddress& address, const std::vector<std::string>& patterns) {
    const auto entry = Find(address, patterns);
    return entry && entry->size() > 4 ? (*entry)[4] : "-";
  }
  std::string Logged() const { return dir.Exists("log") ? dir.Read("log") : ""; }

  test::TempDir dir;
  test::FakeEnv env;
  Log log;
};

TEST_F(NodelistTest, ZoneAndHostLinesPlaceTheNodeLines) {
  dir.Write("nl/NODELIST.001",
            ",5,Before,Any,Zone_Line,0,300\n"
            "Zone,2,Z2,x,Zone2_Sysop,0,300\n"
            ",7,Before,Any,Host_Line,0,300\n"
            "Region,24,R24,x,Region_Sysop,0,300\n"
            "Host,240,N240,x,Host_Sysop,0,300\n"
            ";S a comment\n"
            "\n"
            ",5,A,x,Node_Sysop,0,300\n"
            "Hub,6,A,x,Hub_Sysop,0,300\n"
            "Region,25,R25,x,Region25_Sysop,0,300\n"
            "zone,3,Z3,x,Zone3_Sysop,0,300\n"
            ",5,A,x,Zone3_Node,0,300\n"
            "Short,9\n");
  const std::vector<std::string> patterns{dir / "nl/nodelist.*"};
  struct Case {
    NodeAddress address;
    std::string sysop;
  } cases[] = {
      {{2, 240, 5, 0}, "Node_Sysop"},
      {{2, 240, 5, 7}, "Node_Sysop"},  // the point is not looked at
      {{2, 240, 6, 0}, "Hub_Sysop"},
      {{2, 240, 0, 0}, "-"},  // a Host line is no node line
      {{2, 240, 25, 0}, "Region25_Sysop"},
      // A Zone line keeps the net; a Region line is a node of it.
      {{3, 240, 5, 0}, "Zone3_Node"},
      {{2, 240, 24, 0}, "-"},
      {{0, 0, 5, 0}, "-"},
      {{2, 0, 7, 0}, "-"},
      {{3, 240, 9, 0}, "-"},  // found, but without a sysop field
  };
  for (const Case& c : cases)
    EXPECT_EQ(Sysop(c.address, patterns), c.sysop) << c.address.zone << ":" << c.address.net << "/"
                                                   << c.address.node;
  EXPECT_EQ(Find({3, 240, 9, 0}, patterns), (NodelistEntry{"Short", "9"}));
  EXPECT_EQ(Logged(), "");
}

TEST_F(NodelistTest, NewestFileOfAPatternThenTheNextPattern) {
  const auto write = [&](const std::string& name, const std::string& sysop, int day) {
    dir.Write(name, "Zone,2\nHost,240\n,1,N,x," + sysop + ",0,300\n");
    ASSERT_TRUE(DefaultEnv().SetFileTime(dir / name, ClockFromLocal({2026, 1, day, 0, 0, 0})));
  };
  write("a/NODELIST.100", "Old", 1);
  write("a/NODELIST.200", "New", 9);
  write("a/nodelist.150", "Middle", 5);
  dir.Write("b/POINTS.TXT", "Zone,2\nHost,240\n,2,N,x,Second,0,300\n");
  const std::vector<std::string> patterns{dir / "a/NodeList.*", dir / "missing/*",
                                          dir / "b/points.txt"};
  EXPECT_EQ(Sysop({2, 240, 1, 0}, patterns), "New");
  EXPECT_EQ(Sysop({2, 240, 2, 0}, patterns), "Second");
  EXPECT_EQ(Sysop({2, 240, 3, 0}, {}), "-");
}

TEST_F(NodelistTest, AFileThatCannotBeReadIsNamed) {
  dir.Write("nl/NODELIST.001", "Zone,2\nHost,240\n,1,N,x,Sysop,0,300\n");
  dir.Write("next/NODELIST.001", "Zone,2\nHost,240\n,1,N,x,Next,0,300\n");
  const std::vector<std::string> patterns{dir / "nl/NODELIST.*", dir / "next/NODELIST.*"};
  env.FailOpen(dir / "nl/NODELIST.001");
  EXPECT_EQ(Sysop({2, 240, 1, 0}, patterns), "Next");
  EXPECT_NE(Logged().find("Can't open nodelist " + dir / "nl/NODELIST.001"), std::string::npos);
  env.ClearFailures();
  env.FailOperation(1, test::FakeEnv::kFaultRead);
  EXPECT_EQ(Sysop({2, 240, 1, 0}, {patterns[0]}), "-");
  EXPECT_NE(Logged().find("Can't read nodelist " + dir / "nl/NODELIST.001"), std::string::npos);
}

}  // namespace
}  // namespace qv
