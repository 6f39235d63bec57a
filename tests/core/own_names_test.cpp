// The names this program gives its own files, and how it knows them again.
#include "core/own_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

// After the fixed "TK" come six digits, A to Z for 0 to 25 and then 0 to 9 for 26 to 35, lowest
// first. So 36, which is 0 + 1 * 36, reads A, B and then four more A's.
TEST(TicNameStem, BaseThirtySixLeastSignificantFirst) {
  EXPECT_EQ(TicNameStem(0), "TKAAAAAA");
  EXPECT_EQ(TicNameStem(1), "TKBAAAAA");
  EXPECT_EQ(TicNameStem(26), "TK0AAAAA");
  EXPECT_EQ(TicNameStem(35), "TK9AAAAA");
  EXPECT_EQ(TicNameStem(36), "TKABAAAA");
  EXPECT_EQ(TicNameStem(2176782335ull), "TK999999");  // 36^6 - 1
  EXPECT_EQ(TicNameStem(2176782336ull), "TKAAAAAA");  // wraps in six digits
}

// No row has more than one true column, so a name that one test claims must be turned down by the
// other three. Control file and archive names match in either letter case, the new-version ending
// and the bookkeeping name only as written. TKAB12C.TIC is one digit short, and the G in
// 0A1B2C3G.ZRP is no hex digit.
TEST(OwnNames, TellsItsOwnFilesFromOthers) {
  const struct {
    const char* name;
    bool controlFile, archive, newVersion, bookkeeping;
  } cases[] = {
      {"TKAB12CD.TIC", true, false, false, false},
      {"tkab12cd.tic", true, false, false, false},
      {"TKAB12CD.TIC.qv-new", false, false, true, false},
      {"NODEDIFF.TIC", false, false, false, false},
      {"TKAB12C.TIC", false, false, false, false},
      {"0A1B2C3D.ZRP", false, true, false, false},
      {"0a1b2c3d.zrp", false, true, false, false},
      {"0A1B2C3G.ZRP", false, false, false, false},
      {"NODEDIFF.ZRP", false, false, false, false},
      {"FILES.BBS.qv-new", false, false, true, false},
      {"FILES.BBS.QV-NEW", false, false, false, false},
      {".qv-tk.seq", false, false, false, true},
      {".QV-tk.seq", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsOwnControlFileName(c.name), c.controlFile);
    EXPECT_EQ(IsOwnArchiveName(c.name), c.archive);
    EXPECT_EQ(IsNewVersionName(c.name), c.newVersion);
    EXPECT_EQ(IsBookkeepingName(c.name), c.bookkeeping);
  }
  EXPECT_TRUE(IsOwnControlFileName("TKAAAAAA.QVS", kSendRecordExtension));
  // The pattern has one question mark for each of the six digits of a stem.
  EXPECT_EQ(OwnControlFilePattern(kKeptExtension), "TK??????.BAD");
}

TEST(OwnNames, MadeFromTheClock) {
  EXPECT_EQ(ArchiveFileName(0x12AB), "000012AB.ZRP");
  // Only the low 32 bits fit in eight hex digits, so the leading 12 of 0x1234567890 is dropped.
  EXPECT_EQ(ArchiveFileName(0x1234567890ull), "34567890.ZRP");
  EXPECT_EQ(PacketFileName(0x12AB), "000012AB.PKT");
  EXPECT_EQ(BusyFlagBeside("/out/outbound/00f00064.flo"), "/out/outbound/00f00064.bsy");
  // Only the ending of the last part changes; the dot in the directory 00f00064.pnt must not be
  // taken for it.
  EXPECT_EQ(BusyFlagBeside("/out/outbound/00f00064.pnt/00000005.hlo"),
            "/out/outbound/00f00064.pnt/00000005.bsy");
}

// The cut goes by length, not by the dot. "/in/Z" has a last part shorter than three characters,
// and the directory before it must stay whole.
TEST(BadName, ReplacesTheLastThreeCharacters) {
  EXPECT_EQ(BadName("/in/2B3C4D5E.ZRP"), "/in/2B3C4D5E.BAD");
  EXPECT_EQ(BadName("./2b3c4d5e.zr1"), "./2b3c4d5e.BAD");
  EXPECT_EQ(BadName("A.ZRX"), "A.BAD");
  EXPECT_EQ(BadName("/in/Z"), "/in/BAD");
}

TEST(BadName, RenameNeverReplacesAFile) {
  TempDir dir;
  dir.Write("AAAAAAAA.ZRP", "new");
  dir.Write("AAAAAAAA.bad", "kept earlier");
  // The kept name would be AAAAAAAA.BAD, and a file differing from it only in letter case already
  // counts as taking it. The refusal leaves both files as they were.
  EXPECT_FALSE(RenameToBad(DefaultEnv(), dir / "AAAAAAAA.ZRP"));
  EXPECT_EQ(dir.Read("AAAAAAAA.ZRP"), "new");
  EXPECT_EQ(dir.Read("AAAAAAAA.bad"), "kept earlier");
  dir.Write("BBBBBBBB.ZRP", "x");
  EXPECT_TRUE(RenameToBad(DefaultEnv(), dir / "BBBBBBBB.ZRP"));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"AAAAAAAA.ZRP", "AAAAAAAA.bad", "BBBBBBBB.BAD"}));
}

// Another user of the inbound puts something under the kept name after the
// look-up found none: it stays theirs, and the file keeps its name.
class PlantsAfterLookup : public test::FakeEnv {
 public:
  std::function<void()> plant;
  std::vector<DirEntry> Search(const std::string& dir, const std::string& pattern,
                               SearchKind kind) override {
    std::vector<DirEntry> found = FakeEnv::Search(dir, pattern, kind);
    // The search has finished before the plant runs, so the caller gets an answer that is already
    // out of date. The exchange empties plant first, so later searches plant nothing.
    if (plant) std::exchange(plant, nullptr)();
    return found;
  }
};

TEST(BadName, RenameNeverReplacesWhatAppearsMeanwhile) {
  TempDir dir;
  const struct {
    const char* what;
    std::function<void()> plant;
    const char* left;  // under the kept name afterwards, "" for a link
  } cases[] = {
      {"a file", [&] { dir.Write("CCCCCCCC.BAD", "theirs"); }, "theirs"},
      {"a link leading nowhere",
       [&] { ASSERT_EQ(::symlink("nowhere", (dir / "CCCCCCCC.BAD").c_str()), 0); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("CCCCCCCC.ZRP", "arrived");
    PlantsAfterLookup env;
    env.plant = c.plant;
    // The look-up found the name free, so the refusal has to come from the rename itself. The link
    // is the harder case: a check that follows links would report nothing there, yet a replacing
    // rename would destroy the link.
    EXPECT_FALSE(RenameToBad(env, dir / "CCCCCCCC.ZRP"));
    EXPECT_EQ(dir.Read("CCCCCCCC.ZRP"), "arrived");
    if (*c.left) {
      EXPECT_EQ(dir.Read("CCCCCCCC.BAD"), c.left);
    }
    // This removes the link itself, not its target, and fails if nothing is left under the name.
    // It also frees the name for the next round and for the rename after the loop, which takes the
    // CCCCCCCC.ZRP left by the last round.
    ASSERT_EQ(::unlink((dir / "CCCCCCCC.BAD").c_str()), 0);
  }
  // A file system that cannot move a name without replacing still keeps it.
  test::FakeEnv lacking;
  lacking.LackRenameNoReplace();
  EXPECT_TRUE(RenameToBad(lacking, dir / "CCCCCCCC.ZRP"));
  EXPECT_EQ(dir.Read("CCCCCCCC.BAD"), "arrived");
}

}  // namespace
}  // namespace qv
