// UNPACK on a node in a temp directory: TickPack and TickEcho archives in the
// inbound unpacked member by member, what is printed and logged, and which
// archives go and which stay.
#include "archive/tick_unpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <random>

#include "archive/tick_test_archive.h"
#include "e2e/tick_node.h"
#include "tic/tic_test_node.h"

namespace qv::test {
namespace {

struct UnpackNode {
  UnpackNode() { node_.env.Spare(node_.dir / "run.log"); }

  void Arrive(const std::string& name, const std::string& bytes) { node_.dir.Write("in/" + name, bytes); }
  // One UNPACK run: a full disk that stopped the intake of an earlier one
  // is over.
  void Unpack() {
    node_.run.intakeStopped = false;
    UnpackScan(node_.run, node_.console);
  }

  std::string Console() const {
    std::fflush(node_.console);
    std::rewind(node_.console);
    std::string text;
    for (int c; (c = std::fgetc(node_.console)) != EOF;) text += static_cast<char>(c);
    std::fseek(node_.console, 0, SEEK_END);
    return text;
  }
  bool Logged(const std::string& message) const {
    for (const std::string& line : node_.LogLines())
      if (line.size() >= message.size() &&
          line.compare(line.size() - message.size(), message.size(), message) == 0)
        return true;
    return false;
  }
  // The inbound's files, without the program's own notes beside an archive.
  std::vector<std::string> Inbound() const {
    std::vector<std::string> names = node_.dir.List("in");
    std::erase_if(names, [](const std::string& name) { return name.starts_with(".qv-"); });
    return names;
  }
  std::string In(const std::string& name) const { return node_.dir.Read("in/" + name); }
  bool InboundHas(const std::string& name) const { return node_.dir.Exists("in/" + name); }

  TicTestNode node_;
};

// The tests of one node at a time.
class UnpackRun : public testing::Test, public UnpackNode {};

using Names = std::vector<std::string>;

TEST_F(UnpackRun, MembersOfBothKindsReachTheInboundAndTheArchiveGoes) {
  const std::vector<TickTestMember> members = {
      {"A.TIC", "Area TESTAREA\r\nFile B.ZIP\r\n"}, {"B.ZIP", TestBytes(40000, 3)}, {"EMPTY.TXT", ""}};
  struct Case {
    const char* archive;
    std::string bytes;
    const char* kind;
  };
  for (const Case& c : {Case{"0001.ZZ1", TickEchoBytes(members), "TickEcho"},
                        Case{"0001.yy0", TickPackBytes(members), "TickPack"}}) {
    SCOPED_TRACE(c.archive);
    UnpackNode t;
    t.Arrive(c.archive, c.bytes);
    t.Unpack();
    EXPECT_EQ(t.Inbound(), (Names{"A.TIC", "B.ZIP", "EMPTY.TXT"}));
    EXPECT_EQ(t.In("B.ZIP"), members[1].data);
    EXPECT_EQ(t.In("A.TIC"), members[0].data);
    EXPECT_EQ(t.In("EMPTY.TXT"), "");
    EXPECT_TRUE(t.Logged(std::string("Processing ") + c.kind + " archive '" + c.archive + "'"));
    EXPECT_NE(t.Console().find("  A.TIC\n  B.ZIP\n  EMPTY.TXT\n"), std::string::npos);
  }
}

TEST_F(UnpackRun, EchoArchivesComeFirstAndUnknownOnesStay) {
  Arrive("X.ZZ1", TickEchoBytes({{"E.TXT", "e"}}));
  Arrive("X.YY1", TickPackBytes({{"P.TXT", "p"}}));
  Arrive("X.ZZ12", TickEchoBytes({{"NOT.TXT", "n"}}));  // three-letter extensions only
  Unpack();
  EXPECT_EQ(Inbound(), (Names{"E.TXT", "P.TXT", "X.ZZ12"}));
  const std::string console = Console();
  EXPECT_LT(console.find("TickEcho"), console.find("TickPack"));
}

// The header must fit the file it heads; one that does not leaves the archive
// untouched and nothing unpacked.
TEST_F(UnpackRun, TickPackHeaderCheck) {
  struct Case {
    const char* what;
    uint16_t valueAt4;
    int lengthOffset;
    uint16_t signature;
    bool accepted;
  };
  const Case cases[] = {
      {"value 9 at offset 4", 9, 0, 0x1234, true},
      {"value 0 at offset 4", 0, 0, 0x1234, true},
      {"value 10 at offset 4", 10, 0, 0x1234, false},
      {"value 0xFFFF at offset 4", 0xFFFF, 0, 0x1234, false},
      {"length one byte larger than the file", 1, 1, 0x1234, false},
      {"length one byte smaller than the file", 1, -1, 0x1234, false},
      {"other signature", 1, 0, 0x3412, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnpackNode t;
    const std::string bytes = TickPackBytes({{"F.TXT", "data"}}, c.valueAt4, c.lengthOffset, c.signature);
    t.Arrive("PACK.YY1", bytes);
    t.Unpack();
    if (c.accepted) {
      EXPECT_EQ(t.Inbound(), (Names{"F.TXT"}));
      continue;
    }
    EXPECT_EQ(t.Inbound(), (Names{"PACK.YY1"}));
    EXPECT_EQ(t.In("PACK.YY1"), bytes);
    EXPECT_TRUE(t.Logged("  file has errors"));
  }
}

TEST_F(UnpackRun, EmptyArchivesAndArchivesTooShortForAMember) {
  Arrive("EMPTY.ZZ1", "");
  Arrive("EMPTY.YY1", "");
  Arrive("SHORT.ZZ2", std::string(21, 'x'));  // less than a member header: no member
  Unpack();
  EXPECT_EQ(Inbound(), (Names{"EMPTY.YY1"}));
  EXPECT_TRUE(Logged("Processing TickEcho archive 'EMPTY.ZZ1'"));
  EXPECT_TRUE(Logged("  file has errors"));
}

// A member never replaces a file already in the inbound; one that holds the
// member's bytes already counts as unpacked, so an archive kept after a full
// disk is taken in whole by a later run.
TEST_F(UnpackRun, MembersNeverReplaceFilesOfTheInbound) {
  const std::string data = TestBytes(5000, 8);
  struct Case {
    const char* what;
    const char* existingName;
    std::string existing;
    bool readOnly;
    bool archiveGoes;
  };
  const Case cases[] = {
      {"the same bytes", "B.ZIP", data, false, true},
      {"the same bytes under another letter case", "b.zip", data, false, true},
      {"other bytes", "B.ZIP", "other", false, false},
      {"the same length, other bytes", "B.ZIP", TestBytes(5000, 9), false, false},
      {"a read-only file", "B.ZIP", "read only", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnpackNode t;
    t.Arrive(c.existingName, c.existing);
    if (c.readOnly) chmod((t.node_.dir / "in/" + c.existingName).c_str(), 0444);
    t.Arrive("TWO.ZZ1", TickEchoBytes({{"A.TXT", "first"}, {"B.ZIP", data}, {"C.TXT", "third"}}));
    t.Unpack();
    EXPECT_EQ(t.In(c.existingName), c.existing);
    EXPECT_EQ(t.In("A.TXT"), "first");
    EXPECT_EQ(t.In("C.TXT"), "third");
    EXPECT_EQ(t.InboundHas("TWO.ZZ1"), !c.archiveGoes);
    EXPECT_FALSE(t.InboundHas(std::string(c.existingName) == "B.ZIP" ? "b.zip" : "B.ZIP"));
    if (!c.archiveGoes) {
      EXPECT_TRUE(t.Logged("  File '" + t.node_.dir / "in/B.ZIP' is in the inbound already"));
      EXPECT_TRUE(t.Logged("  1 file(s) not unpacked; archive '" + t.node_.dir / "in/TWO.ZZ1' kept"));
    }
  }
}

TEST_F(UnpackRun, MemberNamedLikeItsArchiveLeavesTheArchiveWhole) {
  const std::string bytes = TickEchoBytes({{"SELF.ZZ1", "not the archive"}});
  Arrive("SELF.ZZ1", bytes);
  Unpack();
  EXPECT_EQ(Inbound(), (Names{"SELF.ZZ1"}));
  EXPECT_EQ(In("SELF.ZZ1"), bytes);
}

// Names from the archive are cut after their last separator and checked;
// nothing is ever written outside the inbound.
TEST_F(UnpackRun, MemberNamesStayInTheInbound) {
  struct Case {
    std::string name;
    const char* written;  // null: refused
  };
  const Case cases[] = {
      {"../EVIL.TXT", "EVIL.TXT"}, {"..\\..\\UP.TXT", "UP.TXT"}, {"C:X.TXT", "X.TXT"},
      {"/etc/P", "P"},             {"ABCDEFGH.TXTZ", "ABCDEFGH.TXTZ"},  // 13 bytes, no zero
      {"..", nullptr},             {".", nullptr},  {"", nullptr},
      {"SUB/", nullptr},           {"A\x01" "B", nullptr}, {"../..", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnpackNode t;
    t.node_.dir.MakeDir("in/sub");
    t.Arrive("NAMES.YY1", TickPackBytes({{c.name, "payload"}, {"OK.TXT", "ok"}}));
    t.Unpack();
    EXPECT_EQ(t.node_.dir.List(""), (Names{"area", "dupes", "hold", "in", "run.log"}));
    EXPECT_EQ(t.node_.dir.List("in/sub"), Names{});
    EXPECT_EQ(t.In("OK.TXT"), "ok");
    if (c.written) {
      EXPECT_EQ(t.In(c.written), "payload");
      EXPECT_FALSE(t.InboundHas("NAMES.YY1"));
    } else {
      EXPECT_TRUE(t.InboundHas("NAMES.YY1"));
      EXPECT_EQ(t.Inbound().size(), 3u);  // the archive, OK.TXT and sub
    }
  }
}

TEST_F(UnpackRun, MemberCutOffWritesNothingAndKeepsTheArchive) {
  struct Case {
    const char* archive;
    std::string bytes;
  };
  const std::vector<TickTestMember> members = {
      {"WHOLE.TXT", "whole"}, {"CUT.BIN", "only part", 100000}, {"AFTER.TXT", "x"}};
  for (const Case& c : {Case{"CUT.ZZ1", TickEchoBytes(members)},
                        Case{"CUT.YY1", TickPackBytes(members)},
                        Case{"HUGE.ZZ1", TickEchoBytes({{"HUGE.BIN", "x", 0xFFFFFFFF}})}}) {
    SCOPED_TRACE(c.archive);
    UnpackNode t;
    t.Arrive(c.archive, c.bytes);
    t.Unpack();
    EXPECT_EQ(t.In(c.archive), c.bytes);
    EXPECT_FALSE(t.InboundHas("CUT.BIN"));
    EXPECT_FALSE(t.InboundHas("HUGE.BIN"));
    EXPECT_TRUE(t.Logged("  file has errors"));
    for (const std::string& name : t.Inbound()) EXPECT_EQ(name.find(".qv-new"), std::string::npos);
  }
}

TEST_F(UnpackRun, RandomBytesNeverWriteOutsideTheInbound) {
  std::mt19937 random(14);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    UnpackNode t;
    std::string bytes(random() % 400, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    // Every third one behind a header that fits, so the members are read.
    if (round % 3 == 0) bytes = TickPackBytes({}, 1, static_cast<int>(bytes.size())) + bytes;
    t.Arrive(round % 2 ? "RANDOM.ZZ1" : "RANDOM.YY1", bytes);
    t.Unpack();
    EXPECT_EQ(t.node_.dir.List(""), (Names{"area", "dupes", "hold", "in", "run.log"}));
    for (const std::string& name : t.Inbound()) EXPECT_EQ(name.find(".qv-new"), std::string::npos);
  }
}

TEST_F(UnpackRun, FullDiskRemovesTheMemberAndKeepsTheArchive) {
  const std::string big = TestBytes(20000, 4);
  Arrive("FULL.ZZ1", TickEchoBytes({{"A.TXT", "small"}, {"BIG.BIN", big}, {"C.TXT", "after"}}));
  // The first write of BIG.BIN's data, after the one of A.TXT's.
  node_.env.FailOperation(2, FakeEnv::kFaultWrite);
  Unpack();
  EXPECT_EQ(Inbound(), (Names{"A.TXT", "C.TXT", "FULL.ZZ1"}));
  EXPECT_NE(Console().find("  BIG.BIN --- not enough diskspace\n  C.TXT\n"), std::string::npos);

  // With room again the next run completes the rest.
  node_.env.ClearFailures();
  Unpack();
  EXPECT_EQ(Inbound(), (Names{"A.TXT", "BIG.BIN", "C.TXT"}));
  EXPECT_EQ(In("BIG.BIN"), big);
}

TEST_F(UnpackRun, DiskFilledUpPartWay) {
  const std::string big = TestBytes(50000, 5);
  Arrive("FULL.YY1", TickPackBytes({{"A.TXT", "small"}, {"BIG.BIN", big}}));
  node_.env.SetDiskSpace(30000);
  Unpack();
  EXPECT_EQ(Inbound(), (Names{"A.TXT", "FULL.YY1"}));
  node_.env.SetDiskSpace(std::nullopt);
  Unpack();
  EXPECT_EQ(Inbound(), (Names{"A.TXT", "BIG.BIN"}));
}

TEST_F(UnpackRun, TargetThatCannotBeCreated) {
  Arrive("NOPE.YY1", TickPackBytes({{"A.TXT", "a"}, {"B.TXT", "b"}}));
  node_.env.FailOperation(1, FakeEnv::kFaultOpenForWrite);  // A.TXT's new file
  Unpack();
  EXPECT_EQ(Inbound(), (Names{"B.TXT", "NOPE.YY1"}));
  EXPECT_TRUE(Logged("Can't create target file " + node_.dir / "in/A.TXT"));
}

TEST_F(UnpackRun, HeldArchiveIsLeftForALaterRun) {
  const std::string bytes = TickEchoBytes({{"A.TXT", "a"}});
  Arrive("HELD.ZZ1", bytes);
  node_.env.Hold(node_.dir / "in/HELD.ZZ1");
  Unpack();
  EXPECT_EQ(Inbound(), (Names{"HELD.ZZ1"}));
  EXPECT_TRUE(Logged("Archive '" + node_.dir / "in/HELD.ZZ1' is busy; left for a later run"));
  node_.env.Release(node_.dir / "in/HELD.ZZ1");
  Unpack();
  EXPECT_EQ(Inbound(), (Names{"A.TXT"}));
}

// Every operation that changes a file or reads the archive, made to fail in
// turn: the members are each whole in the inbound or still in the kept
// archive, nothing half written carries a real name, and a run without
// failures completes the rest.
TEST(UnpackFaults, EveryFailingOperationLosesNothing) {
  const std::string a = TestBytes(20000, 1), b = TestBytes(300, 2);
  const std::string bytes = TickPackBytes({{"A.BIN", a}, {"B.BIN", b}, {"EMPTY", ""}});
  const unsigned kinds = FakeEnv::kFaultAnyKind | FakeEnv::kFaultOpenForRead | FakeEnv::kFaultRead;
  for (bool andAfter : {false, true}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "operation " << n << (andAfter ? " and after" : ""));
      TicTestNode node;
      node.env.Spare(node.dir / "run.log");
      node.dir.Write("in/ARC.YY1", bytes);
      node.env.FailOperation(n, kinds, andAfter);
      UnpackScan(node.run, node.console);
      const bool failed = node.env.OperationFailed();
      node.env.ClearFailures();
      node.env.FailOperation(0);
      const bool archiveKept = node.dir.Exists("in/ARC.YY1");
      node.run.intakeStopped = false;  // the next UnpackScan stands for a run of its own
      const std::map<std::string, std::string> whole = {
          {"A.BIN", a}, {"B.BIN", b}, {"EMPTY", ""}, {"ARC.YY1", bytes}};
      for (const std::string& name : node.dir.List("in")) {
        // With every removal failing too, a partial copy may stay beside its
        // name; the next write of that name clears it.
        if (andAfter && name.ends_with(".qv-new")) continue;
        // What a kept archive's members in the inbound are, by the note
        // beside it.
        if (archiveKept && name == ".qv-ARC.YY1.unpacked") continue;
        const auto expected = whole.find(name);
        if (expected == whole.end()) {
          ADD_FAILURE() << "left in the inbound: " << name;
          continue;
        }
        EXPECT_EQ(node.dir.Read("in/" + name), expected->second) << name;
      }
      if (!archiveKept) {
        EXPECT_EQ(node.dir.List("in"), (Names{"A.BIN", "B.BIN", "EMPTY"}));
      }
      UnpackScan(node.run, node.console);
      EXPECT_EQ(node.dir.List("in"), (Names{"A.BIN", "B.BIN", "EMPTY"}));
      if (!failed) break;
    }
  }
}

}  // namespace
}  // namespace qv::test
