// The sysop's status mail as a real TICK run leaves it in the netmail
// directory, read back byte for byte from the stored file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

#include "e2e/tick_node.h"

namespace qv::test {
namespace {

uint16_t WordAt(const std::string& data, size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(data[offset]) |
                               static_cast<unsigned char>(data[offset + 1]) << 8);
}

TEST(StatusMailRun, OneGoodFileOf1000BytesAndNothingElse) {
  TickNode node;
  // Only the uplink is linked: the file is stored and goes nowhere else.
  node.Configure("", "Area TESTAREA @areas/test/ Test_files 2:240/1\r\n");
  const std::string data = TestBytes(1000, 5);
  node.Arrive("GOOD.ZIP", data);
  node.ArriveTic("GOOD.TIC", node.UplinkTic("GOOD.ZIP", data));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  ASSERT_EQ(node.dir().Read("areas/test/GOOD.ZIP"), data) << node.Log();

  ASSERT_EQ(node.dir().List("netmail"), std::vector<std::string>{"2.msg"});
  const std::string stored = node.dir().Read("netmail/2.msg");
  ASSERT_GE(stored.size(), 190u);
  EXPECT_EQ(stored.substr(0, 21), std::string("TICK (Quarvelt 1.14)\0", 21));
  EXPECT_EQ(stored.substr(36, 11), std::string("Node Sysop\0", 11));
  EXPECT_EQ(stored.substr(72, 14), std::string("Status report\0", 14));
  const std::regex dateText(
      "[0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{2}  "
      "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
  EXPECT_TRUE(std::regex_match(stored.substr(144, 19), dateText)) << stored.substr(144, 19);
  EXPECT_EQ(stored[163], '\0');
  // Both ends are the node itself, 2:240/100; everything else is zero.
  struct Word {
    size_t offset;
    uint16_t value;
  };
  for (const Word& w : {Word{164, 0}, Word{166, 100}, Word{168, 100}, Word{170, 0},
                        Word{172, 240}, Word{174, 240}, Word{176, 2}, Word{178, 2}, Word{180, 0},
                        Word{182, 0}, Word{184, 0}, Word{186, 0x0181}, Word{188, 0}})
    EXPECT_EQ(WordAt(stored, w.offset), w.value) << "offset " << w.offset;

  EXPECT_EQ(stored.substr(190),
            std::string("\x01INTL 2:240/100 2:240/100\r"
                        "QUARVELT Status Mail:\r\n"
                        "\r\n"
                        "    Errorfree files             : 1\r\n"
                        "                       total of : 1000 Bytes\r\n"
                        "\r\n"
                        "\r\n"
                        "--- Quarvelt 1.14\r") +
                '\0');
}

// A file still waiting for a link when the run ends is told after the
// counts, its line aligned with theirs.
TEST(StatusMailRun, FilesWaitingToBeSentComeAfterTheCounts) {
  TickNode node;
  node.Configure("", "Area TESTAREA @areas/test/ Test_files 2:240/1 2:240/2 2:240/3\r\n");
  // The mailer is talking to 2:240/2 all through the run.
  node.dir().Write("out/outbound/00f00002.bsy", std::to_string(::getpid()) + "\n");
  const std::string data = TestBytes(1000, 6);
  node.Arrive("WAIT.ZIP", data);
  node.ArriveTic("WAIT.TIC", node.UplinkTic("WAIT.ZIP", data));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.StatusMail(),
            "QUARVELT Status Mail:\r\n"
            "\r\n"
            "    Errorfree files             : 1\r\n"
            "                       total of : 1000 Bytes\r\n"
            "    Files sent to downlinks     : 1\r\n"
            "    Files waiting to be sent    : 1\r\n"
            "               for the links of : 2:240/2\r\n"
            "\r\n"
            "\r\n"
            "--- Quarvelt 1.14\r");
}

}  // namespace
}  // namespace qv::test
