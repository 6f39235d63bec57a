// The flow files of the outbound as every reader sees them, and the one list
// of outbound directories the clean-ups walk.
#include "tic/outbound/flow_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tic/outbound/outbound_dirs.h"
#include "tic/outbound_node.h"

namespace qv::test {
namespace {

// The first mark character decides and any further ones are dropped from the path:
// "~-/pass/file.zip" is kSent with the path "/pass/file.zip". "-" means the same as "^", and "@"
// the same as no mark. Line ends, blanks and tabs are cut at the end only, so a blank inside a
// name stays.
TEST(FlowFileLine, MarkAndPath) {
  const struct {
    const char* line;
    FlowMark mark;
    const char* path;
  } cases[] = {
      {"/area/file.zip\r\n", FlowMark::kKeep, "/area/file.zip"},
      {"^/hold/TKAAAAAA.TIC\r", FlowMark::kDelete, "/hold/TKAAAAAA.TIC"},
      {"#/pass/file.zip", FlowMark::kTruncate, "/pass/file.zip"},
      {"~/pass/file.zip\n", FlowMark::kSent, "/pass/file.zip"},
      {"~^/hold/0ABCDEF0.ZRP", FlowMark::kSent, "/hold/0ABCDEF0.ZRP"},
      {"^#/pass/x", FlowMark::kDelete, "/pass/x"},
      {"-/pass/file.zip\r\n", FlowMark::kDelete, "/pass/file.zip"},
      {"@/pass/file.zip\r\n", FlowMark::kKeep, "/pass/file.zip"},
      {"~-/pass/file.zip", FlowMark::kSent, "/pass/file.zip"},
      {"^/pass/file.zip \t \r\n", FlowMark::kDelete, "/pass/file.zip"},
      {"/pass/two words.zip\n", FlowMark::kKeep, "/pass/two words.zip"},
      {"\r\n", FlowMark::kKeep, ""},
  };
  for (const auto& c : cases) {
    const FlowLine parsed = ParseFlowLine(c.line);
    EXPECT_EQ(parsed.mark, c.mark) << c.line;
    EXPECT_EQ(parsed.path, c.path) << c.line;
  }
  // Writing adds CR LF itself, so callers pass a bare path.
  EXPECT_EQ(FormatFlowLine(FlowMark::kKeep, "/a/b"), "/a/b\r\n");
  EXPECT_EQ(FormatFlowLine(FlowMark::kDelete, "/a/b"), "^/a/b\r\n");
  EXPECT_EQ(ParseFlowLine(FormatFlowLine(FlowMark::kTruncate, "/a/b")).mark, FlowMark::kTruncate);
}

TEST(FlowFileRead, WholeFileAndWhyItIsNotKnown) {
  OutboundNode node;
  node.dir.MakeDir("mail/outbound");
  const std::string flow = node.Outbound("00f00064.flo");
  // Four lines with mixed ends: CR LF, LF alone, an empty one, and a last one without any end. The
  // empty line yields no entry, which leaves three, and "~/a/two" is at index 2.
  node.dir.Write("mail/outbound/00f00064.flo", "/a/one.zip\r\n^/hold/TKAAAAAA.TIC\n\r\n~/a/two");
  FlowFile read = ReadFlowFile(node.env, flow);
  EXPECT_EQ(read.status, FlowRead::kRead);
  ASSERT_EQ(read.lines.size(), 3u);
  EXPECT_EQ(read.lines[1].path, "/hold/TKAAAAAA.TIC");
  EXPECT_EQ(read.lines[2].mark, FlowMark::kSent);

  // The slash makes this line one character longer than kMaxFlowLine. The good first line is
  // dropped with it, since a partial list could pass for the whole one.
  node.dir.Write("mail/outbound/00f00064.flo", "/a/one.zip\r\n/" + std::string(kMaxFlowLine, 'x'));
  read = ReadFlowFile(node.env, flow);
  EXPECT_EQ(read.status, FlowRead::kLineTooLong);
  EXPECT_TRUE(read.lines.empty()) << "no name of a file read in part";
  EXPECT_FALSE(read.text.empty()) << "a writer still appends to it";

  EXPECT_EQ(ReadFlowFile(node.env, node.Outbound("00f000c8.flo")).status, FlowRead::kMissing);
  // A missing file names nothing, so its names count as known.
  EXPECT_TRUE(ReadFlowFile(node.env, node.Outbound("00f000c8.flo")).NamesKnown());
  // Held and failing to open are told apart, so the hold has to be released before the open is
  // made to fail.
  node.env.Hold(flow);
  EXPECT_EQ(ReadFlowFile(node.env, flow).status, FlowRead::kHeld);
  node.env.Release(flow);
  node.env.FailOpen(flow);
  EXPECT_EQ(ReadFlowFile(node.env, flow).status, FlowRead::kUnreadable);
  node.env.ClearFailures();
  // Nothing here creates the target, yet the link is reported as a link and not as missing.
  std::filesystem::create_symlink(node.dir / "elsewhere", node.Outbound("00f0012c.flo"));
  EXPECT_EQ(ReadFlowFile(node.env, node.Outbound("00f0012c.flo")).status, FlowRead::kSymlink);
}

TEST(OutboundDirectories, EveryZoneAndPointDirectoryThatExists) {
  OutboundNode node;
  for (const char* dir : {"mail/outbound", "mail/outbound.001", "mail/outbound.001/0069002a.pnt",
                          "mail/outbound/00f00064.pnt", "other.015", "other.015/00010002.pnt"})
    node.dir.MakeDir(dir);
  node.dir.Write("mail/outbound.txt", "a file, no directory");
  // Zone 21 is 15 in hexadecimal, hence the directory other.015.
  node.run.config.zoneOutbounds.push_back({node.dir / "other", 21});
  const std::string d = node.dir / "";
  // The order is compared too: "outbound.001/" comes before "outbound/" because a dot sorts before
  // a slash. The plain file outbound.txt is left out although its name starts like an outbound.
  EXPECT_EQ(OutboundDirectories(node.env, node.run.config),
            (std::vector<std::string>{d + "mail/outbound.001/", d + "mail/outbound.001/0069002a.pnt/",
                                      d + "mail/outbound/", d + "mail/outbound/00f00064.pnt/",
                                      d + "other.015/", d + "other.015/00010002.pnt/"}));
  // With neither a mailer base nor zone outbounds there is no place to look, and the list is empty
  // rather than falling back on a default.
  node.run.config.mailerBase.clear();
  node.run.config.zoneOutbounds.clear();
  EXPECT_TRUE(OutboundDirectories(node.env, node.run.config).empty());
}

}  // namespace
}  // namespace qv::test
