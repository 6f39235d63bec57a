/*
 * Announces files for areas, writes the queued messages out as packets and checks those packets as
 * parsed back from disk. A test changes run.config where it needs to, then calls AnnounceInit,
 * Announce for the files and Write, in that order, since AnnounceInit empties the queue and only
 * Write turns it into packets. One fake clock feeds the packet names, message serials and dates,
 * so expected values are worked out from env.Now() or from the date set in the constructor.
 * Packets and Packet read the results back from the temporary directory.
 */
#include "tic/announce/announce_packet.h"

#include <gtest/gtest.h>

#include "core/text.h"
#include "platform/clock.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "tic/packet_reader.h"

namespace qv {
namespace {

using test::ParsePacket;
using test::ReadPacket;
using test::WordAt;

class AnnouncePacketTest : public ::testing::Test {
 protected:
  AnnouncePacketTest() {
    dir.MakeDir("in");
    dir.MakeDir("pkt");
    run.config.inbound = dir / "in/";
    run.config.packetDir = dir / "pkt/";
    // Point 3 occurs in none of the area addresses used below, so a 3 in a packet can only have
    // come from this setting.
    run.config.address = {2, 240, 100, 3};
    run.config.sysop = "Joe Sysop";
    run.config.groups = {{"AutoAdded", 1}, {"Nodelists", 2}};
    run.log.Open(dir / "run.log");
    // With 58 seconds on the clock, the third message of a packet already passes 59, which the
    // tests of message times rely on.
    env.SetNow(ClockFromLocal({2026, 12, 24, 10, 15, 58}));
  }
  Area AreaOf(const NodeAddress& aka, const char* echo = "FILEANN") {
    Area area;
    area.tag = "NODEDIFF";
    // Group 2 is "Nodelists" in the configured groups, and that name is what the default subject
    // ends in.
    area.group = 2;
    area.aka = aka;
    area.options = kAreaAnnounce;
    area.announceAreas = {echo};
    return area;
  }
  // Only queues the file. The tic gets nothing but the tag from the area; the echo tags, group and
  // address reach AnnounceFile through the area itself.
  void Announce(const Area& area, const std::string& name = "DEMO.ZIP") {
    TicInfo tic;
    tic.area = area.tag;
    tic.file = name;
    tic.size = 1234;
    tic.origin = {2, 240, 5, 0};
    tic.desc = "Weekly nodelist difference";
    AnnounceFile(run, queue, tic, area);
  }
  // The packets in a batch of their own, as at the end of a run: they count
  // as written once the batch is.
  void Write() {
    written = WriteAnnouncements(run, queue);
    if (CommitWrites(run.env, run.log, run.batch) == BatchCommit::kFailed)
      written = PacketsWritten::kNone;
  }
  // The packets, without the counters kept beside them.
  std::vector<std::string> Packets(const char* sub = "pkt") const {
    std::vector<std::string> names;
    // The counters lie in the packet directory under names that begin with a dot. Callers index
    // what is left as sorted by name, which for eight hex digits is also the order of the numbers.
    for (const std::string& name : dir.List(sub))
      if (name[0] != '.') names.push_back(name);
    return names;
  }
  ReadPacket Packet(size_t i) const {
    const std::vector<std::string> names = Packets();
    EXPECT_LT(i, names.size());
    // EXPECT_LT records the failure but goes on, and ASSERT_LT cannot be used in a function that
    // returns a value, so the index is checked again before it is used.
    if (i >= names.size()) return {};
    const ReadPacket packet = ParsePacket(dir.Read("pkt/" + names[i]));
    EXPECT_EQ(packet.error, "") << names[i];
    return packet;
  }
  std::string Log() const { return dir.Exists("run.log") ? dir.Read("run.log") : ""; }

  test::TempDir dir;
  test::FakeEnv env;
  // Built from env, so env has to stay declared above it.
  RunContext run{env, nullptr};
  AnnounceQueue queue;
  PacketsWritten written = PacketsWritten::kNone;
};

TEST_F(AnnouncePacketTest, NothingQueuedWritesNothing) {
  AnnounceInit(run, queue);
  Write();
  EXPECT_TRUE(Packets().empty());
  EXPECT_EQ(written, PacketsWritten::kNone);
}

// The area's address and the configured one differ in net, node and point, which shows where each
// field comes from: net 241 and node 7 are the area's, while point 3 is that of
// run.config.address, as the area's address has point 0.
TEST_F(AnnouncePacketTest, HeaderFieldByField) {
  AnnounceInit(run, queue);
  Announce(AreaOf({2, 241, 7, 0}));
  Write();
  ASSERT_EQ(Packets().size(), 1u);
  EXPECT_EQ(Packets()[0], Format("%08llX.PKT", static_cast<long long>(env.Now())));
  const std::string header = Packet(0).header;
  ASSERT_EQ(header.size(), kPacketHeaderSize);
  // The month counts from 0, so December is 11. The word at 40 is the one at 44 with its bytes
  // swapped, 0x0001 against 0x0100, and the zones stand in the header twice, at 34 and at 46.
  const struct {
    size_t offset;
    unsigned value;
    const char* field;
  } words[] = {
      {0, 7, "origin node"},  {2, 7, "destination node"}, {4, 2026, "year"},
      {6, 11, "month"},       {8, 24, "day"},              {10, 10, "hour"},
      {12, 15, "minute"},     {14, 58, "second"},          {16, 0, "baud"},
      {18, 2, "type"},        {20, 241, "origin net"},     {22, 241, "destination net"},
      {34, 2, "origin zone"}, {36, 2, "destination zone"}, {38, 241, "auxiliary net"},
      {40, 0x0100, "capability copy"}, {44, 0x0001, "capability word"},
      {46, 2, "origin zone"}, {48, 2, "destination zone"}, {50, 3, "origin point"},
      {52, 3, "destination point"},
  };
  for (const auto& w : words) EXPECT_EQ(WordAt(header, w.offset), w.value) << w.field;
  // A plain char may be signed, and a code above 127 would then compare as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(header[24]), kPacketProductCode);
  EXPECT_EQ(header[25], 1);
  EXPECT_EQ(header.substr(26, 8), std::string(8, '\0'));
  EXPECT_EQ(header[42], 0);
  EXPECT_EQ(header[43], 1);
  // Reads to the end of the header, so this also checks that nothing follows these four bytes.
  EXPECT_EQ(header.substr(54), "XPKT");
  EXPECT_EQ(written, PacketsWritten::kSome);
}

TEST_F(AnnouncePacketTest, MessageOfDefaultTemplates) {
  AnnounceInit(run, queue);
  // The tag is given in lower case and has to come out as AREA:FILEANN. Point 0 is left out of the
  // printed addresses, and there are no FMPT and TOPT lines.
  Announce(AreaOf({2, 240, 100, 0}, "fileann"));
  Write();
  const ReadPacket packet = Packet(0);
  ASSERT_EQ(packet.messages.size(), 1u);
  const test::PacketMessage& m = packet.messages[0];
  EXPECT_EQ(m.type, 2u);
  EXPECT_EQ(m.origNode, 100u);
  EXPECT_EQ(m.destNode, 100u);
  EXPECT_EQ(m.origNet, 240u);
  EXPECT_EQ(m.destNet, 240u);
  EXPECT_EQ(m.attr, 0u);
  EXPECT_EQ(m.date, "24 Dec 26  10:15:58");
  EXPECT_EQ(m.to, "All");
  EXPECT_EQ(m.from, "Joe Sysop");
  EXPECT_EQ(m.subject, "New files from Nodelists");
  // Lines end in a bare CR. The text from "The following files" to the description was made when
  // the file was queued; the lines before it and the footer, tear line, origin and SEEN-BY after
  // it join it when the packet is written.
  EXPECT_EQ(m.text, Format("AREA:FILEANN\r"
                           "\x01MSGID: 2:240/100 %08llx\r"
                           "\x01INTL 2:240/100 2:240/100\r"
                           "\x01PID: Quarvelt 1.14\r"
                           "The following files arrived at 2:240/100 on 12-24-26 10:15AM:\r\r"
                           " File: DEMO.ZIP (1234 bytes), Area: NODEDIFF, Origin: 2:240/5\r"
                           " Desc: Weekly nodelist difference\r\r"
                           "\rAll files processed by Quarvelt\r\r"
                           "--- Quarvelt 1.14\r"
                           " * Origin: Quarvelt at work (2:240/100)\r"
                           "SEEN-BY: 2:240/100\r",
                           static_cast<long long>(env.Now())));
}

TEST_F(AnnouncePacketTest, PointAkaInKludgesAndSeenBy) {
  AnnounceInit(run, queue);
  Announce(AreaOf({2, 240, 100, 5}));
  Write();
  const std::string text = Packet(0).messages.at(0).text;
  // The literal is split after \x01 because F is a hex digit and would otherwise be read as part
  // of the escape.
  for (const std::string& line :
       {Format("\x01MSGID: 2:240/100.5 %08llx\r", static_cast<long long>(env.Now())),
        std::string("\x01" "FMPT 5\r\x01TOPT 5\r\x01INTL 2:240/100 2:240/100\r"),
        std::string(" * Origin: Quarvelt at work (2:240/100.5)\r"),
        std::string("SEEN-BY: 2:240/100.5\r")})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Each run of messages of one zone is a packet; their times count seconds on
// past 59 from the time the packet was opened, and their serials go up.
TEST_F(AnnouncePacketTest, ZonesMakePacketsAndMessagesCountTheirSeconds) {
  AnnounceInit(run, queue);
  Announce(AreaOf({2, 240, 100, 0}, "A"));
  Announce(AreaOf({2, 240, 100, 0}, "B"));
  Announce(AreaOf({2, 240, 100, 0}, "C"));
  Announce(AreaOf({1, 100, 1, 0}, "D"));
  Announce(AreaOf({2, 240, 100, 0}, "E"));
  Write();
  ASSERT_EQ(Packets().size(), 3u);
  // A, B and C share the first packet, D changes to zone 1 and opens the second, and E opens a
  // third although it is for zone 2 again: packets follow the order of the queue and are not
  // gathered by zone.
  const size_t counts[] = {3, 1, 1};
  std::string serials;
  for (size_t i = 0; i < 3; ++i) {
    const ReadPacket packet = Packet(i);
    ASSERT_EQ(packet.messages.size(), counts[i]);
    for (const auto& m : packet.messages) {
      const size_t at = m.text.find("\x01MSGID: ");
      // The kludge's name with its colon and blank is 8 characters long, so the search starts at
      // the address, finds the blank behind it and takes the 8 hex digits that follow.
      serials += m.text.substr(m.text.find(' ', at + 8) + 1, 8) + " ";
    }
  }
  const ReadPacket first = Packet(0);
  EXPECT_EQ(first.messages[0].date, "24 Dec 26  10:15:58");
  EXPECT_EQ(first.messages[1].date, "24 Dec 26  10:15:59");
  EXPECT_EQ(first.messages[2].date, "24 Dec 26  10:15:60");
  EXPECT_EQ(WordAt(Packet(1).header, 34), 1u);
  // The seconds start again with each packet, so D is back at 58, while the serials below run on
  // through all three packets: D has now + 3 and E now + 4.
  EXPECT_EQ(Packet(1).messages[0].date, "24 Dec 26  10:15:58");
  const long long now = env.Now();
  EXPECT_EQ(serials, Format("%08llx %08llx %08llx %08llx %08llx ", now, now + 1, now + 2,
                            now + 3, now + 4));
}

// Counted on past 99 the seconds would need a third digit, and the date
// field has room for two.
TEST_F(AnnouncePacketTest, SecondsWrapAtAHundredInsideTheirField) {
  AnnounceInit(run, queue);
  // Each message needs an echo tag of its own, as files for the same tag, group and address would
  // share one.
  for (int i = 0; i < 45; ++i) Announce(AreaOf({2, 240, 100, 0}, Format("ECHO%d", i).c_str()));
  Write();
  const ReadPacket packet = Packet(0);
  ASSERT_EQ(packet.messages.size(), 45u);
  // 58 + 41 is 99, the last value of two digits. Message 42 would be 100 and becomes 00, and
  // message 44 would be 102 and becomes 02.
  EXPECT_EQ(packet.messages[41].date, "24 Dec 26  10:15:99");
  EXPECT_EQ(packet.messages[42].date, "24 Dec 26  10:15:00");
  EXPECT_EQ(packet.messages[44].date, "24 Dec 26  10:15:02");
}

// A date code in the footer or subject reads the clock; the message's time
// is that reading, with the packet's count of seconds.
TEST_F(AnnouncePacketTest, ClockReadByTheFooterMovesTheMessageTime) {
  run.config.annSubj = "Files of %DE";
  AnnounceInit(run, queue);
  Announce(AreaOf({2, 240, 100, 0}, "A"));
  Announce(AreaOf({2, 240, 100, 0}, "B"));
  // The clock moves between queuing and writing, so the 25 December subject shows that its codes
  // are expanded in Write. The second message has the new reading of 2 seconds plus its count of
  // 1.
  env.SetNow(ClockFromLocal({2026, 12, 25, 0, 1, 2}));
  Write();
  const ReadPacket packet = Packet(0);
  ASSERT_EQ(packet.messages.size(), 2u);
  EXPECT_EQ(packet.messages[0].date, "25 Dec 26  00:01:02");
  EXPECT_EQ(packet.messages[1].date, "25 Dec 26  00:01:03");
  EXPECT_EQ(packet.messages[0].subject, "Files of 12-25-26");
}

TEST_F(AnnouncePacketTest, SubjectsOfParts) {
  // An empty annPart gives the built-in wording. In the last case the first two %d take the part
  // and the total, %% becomes a single percent sign, and the third %d, having no number left,
  // stays as typed like the codes that are not known.
  const struct {
    const char* annPart;
    const char* subject2;
  } cases[] = {
      {"", "New files from Nodelists (Part 2 of 3)"},
      {"[%d/%d]", "New files from Nodelists [2/3]"},
      // No setting makes the formatting read what is not there.
      {"%s%n%x %d%% %d %d", "New files from Nodelists %s%n%x 2% 3 %d"},
  };
  for (const auto& c : cases) {
    // One file to a message, so that three files make three parts.
    run.config.annCount = 1;
    run.config.annPart = c.annPart;
    AnnounceInit(run, queue);
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) Announce(AreaOf({2, 240, 100, 0}), name);
    Write();
    // The clock stands still, but each pass gets a later packet name than the one before, so the
    // newest packet is the last. Packet 0 remains that of the first case, which the check after
    // the loop uses.
    const ReadPacket packet = Packet(Packets().size() - 1);
    ASSERT_EQ(packet.messages.size(), 3u);
    EXPECT_EQ(packet.messages[1].subject, c.subject2) << c.annPart;
  }
  EXPECT_EQ(Packet(0).messages[2].subject, "New files from Nodelists (Part 3 of 3)");
}

TEST_F(AnnouncePacketTest, OriginLinesAndLongNames) {
  run.config.origins = {"First origin", "Second origin"};
  run.config.sysop = std::string(50, 'S');
  run.config.annSubj = std::string(100, 'j');
  AnnounceInit(run, queue);
  Announce(AreaOf({2, 240, 100, 0}));
  Write();
  const test::PacketMessage m = Packet(0).messages.at(0);
  // Either of the configured lines may be chosen, so the test accepts both.
  EXPECT_TRUE(m.text.find(" * Origin: First origin (2:240/100)\r") != std::string::npos ||
              m.text.find(" * Origin: Second origin (2:240/100)\r") != std::string::npos)
      << m.text;
  // The name and subject fields have room for 36 and 72 bytes with their closing zero, which
  // leaves 35 and 71 characters of the overlong settings.
  EXPECT_EQ(m.from, std::string(35, 'S'));
  EXPECT_EQ(m.subject, std::string(71, 'j'));
}

TEST_F(AnnouncePacketTest, TakenNamesAreSkippedAndNoNameIsUsedTwice) {
  const std::string taken = Format("%08llX.PKT", static_cast<long long>(env.Now()));
  dir.Write("pkt/" + taken, "someone else's");
  // Both runs see the same clock reading, whose name is taken. The first has to move on to now + 1
  // and the second to now + 2.
  for (int runs = 0; runs < 2; ++runs) {
    AnnounceInit(run, queue);
    Announce(AreaOf({2, 240, 100, 0}));
    Write();
  }
  const std::vector<std::string> names = Packets();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(dir.Read("pkt/" + taken), "someone else's");
  EXPECT_EQ(names[1], Format("%08llX.PKT", static_cast<long long>(env.Now() + 1)));
  EXPECT_EQ(names[2], Format("%08llX.PKT", static_cast<long long>(env.Now() + 2)));
}

TEST_F(AnnouncePacketTest, InboundWithoutPacketDirectory) {
  // With no packet directory set, the packet goes to the inbound instead.
  run.config.packetDir.clear();
  AnnounceInit(run, queue);
  Announce(AreaOf({2, 240, 100, 0}));
  Write();
  EXPECT_TRUE(Packets().empty());
  EXPECT_EQ(Packets("in").size(), 1u);
}

// A packet that cannot be written is logged, leaves nothing behind, and the
// run does not report announcements it did not write.
TEST_F(AnnouncePacketTest, PacketThatCannotBeWritten) {
  // A case without a fail function points packetDir at a directory that was never made; the other
  // keeps the real directory and makes writing fail.
  const struct {
    const char* name;
    void (*fail)(test::FakeEnv&, const std::string& log);
    const char* logged;
  } cases[] = {
      {"missing directory", nullptr, "Couldn't write "},
      {"full disk",
       [](test::FakeEnv& env, const std::string& log) {
         // The log must still take the "Couldn't write" line while the packet's writes fail, so
         // its path is named before the fault is set.
         env.Spare(log);
         env.FailOperation(1, test::FakeEnv::kFaultWrite, true);
       },
       "Couldn't write "},
  };
  for (const auto& c : cases) {
    run.config.packetDir = c.fail ? dir / "pkt/" : dir / "gone/";
    written = PacketsWritten::kNone;
    if (c.fail) c.fail(env, dir / "run.log");
    AnnounceInit(run, queue);
    Announce(AreaOf({2, 240, 100, 0}));
    Write();
    env.FailOperation(0);
    EXPECT_EQ(written, PacketsWritten::kNone) << c.name;
    EXPECT_NE(Log().find(c.logged), std::string::npos) << c.name;
    // The queue is emptied after a failure too, so these messages cannot turn up in a later
    // packet.
    EXPECT_TRUE(queue.messages.empty());
    for (const std::string& name : Packets())
      EXPECT_EQ(name.find(".PKT"), std::string::npos) << c.name << ": " << name;
  }
}

}  // namespace
}  // namespace qv
