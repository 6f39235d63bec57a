// What waits in the hold directory to be sent, over several runs of the real
// program: control files and archives that were attached stay until the
// mailer (or the sysop) removes them, and one the mailer marked sent takes no
// new entries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "e2e/tick_node.h"

namespace qv::test {
namespace {

using Names = std::vector<std::string>;

bool EndsWithNoCase(std::string name, const std::string& end) {
  std::transform(name.begin(), name.end(), name.begin(), ::toupper);
  return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The hold directory's files with the extension, sorted.
Names HoldFiles(const TickNode& node, const std::string& extension) {
  Names names;
  for (const std::string& name : node.dir().List("hold"))
    if (EndsWithNoCase(name, extension)) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

void ArriveFromUplink(const TickNode& node, const std::string& name, unsigned seed) {
  const std::string data = TestBytes(2000, seed);
  node.Arrive(name, data);
  node.ArriveTic(name + ".TIC", node.UplinkTic(name, data));
}

void RunOk(const TickNode& node, const std::vector<std::string>& words) {
  const ProcessResult r = node.Run(words);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
}

// A file taken in and forwarded to 2:240/2 with a control file and to
// 2:240/3 in an archive; then the flow files naming both are gone.
struct ForwardedNode {
  explicit ForwardedNode(const std::string& name) : name(name) {
    node.Configure("MaxArchiveSize 1mb\r\n",
                   "Area TESTAREA @areas/test/ Test_files -C 2:240/1 2:240/2 P2:240/3\r\n");
    ArriveFromUplink(node, name, 53);
    RunOk(node, {"TICK"});
    tics = HoldFiles(node, ".TIC");
    archives = HoldFiles(node, ".ZRP");
    for (const int link : {2, 3})
      ::unlink(node.Path("out/outbound/00f0000" + std::to_string(link) + ".flo").c_str());
  }
  std::string Hold(const std::string& file) const { return node.Path("hold/" + file); }

  TickNode node;
  std::string name;
  Names tics, archives;
};

// The mailer lost its flow files: the control file and the archive written
// for the links were attached, so no later run removes them, and PATCH
// attaches the control file again.
TEST(WaitingFiles, AttachedFilesStayWhenTheFlowFilesAreLost) {
  ForwardedNode f("LOST.ZIP");
  ASSERT_EQ(f.tics.size(), 1u);
  ASSERT_EQ(f.archives.size(), 1u);
  const std::string archive = ReadFile(f.Hold(f.archives[0]));
  RunOk(f.node, {"TICK"});
  EXPECT_EQ(HoldFiles(f.node, ".TIC"), f.tics);
  EXPECT_EQ(HoldFiles(f.node, ".ZRP"), f.archives);
  EXPECT_EQ(ReadFile(f.Hold(f.archives[0])), archive);
  for (const std::string& line : LogMessages(f.node))
    EXPECT_EQ(line.find("Removed"), std::string::npos) << line;

  RunOk(f.node, {"PATCH"});
  EXPECT_EQ(f.node.FlowLines(2),
            (Names{f.node.Path("areas/test/LOST.ZIP"), "^" + f.Hold(f.tics[0])}));
  EXPECT_TRUE(HasLine(LogMessages(f.node),
                      "Patch sent file 'LOST.ZIP' from area 'TESTAREA' to user '2:240/2'"));
}

// What a run killed on the way wrote for a link and never attached goes:
// its record sends the file anew.
TEST(WaitingFiles, WhatAKilledRunNeverAttachedGoes) {
  ForwardedNode f("KILLED.ZIP");
  ASSERT_EQ(f.tics.size(), 1u);
  ASSERT_EQ(f.archives.size(), 1u);
  // As a run killed before it attached them leaves things: the flow files
  // not written, the record of the file open for both links.
  const std::string stored = f.node.Path("areas/test/KILLED.ZIP");
  f.node.dir().WriteSecret("hold/TK000001.QVS",
                     "Stored " + stored + "\r\nStoredLength " +
                         std::to_string(ReadFile(stored).size()) +
                         "\r\nSendTo 2:240/2\r\nSendTo 2:240/3\r\n" + ReadFile(f.Hold(f.tics[0])));
  RunOk(f.node, {"TICK"});
  const auto log = LogMessages(f.node);
  for (const std::string& left : {f.tics[0], f.archives[0]})
    EXPECT_TRUE(HasLine(log, "Removed the file a killed run never attached, " + f.Hold(left)))
        << left;
  // Sent anew, once to each link.
  EXPECT_EQ(HoldFiles(f.node, ".TIC").size(), 1u);
  EXPECT_EQ(HoldFiles(f.node, ".ZRP").size(), 1u);
  EXPECT_EQ(CountLines(f.node.FlowLines(2), stored), 1u);
  EXPECT_EQ(f.node.FlowLines(3).size(), 1u);
}

TEST(WaitingFiles, ArchiveTheMailerMarkedSentTakesNoNewEntries) {
  TickNode node;
  node.Configure("MaxArchiveSize 1mb\r\n",
                 "Area TESTAREA @areas/test/ Test_files -C 2:240/1 P2:240/2\r\n");
  ArriveFromUplink(node, "FIRST.ZIP", 51);
  RunOk(node, {"TICK"});
  const Names first = HoldFiles(node, ".ZRP");
  ASSERT_EQ(first.size(), 1u);
  const std::string archive = node.Path("hold/" + first[0]);
  const std::string before = node.dir().Read("hold/" + first[0]);
  ASSERT_EQ(node.FlowLines(2), Names{"^" + archive});

  // The mailer sent it and marked its line, but the archive is still there.
  node.dir().Write("out/outbound/00f00002.flo", "~" + archive + "\r\n");
  ArriveFromUplink(node, "SECOND.ZIP", 52);
  RunOk(node, {"TICK"});
  EXPECT_EQ(node.dir().Read("hold/" + first[0]), before);
  const Names now = HoldFiles(node, ".ZRP");
  ASSERT_EQ(now.size(), 2u) << node.Log();
  const std::string second = now[0] == first[0] ? now[1] : now[0];
  EXPECT_EQ(node.FlowLines(2), (Names{"~" + archive, "^" + node.Path("hold/" + second)}));
}

}  // namespace
}  // namespace qv::test
