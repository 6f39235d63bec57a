// A file arriving without a description takes the one its archive carries
// (FILE_ID.DIZ): in the area's FILES.BBS and in every control file sent on,
// by TICK and by ZORP alike. A description given wins; an archive that is
// no archive changes nothing.
#include <gtest/gtest.h>

#include "archive/zrp_test_archive.h"
#include "e2e/tick_node.h"
#include "support/test_archives.h"

namespace qv::test {
namespace {

// Each line tries one step of the clean-up the tests expect: the outer blanks of the first line go
// and it becomes the description, the empty line is dropped, the long line is wrapped, and the
// escape byte is removed while the "[1m" behind it stays as text.
const std::string kDiz =
    "  Quarvelt Demo Kit 1.0  \r\n"
    "\r\n"
    "A kit to try a file echo with, and a line too long for a board\r\n"
    "\x1b[1mno escapes\r\n";

#ifndef QV_HAVE_LIBARCHIVE
// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body, ahead of any work; in a helper it would only leave the helper.
#define SKIP_WITHOUT_LIBARCHIVE() GTEST_SKIP() << "built without libarchive"
#else
#define SKIP_WITHOUT_LIBARCHIVE()
#endif

// FILE_ID.DIZ lies between two other entries, so it has to be found by its name and not by its
// place in the archive.
std::string DemoZip() {
  return ArchiveBytes(ArchiveKind::kZipDeflate,
                      {{"README.TXT", "read me"}, {"FILE_ID.DIZ", kDiz}, {"KIT.EXE", "MZ"}});
}

std::vector<std::string> ListOf(const TickNode& node) {
  return SplitCrLf(node.dir().Read("areas/test/FILES.BBS"));
}

TEST(ArchiveDescription, AZipArrivingWithoutDescTakesItsFileIdDiz) {
  SKIP_WITHOUT_LIBARCHIVE();
  TickNode node;
  node.Configure();
  const std::string zip = DemoZip();
  node.Arrive("KIT.ZIP", zip);
  node.ArriveTic("KIT.TIC", node.UplinkTic("KIT.ZIP", zip).Drop("Desc"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);

  EXPECT_EQ(ListOf(node), (std::vector<std::string>{"KIT.ZIP      Quarvelt Demo Kit 1.0"}));
  EXPECT_TRUE(HasLine(LogMessages(node), "  Description taken from the file's FILE_ID.DIZ"));
  const std::vector<TicFields> sent = node.HoldTics();
  // Must stop the test on a wrong count: with no control files the loop below would check nothing
  // and pass.
  ASSERT_EQ(sent.size(), 3u);  // 2:240/2, 2:240/3 and 2:240/5
  for (const TicFields& tic : sent) {
    EXPECT_EQ(tic.at("desc"), std::vector<std::string>{"Quarvelt Demo Kit 1.0"});
    // The long line breaks before "long": up to "too" it has 45 characters, with the next word it
    // would have 50.
    EXPECT_EQ(tic.at("ldesc"), (std::vector<std::string>{
                                   "A kit to try a file echo with, and a line too",
                                   "long for a board", "[1mno escapes"}));
  }
}

TEST(ArchiveDescription, AGivenDescriptionWinsAndNoArchiveChangesNothing) {
  SKIP_WITHOUT_LIBARCHIVE();
  TickNode node;
  node.Configure();
  const std::string zip = DemoZip();
  // Begins with the four bytes of a ZIP entry header, so a look at the signature alone takes it
  // for an archive; only reading on shows that it is none.
  const std::string notZip = "PK\x03\x04 but then nothing an archive has";
  node.Arrive("KIT.ZIP", zip);
  node.ArriveTic("KIT.TIC", node.UplinkTic("KIT.ZIP", zip).Set("Desc", "As the hatcher said"));
  node.Arrive("BROKEN.ZIP", notZip);
  node.ArriveTic("BROKEN.TIC", node.UplinkTic("BROKEN.ZIP", notZip).Drop("Desc"));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  std::vector<std::string> list = ListOf(node);
  // Sorted so that the check does not depend on which of the two files was taken in first.
  std::sort(list.begin(), list.end());
  // The name is filled up to 12 columns and a blank follows, so an entry without a description is
  // "BROKEN.ZIP" and three blanks.
  EXPECT_EQ(list, (std::vector<std::string>{"BROKEN.ZIP   ", "KIT.ZIP      As the hatcher said"}));
}

TEST(ArchiveDescription, AZrpEntryWithoutDescriptionTakesItsFileIdDiz) {
  SKIP_WITHOUT_LIBARCHIVE();
  TickNode node;
  node.Configure();
  const std::string zip = DemoZip();
  TicInfo tic = ZrpTestRecord("KIT.ZIP", 0x3A000000);
  tic.area = "TESTAREA";
  tic.from = tic.origin = {2, 240, 1, 0};
  tic.pw = "UPPW";
  tic.crc = TestCrc(zip);
  tic.size = static_cast<int64_t>(zip.size());
  tic.seenBy = {{2, 240, 1, 0}};
  // Empties the optional and the list fields alike, so that no text from the ready-made record can
  // stand in for the one in the archive.
  tic.desc.reset();
  tic.descLines.clear();
  tic.ldesc.clear();
  tic.replaces.reset();
  node.Arrive("2B3C4D5E.ZRP", ZrpArchiveBytes({{tic, zip}}));
  ASSERT_EQ(node.Run({"ZORP"}).exitCode, 0);
  EXPECT_EQ(ListOf(node), (std::vector<std::string>{"KIT.ZIP      Quarvelt Demo Kit 1.0"}));
}

}  // namespace
}  // namespace qv::test
