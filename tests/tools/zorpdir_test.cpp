#include "tools/zorpdir.h"

#include <gtest/gtest.h>

#include "archive/zrp_test_archive.h"
#include "platform/clock.h"
#include "support/temp_dir.h"
#include "tools/tool_run.h"

namespace qv {
namespace {

using test::Lines;
using test::RunTool;
using test::TempDir;
using test::ZrpArchiveBytes;
using test::ZrpTestEntry;
using test::ZrpTestRecord;

TEST(ZorpDirLines, EntryLine) {
  TicInfo tic;
  tic.file = "FOO.ZIP";
  tic.size = 4096;
  tic.date = ClockFromLocal({1993, 3, 14, 9, 5});
  EXPECT_EQ(ZorpDirEntryLine(tic), "  FOO.ZIP            4096 14.03.93  09:05");
  tic.date = ClockFromLocal({1994, 1, 5, 17, 30});
  EXPECT_EQ(ZorpDirEntryLine(tic), "  FOO.ZIP            4096  5.01.94  17:30");
  tic.date = kUnknownDate;
  EXPECT_EQ(ZorpDirEntryLine(tic), "  FOO.ZIP            4096 ");
  tic.file = "A_NAME_LONGER_THAN.ZIP";
  tic.size = kUnknownSize;
  EXPECT_EQ(ZorpDirEntryLine(tic), "  A_NAME_LONGER_THAN.ZIP        -1 ");
  tic.file.reset();
  tic.date = ClockFromLocal({2040, 12, 31, 23, 59});  // past the signed 32-bit range
  EXPECT_EQ(ZorpDirEntryLine(tic), "  (no name)            -1 31.12.40  23:59");
}

TEST(ZorpDirLines, GroupedTotals) {
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {512, "         512"},  {4096, "       4.096"},  {1000, "       1.000"},
      {999, "         999"},  {0, "           0"},    {999999, "     999.999"},
      {1234567, "   1.234.567"}, {1000000, "   1.000.000"}, {-1, "          -1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZorpDirTotalLine(c.bytes, 3), std::string(c.text) + " byte(s) in 3 file(s)");
}

class ZorpDirRun : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(ZorpDirRun, ListsEveryEntryAndLeavesTheArchive) {
  TicInfo undated = ZrpTestRecord("README.TXT", kUnknownDate);
  undated.size = 100;
  TicInfo later = ZrpTestRecord("BAR.ARJ", ClockFromLocal({1994, 1, 5, 17, 30}));
  later.size = 1230000;
  const std::string archive =
      ZrpArchiveBytes({{ZrpTestRecord("FOO.ZIP", ClockFromLocal({1993, 3, 14, 9, 5})), "x"},
                       {later, "y"},
                       {undated, "z"}});
  dir_.Write("2B3C4D5E.ZRP", archive);
  EXPECT_EQ(RunTool("zorpdir", {dir_.path()}),
            (std::vector<std::string>{
                "Processing ZRP archive '" + dir_.path() + "2B3C4D5E.ZRP'",
                "  FOO.ZIP            4096 14.03.93  09:05",
                "  BAR.ARJ         1230000  5.01.94  17:30",
                "  README.TXT          100 ",
                "   1.234.196 byte(s) in 3 file(s)",
            }));
  EXPECT_EQ(dir_.Read("2B3C4D5E.ZRP"), archive);
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"2B3C4D5E.ZRP"});
}

TEST_F(ZorpDirRun, CurrentDirectoryAndMissingSlash) {
  dir_.Write("in/00000001.zr1", ZrpArchiveBytes({}));
  const std::vector<std::string> empty{"           0 byte(s) in 0 file(s)"};
  std::vector<std::string> expected{"Processing ZRP archive './00000001.zr1'"};
  expected.insert(expected.end(), empty.begin(), empty.end());
  EXPECT_EQ(RunTool("zorpdir", {}, dir_ / "in"), expected);
  expected[0] = "Processing ZRP archive '" + dir_.path() + "in/00000001.zr1'";
  EXPECT_EQ(RunTool("zorpdir", {dir_ / "in", "ignored"}), expected);
}

TEST_F(ZorpDirRun, RefusedArchivesGetTheirBadName) {
  dir_.Write("NEWER.ZRP", ZrpArchiveBytes({}, 0x0104));
  dir_.Write("SHORT.ZRP", "\x03");
  dir_.Write("OTHER.TXT", ZrpArchiveBytes({}));
  std::vector<std::string> out = RunTool("zorpdir", {dir_.path()});
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (std::vector<std::string>{
                     "Archive '" + dir_.path() + "NEWER.ZRP' has newer version than QUARVELT",
                     "Couldn't access archive '" + dir_.path() + "SHORT.ZRP'",
                 }));
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"NEWER.BAD", "OTHER.TXT", "SHORT.BAD"}));
}

// Names come from outside; a line end in one must not start an output line
// of its own.
TEST_F(ZorpDirRun, LineEndInANameStartsNoLineOfItsOwn) {
  dir_.Write("A\nB.ZRP", ZrpArchiveBytes({}, 0x0104));
  EXPECT_EQ(RunTool("zorpdir", {dir_.path()}),
            std::vector<std::string>{"Archive '" + dir_.path() +
                                     "A B.ZRP' has newer version than QUARVELT"});
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"A\nB.BAD"});
}

TEST_F(ZorpDirRun, DamagedArchiveIsListedUpToTheDamage) {
  const std::string whole = ZrpArchiveBytes(
      {{ZrpTestRecord("FOO.ZIP", kUnknownDate), "data"}, {ZrpTestRecord("CUT.ZIP", 0), "more"}});
  dir_.Write("CUT.ZRP", whole.substr(0, whole.size() - 1));
  EXPECT_EQ(RunTool("zorpdir", {dir_.path()}),
            (std::vector<std::string>{
                "Processing ZRP archive '" + dir_.path() + "CUT.ZRP'",
                "  FOO.ZIP            4096 ",
                "Damaged entry in archive '" + dir_.path() + "CUT.ZRP'",
                "       4.096 byte(s) in 1 file(s)",
            }));
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"CUT.ZRP"});
}

TEST_F(ZorpDirRun, UnknownTokenOnALineOfItsOwn) {
  std::string archive = ZrpArchiveBytes({});
  archive += std::string("\x71\x00\x02\x00\x00\x00" "ab", 8);  // tag 113, two bytes
  archive += ZrpArchiveBytes({{ZrpTestRecord("FOO.ZIP", kUnknownDate), ""}}).substr(2);
  dir_.Write("A.ZRP", archive);
  EXPECT_EQ(RunTool("zorpdir", {dir_.path()}),
            (std::vector<std::string>{
                "Processing ZRP archive '" + dir_.path() + "A.ZRP'",
                "Unknown token 0071",
                "  FOO.ZIP            4096 ",
                "       4.096 byte(s) in 1 file(s)",
            }));
}

}  // namespace
}  // namespace qv
