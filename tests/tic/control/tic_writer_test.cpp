/*
 * Writes control files through WriteForwardTic and WriteBadTic into a test node's directories and
 * checks them twice: as raw text, for the order and exact bytes of the lines, and read back
 * through ReadTicFile, for the values. The forward copy goes to the hold directory and takes its
 * sender, receiver and password from the area and the link, while the .BAD copy in the inbound
 * directory keeps what the record held. The fixture sets the clock once, so names made by a test
 * compete for the same second and must differ by other means. The later tests make the counter,
 * the directory or the disk fail, and look at the log and at what is left behind.
 */
#include "tic/control/tic_writer.h"

#include <gtest/gtest.h>

#include <set>

#include "support/fake_env.h"
#include "tic/control/tic_reader.h"
#include "tic/tic_test_node.h"

namespace qv::test {
namespace {

// A received record with every field set, seen-bys in two zones.
TicInfo FullRecord() {
  TicInfo tic;
  tic.area = "NODEDIFF";
  tic.file = "NODEDIFF.A29";
  tic.desc = "Weekly nodelist diff";
  tic.pw = "UPLINKPW";
  tic.replaces = "NODEDIFF.A22";
  tic.created = "by the hatcher";
  tic.crc = 0x1A2B3C4D;
  tic.size = 12345;
  // Does not fit a signed 32-bit number, so a writer or reader that narrows the date fails the
  // round trip. The clock counts from 1968, 63158400 seconds before 1970, so 4026531840 here is
  // written as 3963373440.
  tic.date = 0xF0000000LL;  // after 2036
  tic.origin = {2, 2, 0, 0};
  tic.from = {2, 240, 1, 0};
  tic.pathLines = {"2:2/0 1000000000 Sun Sep  9 01:46:40 2001 GMT", "2:240/1 1000000100 x"};
  // Two addresses in zone 2 and one in zone 1 between them: stripping by zone must take out the
  // middle one and keep the order of the others. The point 7 checks that points are written too.
  tic.seenBy = {{2, 240, 1, 0}, {1, 105, 42, 0}, {2, 240, 5, 7}};
  return tic;
}

// Gives the first word of each line, in order, so that a test can compare the sequence of lines
// without their values. A line without a blank counts whole as its keyword.
std::vector<std::string> Keywords(const std::string& text) {
  std::vector<std::string> keywords;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    // The expectation above does not end the function. Without this break, npos + 2 would wrap
    // round to 1 and the loop would search the same text for ever.
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end - start);
    keywords.push_back(line.substr(0, line.find(' ')));
    start = end + 2;
  }
  return keywords;
}

class TicWriterTest : public ::testing::Test {
 protected:
  TicWriterTest() {
    // Control file names are made from the time, so a fixed second makes them predictable;
    // ForeignFileWithTheNextNameIsSkipped counts on this very value.
    node.env.SetUtcNow(1700000000);
    downlink.password = "DOWNPW";
    downlink.address = {2, 240, 5, 0};
  }

  // Returns the full path the writer chose. The path is filled in even when the writing fails, so
  // a returned name does not prove that a file exists; tests of failures look at the log and the
  // directory.
  std::string Forward(const TicInfo& tic, bool shortTic) {
    std::string name;
    WriteForwardTic(node.run, tic, node.area, downlink, shortTic, name);
    return name;
  }

  TicInfo ReadBack(const std::string& path) {
    auto tic = ReadTicFile(node.run, path);
    EXPECT_TRUE(tic.has_value()) << path;
    // An unreadable file has already failed the test above; the empty record only lets the
    // caller's comparisons go on without touching an empty optional.
    return tic ? *tic : TicInfo{};
  }

  // Bare names, without the directory, of the files in one of the node's directories that end in
  // the extension. The comparison is exact, so case counts.
  std::vector<std::string> Files(const std::string& sub, const std::string& extension) {
    std::vector<std::string> names;
    for (const std::string& name : node.dir.List(sub))
      if (name.size() > 4 && name.substr(name.size() - 4) == extension) names.push_back(name);
    return names;
  }

  TicTestNode node;
  User downlink;
};

TEST_F(TicWriterTest, ForwardLinesInOrder) {
  const std::string name = Forward(FullRecord(), false);
  // The name is appended directly to holdDir, so the configured directory has to end in a slash,
  // as the "hold/" set further down does.
  EXPECT_EQ(name.substr(0, node.run.config.holdDir.size()), node.run.config.holdDir);
  EXPECT_EQ(name.size() - node.run.config.holdDir.size(), 12u);  // TK??????.TIC
  const std::string text = ReadFile(name);
  EXPECT_EQ(Keywords(text),
            (std::vector<std::string>{"Area", "Origin", "From", "To", "File", "Desc", "Replaces",
                                      "CRC", "Size", "Date", "Created", "Path", "Path", "Seenby",
                                      "Seenby", "Seenby", "Pw"}));
  // The sender is the area's own address, not the 2:240/1 from which the record came.
  EXPECT_NE(text.find("From 2:240/100\r\n"), std::string::npos);
  EXPECT_NE(text.find("CRC 1A2B3C4D\r\n"), std::string::npos);
  // Seconds since 1970 UTC (the tests run in UTC), not the clock value.
  EXPECT_NE(text.find("Date 3963373440\r\n"), std::string::npos);
  EXPECT_NE(text.find("To 2:240/5\r\n"), std::string::npos);
  EXPECT_NE(text.find("Created by QUARVELT Ver. 1.14"), std::string::npos);
  EXPECT_NE(text.find("Seenby 2:240/5.7\r\n"), std::string::npos);
  // Eleven characters: "Pw ", the six of the password, CR and LF. It is the link's password; the
  // uplink's UPLINKPW must not be passed on.
  EXPECT_EQ(text.substr(text.size() - 11), "Pw DOWNPW\r\n");
}

// A control file written for forwarding is whole only to the end of its
// last line; a run killed while it wrote one leaves any part of it.
TEST_F(TicWriterTest, ForwardedControlFileIsWholeOnlyWithItsLastLine) {
  const std::string text = ReadFile(Forward(FullRecord(), false));
  EXPECT_TRUE(IsWholeForwardTic(text));
  // The cuts run from the empty text to the one that lacks just the final LF, so a complete
  // password without its full line end still counts as unfinished.
  for (size_t cut = 0; cut < text.size(); ++cut)
    EXPECT_FALSE(IsWholeForwardTic(text.substr(0, cut))) << cut;
}

TEST_F(TicWriterTest, ForwardRoundTrip) {
  const TicInfo sent = FullRecord();
  const TicInfo back = ReadBack(Forward(sent, false));
  EXPECT_EQ(back.area, sent.area);
  EXPECT_EQ(back.file, sent.file);
  EXPECT_EQ(back.desc, sent.desc);
  EXPECT_EQ(back.replaces, sent.replaces);
  EXPECT_EQ(back.crc, sent.crc);
  EXPECT_EQ(back.size, sent.size);
  EXPECT_EQ(back.date, sent.date);
  EXPECT_EQ(back.origin, sent.origin);
  EXPECT_EQ(back.pathLines, sent.pathLines);
  EXPECT_EQ(back.seenBy, sent.seenBy);
  // From here on the values are those of this node and the link, which replace the record's from,
  // pw and created.
  EXPECT_EQ(back.from, node.area.aka);
  EXPECT_EQ(back.pw, "DOWNPW");
  EXPECT_EQ(back.created, kCreatedBanner);
}

TEST_F(TicWriterTest, ShortTicAndStrippedSeenBys) {
  const TicInfo sent = FullRecord();
  const std::string shortText = ReadFile(Forward(sent, true));
  EXPECT_EQ(shortText.find("Path "), std::string::npos);
  EXPECT_EQ(shortText.find("Seenby "), std::string::npos);
  EXPECT_EQ(Keywords(shortText).back(), "Pw");

  // Stays set for the rest of the test, so the .BAD copy below is written under it as well and
  // shows that stripping affects forwarded files alone.
  node.run.config.stripSeenBys = true;
  const TicInfo stripped = ReadBack(Forward(sent, false));
  EXPECT_EQ(stripped.seenBy, (std::vector<NodeAddress>{{2, 240, 1, 0}, {2, 240, 5, 7}}));
  EXPECT_EQ(stripped.pathLines, sent.pathLines);
  // The record and the sysop's copy keep every address.
  EXPECT_EQ(sent.seenBy.size(), 3u);
  WriteBadTic(node.run, sent);
  const auto bad = Files("in", ".BAD");
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(ReadBack(node.dir / ("in/" + bad[0])).seenBy, sent.seenBy);
}

TEST_F(TicWriterTest, BadCopyReproducesTheRecord) {
  const TicInfo sent = FullRecord();
  WriteBadTic(node.run, sent);
  const auto bad = Files("in", ".BAD");
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0].substr(0, 2), "TK");
  const std::string text = node.dir.Read("in/" + bad[0]);
  // Unlike in a forwarded file, Replaces comes before Desc here. There is no To line because the
  // record names no receiver.
  EXPECT_EQ(Keywords(text),
            (std::vector<std::string>{"Area", "Origin", "From", "File", "Replaces", "Desc", "CRC",
                                      "Size", "Date", "Created", "Path", "Path", "Seenby", "Seenby",
                                      "Seenby", "Pw"}));
  const TicInfo back = ReadBack(node.dir / ("in/" + bad[0]));
  EXPECT_EQ(back.area, sent.area);
  EXPECT_EQ(back.file, sent.file);
  EXPECT_EQ(back.desc, sent.desc);
  EXPECT_EQ(back.pw, sent.pw);
  EXPECT_EQ(back.replaces, sent.replaces);
  EXPECT_EQ(back.created, sent.created);
  EXPECT_EQ(back.crc, sent.crc);
  EXPECT_EQ(back.size, sent.size);
  EXPECT_EQ(back.date, sent.date);
  EXPECT_EQ(back.origin, sent.origin);
  EXPECT_EQ(back.from, sent.from);
  EXPECT_EQ(back.pathLines, sent.pathLines);
  EXPECT_EQ(back.seenBy, sent.seenBy);
}

TEST_F(TicWriterTest, MissingFieldsAndUnknownNumbers) {
  TicInfo sparse;  // a control file that named nothing
  const std::string forward = ReadFile(Forward(sparse, false));
  // Area comes from the area, since the record has none. File and Desc are written even when
  // empty, with the blank after the keyword, and an unset CRC appears as FFFFFFFF; Origin, Size,
  // Date, Replaces, Path and Seenby are left out.
  EXPECT_EQ(forward,
            "Area NODEDIFF\r\nFrom 2:240/100\r\nTo 2:240/5\r\nFile \r\nDesc \r\nCRC FFFFFFFF\r\n"
            "Created " +
                std::string(kCreatedBanner) + "\r\nPw DOWNPW\r\n");

  WriteBadTic(node.run, sparse);
  const auto bad = Files("in", ".BAD");
  ASSERT_EQ(bad.size(), 1u);
  // The .BAD copy invents nothing: fields without a value get no line, and CRC is the one line
  // written regardless.
  EXPECT_EQ(node.dir.Read("in/" + bad[0]), "CRC FFFFFFFF\r\n");
  const TicInfo back = ReadBack(node.dir / ("in/" + bad[0]));
  EXPECT_FALSE(back.area || back.file || back.desc || back.pw);
  EXPECT_EQ(back.origin, kNoAddress);
  EXPECT_EQ(back.size, kUnknownSize);
  EXPECT_EQ(back.date, kUnknownDate);
}

TEST_F(TicWriterTest, LineEndsInsideValuesStartNoLine) {
  // Archive entries may carry texts with line ends; none of them may add a
  // line of its own, such as a second Area, to a control file.
  TicInfo tic = FullRecord();
  tic.desc = "first\r\nArea OTHER";
  tic.file = "dir\nReplaces KEEP.ZIP/NEW.ZIP";
  tic.pathLines = {"2:2/0 1\rPw stolen"};
  const TicInfo forwarded = ReadBack(Forward(tic, false));
  EXPECT_EQ(forwarded.area, "NODEDIFF");
  // CR and LF each become a blank, hence two blanks between the words.
  EXPECT_EQ(forwarded.desc, "first  Area OTHER");
  EXPECT_EQ(forwarded.replaces, tic.replaces);
  EXPECT_EQ(forwarded.pathLines, (std::vector<std::string>{"2:2/0 1 Pw stolen"}));
  // FullRecord gives 17 lines with its two paths; with one path there must be 16. Any line broken
  // out of a value would raise the count.
  EXPECT_EQ(Keywords(ReadFile(Forward(tic, false))).size(), 16u);  // one Path line

  WriteBadTic(node.run, tic);
  const auto bad = Files("in", ".BAD");
  ASSERT_EQ(bad.size(), 1u);
  const TicInfo kept = ReadBack(node.dir / ("in/" + bad[0]));
  EXPECT_EQ(kept.area, "NODEDIFF");
  EXPECT_EQ(kept.replaces, tic.replaces);
  EXPECT_EQ(kept.pw, tic.pw);
}

TEST_F(TicWriterTest, NamesInOneSecondDifferWithoutWaiting) {
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) names.insert(Forward(FullRecord(), false));
  // The set drops duplicates, so 50 entries mean 50 different names; the count of files then shows
  // that none overwrote another.
  EXPECT_EQ(names.size(), 50u);
  EXPECT_EQ(Files("hold", ".TIC").size(), 50u);
  EXPECT_EQ(node.env.slept().count(), 0);
  // A later run, in the same second again, goes on from the last name used.
  RunContext second(node.env, nullptr);
  // The second context shares just the environment and the hold directory with the first, so it
  // can learn of the used names only from there.
  second.config.holdDir = node.run.config.holdDir;
  std::string name;
  WriteForwardTic(second, FullRecord(), node.area, downlink, false, name);
  EXPECT_EQ(names.count(name), 0u);
}

// Without its counter (it cannot be read or written, here a directory has
// its name) the names still differ within one second.
TEST_F(TicWriterTest, NamesInOneSecondDifferWithoutTheCounter) {
  node.dir.MakeDir("hold/.qv-tk.seq");
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) names.insert(Forward(FullRecord(), false));
  // Both counts are needed: different names returned, and a file present for each of them.
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(Files("hold", ".TIC").size(), 3u);
}

TEST_F(TicWriterTest, ForeignFileWithTheNextNameIsSkipped) {
  const std::string first = Forward(FullRecord(), false);
  // Someone else put a file under the name the counter gives next.
  const std::string stem = TicNameStem(1700000001);
  node.dir.Write("hold/" + stem + ".TIC", "foreign");
  const std::string second = Forward(FullRecord(), false);
  EXPECT_NE(second, node.dir / ("hold/" + stem + ".TIC"));
  EXPECT_EQ(node.dir.Read("hold/" + stem + ".TIC"), "foreign");
  EXPECT_NE(first, second);
}

TEST_F(TicWriterTest, FailuresAreLoggedAndLeaveNoHalfFile) {
  // This directory does not exist, so creating the file fails at once.
  node.run.config.holdDir = node.dir / "nohold/";
  const std::string name = Forward(FullRecord(), false);
  EXPECT_FALSE(name.empty());
  ASSERT_FALSE(node.LogLines().empty());
  EXPECT_EQ(node.LogLines().back(), "Can't create file " + name);

  node.run.config.holdDir = node.dir / "hold/";
  // Twenty bytes are less than the control file needs, so this time the file can be started but
  // not finished.
  node.env.SetDiskSpace(20);
  const std::string full = Forward(FullRecord(), false);
  EXPECT_FALSE(node.dir.Exists("hold/" + full.substr(full.rfind('/') + 1)));
  EXPECT_EQ(node.LogLines().back(), "Disk full writing file '" + full + "'");
}

TEST_F(TicWriterTest, NoPartUnderTheNameWhenTheCleanupFailsToo) {
  // The log has to stay writable during the faults, or the message checked below could not be
  // recorded.
  node.env.Spare(node.dir / "run.log");
  // The name counter is written, then the control file's write is cut short
  // and no removal succeeds any more.
  node.env.FailOperation(2, FakeEnv::kFaultWrite | FakeEnv::kFaultRemove, true);
  const std::string name = Forward(FullRecord(), false);
  node.env.ClearFailures();
  // Shows that the planned fault was really reached; the flag outlasts ClearFailures.
  EXPECT_TRUE(node.env.OperationFailed());
  EXPECT_EQ(node.LogLines().back(), "Disk full writing file '" + name + "'");
  // Written beside its name, it never took the name.
  EXPECT_FALSE(node.dir.Exists("hold/" + name.substr(name.rfind('/') + 1)));
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TicInfo TodaysRecord() {
  TicInfo tic = FullRecord();
  // Has to equal the first entry of descLines, because reading sets desc from the first Desc line.
  tic.desc = "First";
  tic.descLines = {"First", "Second"};
  tic.ldesc = {"Long one", "Long two", "Long three"};
  tic.longName = "nodediff-week-29.zip";
  tic.areaDesc = "Weekly nodelist diffs";
  tic.to = {2, 240, 100, 0};
  // Keywords the record has no field of its own for, kept in order. The last has no value and must
  // still come back as an entry with an empty one.
  tic.carried = {{"Magic", "NODEDIFF"}, {"App", "Hub 17"}, {"X-Other", ""}};
  return tic;
}

TEST_F(TicWriterTest, TodaysKeywordsAreWrittenAndReadBack) {
  const TicInfo sent = TodaysRecord();
  const std::string name = Forward(sent, false);
  // Lines with several values repeat their keyword, and the carried ones stand in their own order
  // between Created and the first Path.
  EXPECT_EQ(Keywords(ReadFile(name)),
            (std::vector<std::string>{"Area", "Areadesc", "Origin", "From", "To", "File", "Lfile",
                                      "Desc", "Desc", "Ldesc", "Ldesc", "Ldesc", "Replaces", "CRC",
                                      "Size", "Date", "Created", "Magic", "App", "X-Other", "Path",
                                      "Path", "Seenby", "Seenby", "Seenby", "Pw"}));
  const TicInfo forwarded = ReadBack(name);
  EXPECT_EQ(forwarded.descLines, sent.descLines);
  EXPECT_EQ(forwarded.desc, "First");
  EXPECT_EQ(forwarded.ldesc, sent.ldesc);
  EXPECT_EQ(forwarded.longName, sent.longName);
  EXPECT_EQ(forwarded.areaDesc, sent.areaDesc);
  EXPECT_EQ(forwarded.carried, sent.carried);
  EXPECT_EQ(forwarded.to, downlink.address);  // the link it is written for
  EXPECT_EQ(forwarded.date, sent.date);
  // A short control file drops only the path and seen-by lines.
  const TicInfo shortOne = ReadBack(Forward(sent, true));
  EXPECT_EQ(shortOne.ldesc, sent.ldesc);
  EXPECT_EQ(shortOne.carried, sent.carried);

  WriteBadTic(node.run, sent);
  const auto bad = Files("in", ".BAD");
  ASSERT_EQ(bad.size(), 1u);
  const TicInfo kept = ReadBack(node.dir / ("in/" + bad[0]));
  EXPECT_EQ(kept.descLines, sent.descLines);
  EXPECT_EQ(kept.ldesc, sent.ldesc);
  EXPECT_EQ(kept.longName, sent.longName);
  EXPECT_EQ(kept.areaDesc, sent.areaDesc);
  EXPECT_EQ(kept.carried, sent.carried);
  // The .BAD copy keeps the receiver the record named, where the forwarded one put the link's
  // address.
  EXPECT_EQ(kept.to, sent.to);
  EXPECT_EQ(kept.date, sent.date);
}

}  // namespace
}  // namespace qv::test
