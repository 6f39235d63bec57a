// The listings of the manager commands, byte for byte, as the real program
// prints them: the area selections of one system, and the registration
// listing made from a nodelist.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "e2e/manager_node.h"
#include "e2e/tick_node.h"

namespace qv::test {
namespace {

const std::string kSeparator = std::string(77, '\xC4') + "\n\n";

TEST(ManagerListings, SelectionsWithTheirHeadingsMarkersAndWraps) {
  ManagerNode node;
  const ManagerRun run = node.Run(
      "QUERY 2:250/100\n"
      "LIST 2:250/100\n"
      "UNLINKED 2:250/100\n"
      "DESCRIBE LONE \"\"\n"
      "DESCRIBE BETA \"Files of every kind for the whole net, sent by many systems from "
      "near and far away\"\n"
      "LIST 2:250/100\n"
      "UNLINKED 2:250/103\n"
      "UNLINKED 2:250/101\n"
      "QUERY 2:250/999\n"
      "QUERY 2:250\n"
      "LIST 2:250/100 x\n");
  const std::string beta =
      "BETA                Files of every kind for the whole net, sent by\n"
      "                       many systems from near and far away\n";
  EXPECT_EQ(run.out,
            "Areas connected to 2:250/100:\n"
            "\n"
            "   BETA                Beta files\n"
            "   Fido                An area named like a group\n"
            "   ABCDEFGHIJKLMNOPQRSTUVWXYTwenty-five characters\n"
            "Areas available to 2:250/100:\n"
            "\n"
            "   ALPHA               Alpha files\n"
            "  *BETA                Beta files\n"
            "   GAMMA               Gamma files\n"
            "  *Fido                An area named like a group\n"
            "  *ABCDEFGHIJKLMNOPQRSTUVWXYTwenty-five characters\n"
            "   LONE                Only one link\n"
            "Areas available and not connected to 2:250/100:\n"
            "\n"
            "   ALPHA               Alpha files\n"
            "   GAMMA               Gamma files\n"
            "   LONE                Only one link\n"
            // The same run sees the new descriptions.
            "Areas available to 2:250/100:\n"
            "\n"
            "   ALPHA               Alpha files\n"
            "  *" + beta +
            "   GAMMA               Gamma files\n"
            "  *Fido                An area named like a group\n"
            "  *ABCDEFGHIJKLMNOPQRSTUVWXYTwenty-five characters\n"
            "   LONE                \n"
            // An inactive system is listed like any other.
            "Areas available and not connected to 2:250/103:\n"
            "\n"
            "   " + beta +
            "   GAMMA               Gamma files\n"
            "Areas available and not connected to 2:250/101:\n"
            "\n");
  // What could not be carried out goes to standard error; the listing
  // commands themselves log nothing.
  EXPECT_EQ(run.err,
            "Unknown user 2:250/999\n"
            "Syntax error in line 10 of cmd-file " + node.dir().path() + "cmds.txt\n"
            "Syntax error in line 11 of cmd-file " + node.dir().path() + "cmds.txt\n");
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(run.log, (std::vector<std::string>{"Syntax error in line 10 of cmd-file @cmds.txt",
                                               "Syntax error in line 11 of cmd-file @cmds.txt"}));
}

// A file's modification time, local midnight of a day of December 2026.
void SetDay(const std::string& path, int day) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = day;
  local.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

const std::string kNodelist =
    ";A Nodelist for Friday, December 25, 2026\r\n"
    ";\r\n"
    ",100,Before_Any_Zone,Nowhere,Nobody,-Unpublished-,300\r\n"
    "Zone,2,Europe,Somewhere,Zone_Coordinator,-Unpublished-,300,CM\r\n"
    "Region,25,Region_25,Somewhere,Region_Coordinator,-Unpublished-,9600,CM\r\n"
    "\r\n"
    "Host,250,Net_250,Capital,Host_Sysop,44-1-111,9600,CM,XA\r\n"
    ",1,Our_System,Our_Town,Our_Sysop,44-1-222,33600,CM,XA,V34\r\n"
    ",100,Alice_BBS,Alice_Town,Alice_Smith,44-1-100,9600,CM,XA\r\n"
    "Down,101,Bob_Node,Bob_Town,Bob_Jones,44-1-101,2400\r\n"
    ",102,Carols_Boss,Boss_Town,Boss_Sysop,44-1-102,9600\r\n"
    "Hold,104,Erin_Node,Erin_Town,Erin_Lee,-Unpublished-,300\r\n"
    "Pvt,103,Dave_Node,Dave_Town,Dave_Sysop,-Unpublished-,300\r\n";

// An older list that must not be read.
const std::string kOldNodelist =
    "Zone,2,Old_Zone,Nowhere,Old_Coordinator,-Unpublished-,300\r\n"
    "Host,250,Old_Net,Nowhere,Old_Host,-Unpublished-,300\r\n"
    ",100,Old_Alice_BBS,Old_Town,Old_Alice,-Unpublished-,300\r\n"
    ",1,Our_Old_System,Old_Town,Our_Sysop,-Unpublished-,300\r\n";

class RegisterTest : public testing::Test {
 protected:
  void Lists(const std::string& newest) {
    node.dir().Write("nodelist/NODELIST.001", kOldNodelist);
    node.dir().Write("nodelist/NODELIST.358", newest);
    node.dir().Write("nodelist/nodelist.365", kOldNodelist);
    SetDay(node.dir() / "nodelist/NODELIST.001", 1);
    SetDay(node.dir() / "nodelist/NODELIST.358", 20);
    SetDay(node.dir() / "nodelist/nodelist.365", 19);
  }

  static std::string Entry(const std::string& label, const std::string& lines) {
    return "@" + label + "\n" + lines + kSeparator;
  }

  ManagerNode node;
};

const std::string kAliceLines = "2:250/100 Alice Smith, Alice BBS, Alice Town 44-1-100\n9600,CM,XA\n";
const std::string kBobLines = "2:250/101 Bob Jones, Bob Node, Bob Town 44-1-101\n2400\n";
const std::string kErinLines = "2:250/104 Erin Lee, Erin Node, Erin Town -Unpublished-\n300\n";
const std::string kOwnLines = "2:250/1 Our Sysop, Our System, Our Town 44-1-222\n33600,CM,XA,V34\n";

TEST_F(RegisterTest, GroupListsEverySystemOnceAndTheOwnEntryLast) {
  Lists(kNodelist);
  const ManagerRun run = node.Run("register Fido Label\nregister LONE L2\n");
  EXPECT_EQ(run.out,
            // The point, the inactive system and the one the nodelist lacks
            // get no entry of their own.
            Entry("Label", kBobLines + "2:250/1\n") + Entry("Label", kAliceLines + "2:250/1\n") +
                Entry("Label", kErinLines + "2:250/1\n") +
                Entry("Label", kOwnLines + "2:250/101 2:250/100 2:250/101 2:250/104 2:250/105\n") +
                Entry("L2", kBobLines + "2:250/1\n") +
                Entry("L2", kOwnLines + "2:250/101 2:250/101\n"));
  EXPECT_TRUE(run.log.empty());
  EXPECT_EQ(run.config, node.original());
}

TEST_F(RegisterTest, NamesThatGiveNothing) {
  Lists(kNodelist);
  const ManagerRun run = node.Run("register NOAREA x\nregister Fido\nregister\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "There is no area or group 'NOAREA'\n"
                     "Syntax error in line 2 of cmd-file " + node.dir().path() + "cmds.txt\n" +
                     "Syntax error in line 3 of cmd-file " + node.dir().path() + "cmds.txt\n");
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(run.config, node.original());
}

TEST_F(RegisterTest, EntriesWithFewFieldsPrintWhatTheyHave) {
  Lists("Zone,2\r\nHost,250\r\n,100,Alice_BBS\r\n,1,Our_System,Our_Town,Our_Sysop,44-1-222,33600\r\n"
        ",101,Bob_Node,Bob_Town,Bob_Jones,44-1-101\r\n");
  const ManagerRun run = node.Run("register BETA Label\n");
  EXPECT_EQ(run.out, Entry("Label", "2:250/100 , Alice BBS,  \n\n2:250/1\n") +
                         Entry("Label", "2:250/101 Bob Jones, Bob Node, Bob Town 44-1-101\n\n2:250/1\n") +
                         Entry("Label", "2:250/1 Our Sysop, Our System, Our Town 44-1-222\n33600\n"
                                        // Erin has no entry but is fed all the same.
                                        "2:250/100 2:250/100 2:250/101 2:250/104\n"));
}

// Nodelists that are no nodelists: garbage bytes, lines of a megabyte (whose
// pieces must not be taken for entries), an empty one. Only the real entries
// are printed, and nothing changes.
TEST_F(RegisterTest, BadNodelistsGiveOnlyTheirRealEntries) {
  std::string garbage;
  for (unsigned i = 0; i < 200000; ++i)
    garbage += static_cast<char>((i * 2654435761u) >> 24);
  const std::string fake = ",100,Fake_Alice,Nowhere,Nobody,-Unpublished-,300,";
  std::string huge = fake;
  while (huge.size() < (1u << 20)) huge += fake;
  const size_t hosts = kNodelist.find(",1,Our");
  const std::string withHugeLines = kNodelist.substr(0, hosts) + huge + "\r\n" + huge + "\n" +
                                    std::string(1 << 20, ',') + "\r\n" + kNodelist.substr(hosts);
  const std::string beta =
      Entry("L", kAliceLines + "2:250/1\n") + Entry("L", kBobLines + "2:250/1\n") +
      Entry("L", kErinLines + "2:250/1\n") +
      Entry("L", kOwnLines + "2:250/100 2:250/100 2:250/101 2:250/104\n");
  struct Case {
    const char* name;
    std::string list;
    std::string out;
  } cases[] = {
      {"garbage", garbage, ""},
      {"garbage before the entries", garbage + "\r\n" + kNodelist, beta},
      {"megabyte lines", withHugeLines, beta},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    Lists(c.list);
    const ManagerRun run = node.Run("register BETA L\n");
    EXPECT_EQ(run.out.substr(0, std::min<size_t>(run.out.size(), 4000)), c.out) << c.name;
    EXPECT_TRUE(run.log.empty()) << c.name;
    EXPECT_EQ(run.config, node.original()) << c.name;
  }
}

}  // namespace
}  // namespace qv::test
