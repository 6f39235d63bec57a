// ZORP on a node laid out in a temp directory, run by the real program: the
// entries of inbound ZRP archives taken in, kept for the sysop or dropped, and
// what happens to each archive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "e2e/tick_node.h"
#include "support/held_file.h"
#include "tic/control/tic_reader.h"
#include "tic/control/tic_writer.h"

namespace qv::test {
namespace {

std::string Le16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

// One archive entry, item by item, in the byte layout of the format.
struct ZrpEntry {
  std::string header;
  std::string data;

  ZrpEntry& Text(uint16_t tag, const std::string& text) {
    header += Le16(tag) + Le32(static_cast<uint32_t>(text.size() + 1)) + text + '\0';
    return *this;
  }
  ZrpEntry& Address(uint16_t tag, uint16_t zone, uint16_t net, uint16_t node) {
    header += Le16(tag) + Le32(8) + Le16(zone) + Le16(net) + Le16(node) + Le16(0);
    return *this;
  }
  ZrpEntry& Number(uint16_t tag, uint32_t value) {
    header += Le16(tag) + Le32(4) + Le32(value);
    return *this;
  }
  std::string Bytes() const {
    return header + Le16(200) + Le32(static_cast<uint32_t>(data.size())) + data;
  }
};

// An entry as the uplink 2:240/1 packs it for us.
ZrpEntry UplinkEntry(const std::string& file, const std::string& data,
                     const std::string& area = "TESTAREA", uint16_t fromNode = 1,
                     const std::string& pw = "UPPW") {
  ZrpEntry e;
  e.Text(100, area)
      .Address(101, 2, 240, 1)
      .Address(102, 2, 240, fromNode)
      .Text(103, file)
      .Text(104, "Packed file " + file)
      .Text(105, pw)
      .Number(107, TestCrc(data))
      .Number(108, static_cast<uint32_t>(data.size()))
      .Number(109, 0x3A000000)
      .Text(110, "by the uplink")
      .Text(111, "2:240/1 733000000 Sat Mar 24 18:13:20 1993 GMT")
      .Address(112, 2, 240, 1);
  e.data = data;
  return e;
}

std::string Archive(const std::vector<ZrpEntry>& entries, uint16_t version = 0x0103) {
  std::string bytes = Le16(version);
  for (const ZrpEntry& e : entries) bytes += e.Bytes();
  return bytes;
}

std::vector<std::string> BadTics(const TickNode& node) {
  std::vector<std::string> names;
  for (const std::string& kept : node.Kept())
    if (kept.ends_with(".BAD")) names.push_back("bad/" + kept);
  return names;
}

TEST(ZorpScenarios, ThreeAcceptedEntriesAreStoredAndForwarded) {
  TickNode node;
  node.Configure();
  const std::string a = TestBytes(1000, 11), b = TestBytes(20000, 12), c = TestBytes(1, 13);
  node.Arrive("2B3C4D5E.ZRP",
              Archive({UplinkEntry("A.ZIP", a), UplinkEntry("B.ZIP", b), UplinkEntry("C.TXT", c)}));
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);

  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_EQ(node.dir().Read("areas/test/A.ZIP"), a);
  EXPECT_EQ(node.dir().Read("areas/test/B.ZIP"), b);
  EXPECT_EQ(node.dir().Read("areas/test/C.TXT"), c);
  EXPECT_EQ(node.dir().Read("areas/test/FILES.BBS"),
            "A.ZIP        Packed file A.ZIP\r\n"
            "B.ZIP        Packed file B.ZIP\r\n"
            "C.TXT        Packed file C.TXT\r\n");
  EXPECT_EQ(node.FlowLines(2).size(), 6u);
  const std::vector<std::string> log = LogMessages(node);
  EXPECT_TRUE(HasLine(log, "Processing file 'B.ZIP' in area 'TESTAREA' (archive 2B3C4D5E.ZRP)"));
  EXPECT_TRUE(HasLine(SplitCrLf(node.StatusMail()), "    Errorfree files             : 3"));
}

TEST(ZorpScenarios, FailedEntryIsKeptOrDroppedByKillOnError) {
  for (const bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "InactiveUser in KillOnError" : "InactiveUser not in KillOnError");
    TickNode node;
    node.Configure(kill ? "KillOnError InactiveUser\r\n" : "");
    const std::string good = TestBytes(700, 21), kept = TestBytes(900, 22);
    node.Arrive("2B3C4D5E.ZRP",
                Archive({UplinkEntry("GOOD.ZIP", good),
                         UplinkEntry("C:\\FILES\\KEPT.ZIP", kept, "TESTAREA", 4, "IDLE4")}));
    ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);

    EXPECT_TRUE(HasLine(LogMessages(node), "  User 2:240/4 is not active in area"));
    EXPECT_EQ(node.dir().Read("areas/test/GOOD.ZIP"), good);
    EXPECT_FALSE(node.dir().Exists("areas/test/KEPT.ZIP"));
    if (kill) {
      EXPECT_TRUE(node.Inbound().empty());
      continue;
    }
    const std::vector<std::string> bad = BadTics(node);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_TRUE(node.Inbound().empty());
    EXPECT_EQ(node.Kept(), (std::vector<std::string>{"KEPT/KEPT.BAD", "KEPT/KEPT.ZIP"}));
    EXPECT_EQ(node.dir().Read("in/bad/KEPT/KEPT.ZIP"), kept);
    TicFields t = ParseTic(node.dir().Read("in/" + bad[0]));
    EXPECT_EQ(t["area"], std::vector<std::string>{"TESTAREA"});
    EXPECT_EQ(t["origin"], std::vector<std::string>{"2:240/1"});
    EXPECT_EQ(t["from"], std::vector<std::string>{"2:240/4"});
    // Only the last part of a name from outside is kept, as a control file
    // line gives it.
    EXPECT_EQ(t["file"], std::vector<std::string>{"KEPT.ZIP"});
    EXPECT_EQ(t["desc"], std::vector<std::string>{"Packed file C:\\FILES\\KEPT.ZIP"});
    EXPECT_EQ(t["crc"], std::vector<std::string>{Hex8(TestCrc(kept))});
    EXPECT_EQ(t["size"], std::vector<std::string>{"900"});
    EXPECT_EQ(t["date"], std::vector<std::string>{"909920128"});  // clock 3A000000 in UTC
    EXPECT_EQ(t["created"], std::vector<std::string>{"by the uplink"});
    EXPECT_EQ(t["path"],
              std::vector<std::string>{"2:240/1 733000000 Sat Mar 24 18:13:20 1993 GMT"});
    EXPECT_EQ(t["seenby"], std::vector<std::string>{"2:240/1"});
    EXPECT_EQ(t["pw"], std::vector<std::string>{"IDLE4"});
  }
}

// A text of an entry longer than a control file line must not continue on a
// line of its own in the control files forwarded to the downlinks: the link
// would name any area this node shares with them, or add seen-bys.
TEST(ZorpScenarios, LongTextsAddNoLinesToForwardedControlFiles) {
  const std::string filler(1018, 'x');
  const std::pair<uint16_t, std::string> cases[] = {
      {104, filler + "Area OTHER"},
      {111, filler + "Seenby 2:240/9"},
  };
  for (const auto& [tag, text] : cases) {
    SCOPED_TRACE(text.substr(filler.size()));
    TickNode node;
    node.dir().MakeDir("areas/other");
    node.Configure("", std::string(TickNode::kDefaultAreas) +
                           "Area OTHER @areas/other/ Other 2:240/1 2:240/2\r\n");
    const std::string data = TestBytes(300, 31);
    ZrpEntry entry = UplinkEntry("LONG.ZIP", data);
    entry.Text(tag, text);
    node.Arrive("2B3C4D5E.ZRP", Archive({entry}));
    ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
    ASSERT_EQ(node.dir().Read("areas/test/LONG.ZIP"), data);
    int forwarded = 0;
    for (const std::string& name : node.dir().List("hold")) {
      if (!name.ends_with(".TIC")) continue;
      ++forwarded;
      const std::string written = node.dir().Read("hold/" + name);
      for (const std::string& line : SplitCrLf(written)) EXPECT_LE(line.size(), kMaxTicLine);
      const TicInfo tic = ParseTicText(written);
      EXPECT_EQ(tic.area, "TESTAREA");
      EXPECT_EQ(std::count(tic.seenBy.begin(), tic.seenBy.end(), NodeAddress{2, 240, 9, 0}), 0);
    }
    EXPECT_EQ(forwarded, 3);  // 2:240/2, 2:240/3 and 2:240/5
  }
}

TEST(ZorpScenarios, TwoKeptEntriesGetControlFilesOfTheirOwn) {
  TickNode node;
  node.Configure();
  const std::string x = TestBytes(100, 31), y = TestBytes(200, 32);
  node.Arrive("2B3C4D5E.ZRP",
              Archive({UplinkEntry("X.ZIP", x, "NOSUCH"), UplinkEntry("Y.ZIP", y, "NOSUCH")}));
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
  const std::vector<std::string> bad = BadTics(node);
  ASSERT_EQ(bad.size(), 2u);
  EXPECT_NE(bad[0], bad[1]);
  EXPECT_EQ(node.dir().Read("in/bad/X/X.ZIP"), x);
  EXPECT_EQ(node.dir().Read("in/bad/Y/Y.ZIP"), y);
  std::vector<std::string> files;
  for (const std::string& name : bad)
    files.push_back(ParseTic(node.dir().Read("in/" + name))["file"][0]);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"X.ZIP", "Y.ZIP"}));
  EXPECT_FALSE(node.dir().Exists("in/2B3C4D5E.ZRP"));
}

TEST(ZorpScenarios, NewerVersionIsRefused) {
  TickNode node;
  node.Configure();
  node.Arrive("2B3C4D5E.ZRP", Archive({UplinkEntry("A.ZIP", "abc")}, 0x0104));
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
  EXPECT_EQ(node.Inbound(), std::vector<std::string>{"2B3C4D5E.BAD"});
  const std::string path = node.Path("in/2B3C4D5E.ZRP");
  EXPECT_TRUE(HasLine(LogMessages(node), "Archive '" + path + "' has newer version than QUARVELT"));
  EXPECT_TRUE(
      HasLine(SplitCrLf(node.StatusMail()), "    Archive '" + path + "' has newer version"));
  EXPECT_TRUE(node.dir().List("areas/test").empty());
}

// The archive's name comes from the sender; a carriage return in it must not
// start a line of its own in the status mail (a kludge line, say) or the log.
TEST(ZorpScenarios, CarriageReturnInAnArchiveNameStartsNoLineOfItsOwn) {
  TickNode node;
  node.Configure();
  const std::string name = "NEW\r\x01" "FLAGS KFS.ZRP";
  node.Arrive(name, Archive({UplinkEntry("A.ZIP", "abc")}, 0x0104));
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
  const std::string mail = node.StatusMail();
  EXPECT_NE(mail.find("NEW ?FLAGS KFS.ZRP' has newer version"), std::string::npos) << mail;
  EXPECT_EQ(mail.find("\r\x01"), std::string::npos) << mail;
  EXPECT_EQ(node.Log().find("\r\x01"), std::string::npos) << node.Log();
}

TEST(ZorpScenarios, ArchiveOfOnlyTheVersionWordIsDeletedSilently) {
  TickNode node;
  node.Configure();
  node.Arrive("2b3c4d5e.zr1", Archive({}));
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_TRUE(LogMessages(node).empty()) << node.Log();
  EXPECT_TRUE(node.StatusMail().empty());
}

TEST(ZorpScenarios, HeldArchiveIsLeftForALaterRun) {
  TickNode node;
  node.Configure();
  const std::string a = TestBytes(1000, 41);
  node.Arrive("2B3C4D5E.ZRP", Archive({UplinkEntry("A.ZIP", a)}));
  HeldFile held(node.Path("in/2B3C4D5E.ZRP"));
  ASSERT_TRUE(held.held());
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
  held.Release();
  EXPECT_EQ(node.Inbound(), std::vector<std::string>{"2B3C4D5E.ZRP"});
  EXPECT_TRUE(LogMessages(node).empty()) << node.Log();
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_EQ(node.dir().Read("areas/test/A.ZIP"), a);
}

TEST(ZorpScenarios, ArchiveCutOffKeepsWhatCannotBeTakenIn) {
  struct Case {
    const char* what;
    size_t cut;      // bytes cut off the end
    bool keptAsBad;  // else deleted
  };
  const std::string a = TestBytes(500, 51), b = TestBytes(500, 52);
  const std::string whole = Archive({UplinkEntry("A.ZIP", a), UplinkEntry("B.ZIP", b)});
  const Case cases[] = {
      {"inside the second entry's data", 10, true},
      {"inside the second entry's header", b.size() + 6 + 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TickNode node;
    node.Configure();
    node.Arrive("2B3C4D5E.ZRP", whole.substr(0, whole.size() - c.cut));
    ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
    EXPECT_EQ(node.dir().Read("areas/test/A.ZIP"), a);
    EXPECT_FALSE(node.dir().Exists("areas/test/B.ZIP"));
    EXPECT_EQ(node.Inbound(),
              c.keptAsBad ? std::vector<std::string>{"2B3C4D5E.BAD"} : std::vector<std::string>{});
    // B.ZIP never arrived: the sysop is told, whichever way the archive ends.
    EXPECT_TRUE(HasLine(LogMessages(node),
                        "Archive '" + node.Path("in/2B3C4D5E.ZRP") + "' is cut off"))
        << node.Log();
  }
}

TEST(ZorpScenarios, DamagedEntryIsNotTakenInAndKeepsTheArchive) {
  struct Case {
    const char* what;
    std::string item;  // appended to the second entry's header
  };
  const Case cases[] = {
      {"address of 10 bytes", Le16(101) + Le32(10) + std::string(10, '\1')},
      {"number of 8 bytes", Le16(108) + Le32(8) + std::string(8, '\1')},
      {"text of 64 KiB", Le16(104) + Le32(65536) + std::string(65535, 'd') + '\0'},
  };
  const std::string a = TestBytes(500, 53), b = TestBytes(500, 54), c = TestBytes(500, 55);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TickNode node;
    node.Configure();
    ZrpEntry damaged = UplinkEntry("B.ZIP", b);
    damaged.header += k.item;
    node.Arrive("2B3C4D5E.ZRP",
                Archive({UplinkEntry("A.ZIP", a), damaged, UplinkEntry("C.ZIP", c)}));
    ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
    // The entries before it are taken in; it and what follows stay in the
    // archive, which is kept for the sysop.
    EXPECT_EQ(node.dir().Read("areas/test/A.ZIP"), a);
    EXPECT_FALSE(node.dir().Exists("areas/test/B.ZIP"));
    EXPECT_FALSE(node.dir().Exists("areas/test/C.ZIP"));
    EXPECT_EQ(node.Inbound(), std::vector<std::string>{"2B3C4D5E.BAD"});
    EXPECT_TRUE(HasLine(LogMessages(node),
                        "Damaged entry in archive '" + node.Path("in/2B3C4D5E.ZRP") + "'"))
        << node.Log();
  }
}

TEST(ZorpScenarios, KeptEntryThatCannotBeWrittenStaysInTheArchive) {
  TickNode node;
  node.Configure();
  const std::string big = TestBytes(30000, 81);
  const std::string archive = Archive({UplinkEntry("BIG.ZIP", big, "NOSUCH")});
  node.Arrive("2B3C4D5E.ZRP", archive);
  // Files the run writes are capped below the entry's size: a full disk.
  ASSERT_EQ(node.Run({"ZORP"}, 20000).exitCode, 0);
  // The control file is written, the data are not: the archive is the only
  // copy of them and is kept, and nothing of the entry is left elsewhere.
  EXPECT_TRUE(node.Kept().empty());
  EXPECT_EQ(node.Inbound(), (std::vector<std::string>{"2B3C4D5E.BAD"}));
  EXPECT_TRUE(node.dir().Read("in/2B3C4D5E.BAD") == archive);
  EXPECT_TRUE(HasLine(LogMessages(node),
                      "Disk full writing file '" + node.Path("in/bad/BIG/BIG.ZIP") + "'"))
      << node.Log();
}

TEST(ZorpScenarios, EntryWithoutFileNameKeepsTheArchive) {
  TickNode node;
  node.Configure();
  const std::string a = TestBytes(300, 91);
  ZrpEntry nameless = UplinkEntry("X", "nameless data");
  nameless.header.clear();
  nameless.Text(100, "TESTAREA").Address(102, 2, 240, 1).Text(105, "UPPW");
  node.Arrive("2B3C4D5E.ZRP", Archive({nameless, UplinkEntry("A.ZIP", a)}));
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
  // The other entries are taken in; the archive stays for the sysop.
  EXPECT_EQ(node.dir().Read("areas/test/A.ZIP"), a);
  EXPECT_EQ(node.Inbound(), std::vector<std::string>{"2B3C4D5E.BAD"});
  EXPECT_TRUE(HasLine(LogMessages(node),
                      "Entry without file name in archive '" + node.Path("in/2B3C4D5E.ZRP") + "'"));
}

TEST(ZorpScenarios, KeptEntryNeverReplacesAFileInTheInbound) {
  TickNode node;
  node.Configure();
  const std::string waiting = TestBytes(100, 95), first = TestBytes(200, 96),
                    second = TestBytes(300, 97);
  node.Arrive("WAITING.ZIP", waiting);
  node.Arrive("2B3C4D5E.ZRP", Archive({UplinkEntry("waiting.zip", TestBytes(50, 98), "NOSUCH"),
                                       UplinkEntry("TWICE.ZIP", first, "NOSUCH"),
                                       UplinkEntry("TWICE.ZIP", second, "NOSUCH")}));
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
  // Each kept entry has a directory of its own, whatever its name.
  EXPECT_EQ(node.Inbound(), std::vector<std::string>{"WAITING.ZIP"});
  EXPECT_EQ(node.dir().Read("in/WAITING.ZIP"), waiting);
  EXPECT_EQ(node.Kept(), (std::vector<std::string>{"TWICE.1/TWICE.BAD", "TWICE.1/TWICE.ZIP",
                                                   "TWICE/TWICE.BAD", "TWICE/TWICE.ZIP",
                                                   "waiting/waiting.BAD", "waiting/waiting.zip"}));
  EXPECT_EQ(node.dir().Read("in/bad/TWICE/TWICE.ZIP"), first);
  EXPECT_EQ(node.dir().Read("in/bad/TWICE.1/TWICE.ZIP"), second);
}

// A kept control file is named after its entry's data file, so an entry
// with a ".BAD" name of its own would take it: neither replaces the other.
TEST(ZorpScenarios, KeptEntryNamedLikeItsOwnControlFileReplacesNothing) {
  TickNode node;
  node.Configure();
  const std::string data = TestBytes(100, 99);
  node.Arrive("2B3C4D5E.ZRP", Archive({UplinkEntry("SAME.BAD", data, "NOSUCH")}));
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
  EXPECT_EQ(node.Kept(), (std::vector<std::string>{"SAME/SAME.BAD", "SAME/SAME_.BAD"}));
  EXPECT_EQ(node.dir().Read("in/bad/SAME/SAME.BAD"), data);
  EXPECT_EQ(ParseTic(node.dir().Read("in/bad/SAME/SAME_.BAD"))["file"],
            std::vector<std::string>{"SAME.BAD"});
}

}  // namespace
}  // namespace qv::test
