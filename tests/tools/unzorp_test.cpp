#include "tools/unzorp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <regex>

#include "archive/zrp_test_archive.h"
#include "core/text.h"
#include "platform/clock.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "tic/control/tic_reader.h"
#include "tic/control/tic_writer.h"
#include "tools/tool_run.h"

namespace qv {
namespace {

using test::RunInProcess;
using test::RunTool;
using test::TempDir;
using test::ZrpArchiveBytes;
using test::ZrpTestEntry;
using test::ZrpTestRecord;

// Seconds from 1968-01-01 to 1970-01-01, and the offset of the tools' zone.
constexpr int64_t kClockToUnix = 731 * 86400;
constexpr int64_t kZoneOffset = 3600;

class UnZorpRun : public ::testing::Test {
 protected:
  // The names in the directory besides the tools' own bookkeeping files.
  std::vector<std::string> Names(const std::string& sub = "in") const {
    std::vector<std::string> names;
    for (const std::string& n : dir_.List(sub))
      if (n[0] != '.') names.push_back(n);
    return names;
  }
  std::vector<std::string> ControlFiles(const std::string& sub = "in") const {
    std::vector<std::string> names;
    const std::regex pattern("TK[A-Z0-9]{6}\\.TIC");
    for (const std::string& n : Names(sub))
      if (std::regex_match(n, pattern)) names.push_back(n);
    return names;
  }
  int64_t ModifiedUnix(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::stat((dir_ / name).c_str(), &st), 0) << name;
    return st.st_mtime;
  }
  std::string In(const std::string& name = "") const { return dir_.path() + "in/" + name; }
  std::vector<std::string> InProcess(Env& env) {
    return RunInProcess(RunUnZorp, env, In());
  }

  TempDir dir_;
};

TEST_F(UnZorpRun, UnpacksEveryEntryAndDeletesTheArchive) {
  const int64_t date = ClockFromLocal({1993, 3, 14, 9, 5});
  TicInfo second = ZrpTestRecord("BAR.TXT", kUnknownDate);
  second.replaces = "BAR*.TXT";
  dir_.Write("in/2B3C4D5E.ZRP", ZrpArchiveBytes({{ZrpTestRecord("FOO.ZIP", date), "foo data"},
                                                 {second, std::string(40000, 'b')}}));
  EXPECT_EQ(RunTool("unzorp", {}, In()),
            std::vector<std::string>{"Processing ZRP archive './2B3C4D5E.ZRP'"});

  const std::vector<std::string> tics = ControlFiles();
  ASSERT_EQ(tics.size(), 2u);
  EXPECT_EQ(Names().size(), 4u);  // two control files, two data files, no archive
  EXPECT_EQ(dir_.Read("in/FOO.ZIP"), "foo data");
  EXPECT_EQ(dir_.Read("in/BAR.TXT"), std::string(40000, 'b'));
  EXPECT_EQ(ModifiedUnix("in/FOO.ZIP"), date - kClockToUnix - kZoneOffset);
  EXPECT_GT(ModifiedUnix("in/BAR.TXT"), 1600000000);  // no date: the time it was written

  std::vector<std::string> texts{dir_.Read("in/" + tics[0]), dir_.Read("in/" + tics[1])};
  std::sort(texts.begin(), texts.end());  // "...File BAR.TXT" before "...File FOO.ZIP"
  const std::string head = "Area NODEDIFF\r\nOrigin 2:240/100\r\nFrom 2:240/1\r\n";
  const std::string numbers = "CRC 1A2B3C4D\r\nSize 4096\r\n";
  const std::string tail =
      "Created by QUARVELT Ver. 1.14 for Linux\r\n"
      "Path 2:240/100 734000400 Mon Apr  5  9:00:00 1993 GMT\r\n"
      "Seenby 2:240/100\r\nSeenby 2:240/1.7\r\nPw SECRET\r\n";
  EXPECT_EQ(texts[0], head + "File BAR.TXT\r\nReplaces BAR*.TXT\r\n"
                             "Desc Weekly nodelist difference\r\n" + numbers + tail);
  EXPECT_EQ(texts[1], head + "File FOO.ZIP\r\nDesc Weekly nodelist difference\r\n" + numbers +
                          Format("Date %lld\r\n", static_cast<long long>(date - kClockToUnix - kZoneOffset)) + tail);
}

TEST_F(UnZorpRun, DirectoryArgumentWithoutSlash) {
  dir_.Write("in/A.ZR1", ZrpArchiveBytes({{ZrpTestRecord("FOO.ZIP", kUnknownDate), "x"}}));
  dir_.Write("in/B.ZRP", ZrpArchiveBytes({}, 0x0104));
  std::vector<std::string> out = RunTool("unzorp", {dir_ / "in"});
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (std::vector<std::string>{
                     "Archive '" + In("B.ZRP") + "' has newer version than QUARVELT",
                     "Processing ZRP archive '" + In("A.ZR1") + "'",
                 }));
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.BAD", "FOO.ZIP", ControlFiles()[0]}));
}

TEST_F(UnZorpRun, UnknownTokenAndNamesFromTheEntry) {
  std::string archive = ZrpArchiveBytes({});
  archive += std::string("\x71\x00\x0A\x00\x00\x00", 6) + std::string(10, '\xC8');
  archive += ZrpArchiveBytes({{ZrpTestRecord("C:\\FILES\\..\\DEEP/NAME.ZIP", kUnknownDate),
                               "deep"}})
                 .substr(2);
  dir_.Write("in/A.ZRP", archive);
  EXPECT_EQ(RunTool("unzorp", {In()}),
            (std::vector<std::string>{"Processing ZRP archive '" + In("A.ZRP") + "'",
                                      "Unknown token 0071"}));
  EXPECT_EQ(dir_.Read("in/NAME.ZIP"), "deep");
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"in"});  // nothing outside the directory
}

// An entry whose name cannot be used stays in the archive, which is kept
// under its ".BAD" name; the other entries are unpacked.
TEST_F(UnZorpRun, EntriesWithoutUsableNameAreKept) {
  TicInfo nameless = ZrpTestRecord("", kUnknownDate);
  nameless.file.reset();
  dir_.Write("in/A.ZRP", ZrpArchiveBytes({{ZrpTestRecord("..", kUnknownDate), "1"},
                                          {ZrpTestRecord("dir/", kUnknownDate), "2"},
                                          {nameless, "3"},
                                          {ZrpTestRecord("a.zrp", kUnknownDate), "4"},
                                          {ZrpTestRecord("A.ZRP", kUnknownDate), "5"},
                                          {ZrpTestRecord(" LEAD.TXT", kUnknownDate), "7"},
                                          {ZrpTestRecord("OK.ZIP.qv-new", kUnknownDate), "8"},
                                          {ZrpTestRecord("OK.ZIP", kUnknownDate), "6"}}));
  const std::string refused = "Entry without a usable file name in archive '" + In("A.ZRP") +
                              "' not extracted";
  // The archive's own name in another letter case is taken as well.
  const std::string taken = "File '" + In("A.ZRP") + "' is there already; entry in archive '" +
                            In("A.ZRP") + "' not extracted";
  EXPECT_EQ(RunTool("unzorp", {In()}),
            (std::vector<std::string>{"Processing ZRP archive '" + In("A.ZRP") + "'", refused,
                                      refused, refused, taken, refused, refused, refused,
                                      "Archive '" + In("A.ZRP") + "' kept as '" + In("A.BAD") +
                                          "'"}));
  EXPECT_EQ(dir_.Read("in/OK.ZIP"), "6");
  EXPECT_FALSE(dir_.Exists("in/OK.ZIP.qv-new"));
  EXPECT_FALSE(dir_.Exists("in/a.zrp"));
  // Kept, it holds the links' passwords: the owner's alone.
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "in/A.BAD").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ControlFiles().size(), 1u);
}

// A text longer than a control file line is cut there: the rest never
// becomes a line of its own that TICK would read as another keyword.
TEST_F(UnZorpRun, LongTextsAddNoLinesToTheControlFile) {
  TicInfo record = ZrpTestRecord("LONG.ZIP", kUnknownDate);
  record.desc = std::string(1018, 'd') + "Area OTHER";
  record.pathLines.push_back(std::string(1018, 'p') + "Seenby 2:240/9");
  dir_.Write("in/A.ZRP", ZrpArchiveBytes({{record, "long"}}));
  RunTool("unzorp", {In()});
  const std::vector<std::string> tics = ControlFiles();
  ASSERT_EQ(tics.size(), 1u);
  const std::string written = dir_.Read("in/" + tics[0]);
  for (size_t start = 0, end; (end = written.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    EXPECT_LE(end - start, kMaxTicLine);
  const TicInfo read = ParseTicText(written);
  EXPECT_EQ(read.area, record.area);
  EXPECT_EQ(read.desc, std::string(1018, 'd'));
  EXPECT_EQ(read.seenBy, record.seenBy);
}

// Files already in the directory (a data file or a control file waiting for
// TICK, an entry of the same name unpacked just before), in any letter case,
// are never replaced nor joined by a second one: the entry stays in the
// archive, which is kept.
TEST_F(UnZorpRun, EntriesNeverReplaceFilesInTheDirectory) {
  dir_.Write("in/WAITING.ZIP", "waiting for its control file");
  dir_.Write("in/NEWFILE.TIC", "File WAITING.ZIP\r\n");
  dir_.Write("in/TAKEN.ZIP", "waiting too");
  dir_.Write("in/A.ZRP", ZrpArchiveBytes({{ZrpTestRecord("WAITING.ZIP", kUnknownDate), "1"},
                                          {ZrpTestRecord("NEWFILE.TIC", kUnknownDate), "2"},
                                          {ZrpTestRecord("TWICE.ZIP", kUnknownDate), "3"},
                                          {ZrpTestRecord("TWICE.ZIP", kUnknownDate), "4"},
                                          {ZrpTestRecord("taken.zip", kUnknownDate), "5"}}));
  const auto refused = [&](const std::string& name) {
    return "File '" + In(name) + "' is there already; entry in archive '" + In("A.ZRP") +
           "' not extracted";
  };
  EXPECT_EQ(RunTool("unzorp", {In()}),
            (std::vector<std::string>{"Processing ZRP archive '" + In("A.ZRP") + "'",
                                      refused("WAITING.ZIP"), refused("NEWFILE.TIC"),
                                      refused("TWICE.ZIP"), refused("TAKEN.ZIP"),
                                      "Archive '" + In("A.ZRP") + "' kept as '" + In("A.BAD") +
                                          "'"}));
  EXPECT_EQ(dir_.Read("in/WAITING.ZIP"), "waiting for its control file");
  EXPECT_EQ(dir_.Read("in/NEWFILE.TIC"), "File WAITING.ZIP\r\n");
  EXPECT_EQ(dir_.Read("in/TWICE.ZIP"), "3");
  EXPECT_EQ(dir_.Read("in/TAKEN.ZIP"), "waiting too");
  EXPECT_FALSE(dir_.Exists("in/taken.zip"));
  EXPECT_EQ(ControlFiles().size(), 1u);  // for the first TWICE.ZIP only
}

TEST_F(UnZorpRun, DamagedArchiveIsKept) {
  const std::string whole = ZrpArchiveBytes({{ZrpTestRecord("FOO.ZIP", kUnknownDate), "data"},
                                             {ZrpTestRecord("CUT.ZIP", kUnknownDate), "more"}});
  dir_.Write("in/CUT.ZRP", whole.substr(0, whole.size() - 2));
  dir_.Write("in/OLD.BAD", "an earlier refused archive");
  dir_.Write("in/OLD.ZRP", whole.substr(0, 3));
  std::vector<std::string> out = RunTool("unzorp", {In()});
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (std::vector<std::string>{
                     "Archive '" + In("CUT.ZRP") + "' kept as '" + In("CUT.BAD") + "'",
                     "Archive '" + In("OLD.ZRP") + "' kept",
                     "Damaged entry in archive '" + In("CUT.ZRP") + "'",
                     "Damaged entry in archive '" + In("OLD.ZRP") + "'",
                     "Processing ZRP archive '" + In("CUT.ZRP") + "'",
                     "Processing ZRP archive '" + In("OLD.ZRP") + "'",
                 }));
  EXPECT_EQ(dir_.Read("in/FOO.ZIP"), "data");
  EXPECT_FALSE(dir_.Exists("in/CUT.ZIP"));
  EXPECT_EQ(dir_.Read("in/CUT.BAD"), whole.substr(0, whole.size() - 2));
  EXPECT_EQ(dir_.Read("in/OLD.BAD"), "an earlier refused archive");
  EXPECT_EQ(dir_.Read("in/OLD.ZRP"), whole.substr(0, 3));
}

// A data file that cannot be created leaves the archive as the only copy of
// its entry: it is kept, and the other entries are unpacked all the same.
TEST_F(UnZorpRun, DataFileThatCannotBeCreated) {
  dir_.MakeDir("in/FOO.ZIP");  // a directory takes the name
  const std::string archive = ZrpArchiveBytes({{ZrpTestRecord("FOO.ZIP", kUnknownDate), "x"},
                                               {ZrpTestRecord("BAR.ZIP", kUnknownDate), "y"}});
  dir_.Write("in/A.ZRP", archive);
  EXPECT_EQ(RunTool("unzorp", {In()}),
            (std::vector<std::string>{"Processing ZRP archive '" + In("A.ZRP") + "'",
                                      "Can't create file " + In("FOO.ZIP"),
                                      "Archive '" + In("A.ZRP") + "' kept as '" + In("A.BAD") +
                                          "'"}));
  EXPECT_EQ(dir_.Read("in/BAR.ZIP"), "y");
  EXPECT_EQ(ControlFiles().size(), 2u);  // the control file stays
  EXPECT_FALSE(dir_.Exists("in/A.ZRP"));
  EXPECT_EQ(dir_.Read("in/A.BAD"), archive);
}

TEST_F(UnZorpRun, ControlFileThatCannotBeCreatedKeepsTheArchive) {
  test::FakeEnv env;
  env.SetUtcNow(1000000000);
  const std::string control = In(TicNameStem(1000000000) + ".TIC");
  env.FailOpen(In());  // written there without a name before it takes one
  dir_.Write("in/A.ZRP", ZrpArchiveBytes({{ZrpTestRecord("FOO.ZIP", kUnknownDate), "x"}}));
  EXPECT_EQ(InProcess(env), (std::vector<std::string>{
                                "Processing ZRP archive '" + In("A.ZRP") + "'",
                                "Can't create file " + control,
                                "Archive '" + In("A.ZRP") + "' kept as '" + In("A.BAD") + "'"}));
  EXPECT_EQ(dir_.Read("in/FOO.ZIP"), "x");  // the data are extracted all the same
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.BAD", "FOO.ZIP"}));
}

// The names of control files come from the clock, so an entry may well be
// named like the control file its own extraction writes: neither replaces
// the other.
TEST_F(UnZorpRun, EntryNamedLikeItsOwnControlFileReplacesNothing) {
  test::FakeEnv env;
  env.SetUtcNow(1000000000);
  const std::string taken = TicNameStem(1000000000) + ".TIC";
  dir_.Write("in/A.ZRP", ZrpArchiveBytes({{ZrpTestRecord(taken, kUnknownDate), "entry data"}}));
  EXPECT_EQ(InProcess(env),
            (std::vector<std::string>{"Processing ZRP archive '" + In("A.ZRP") + "'"}));
  EXPECT_EQ(dir_.Read("in/" + taken), "entry data");
  const std::vector<std::string> tics = ControlFiles();
  ASSERT_EQ(tics.size(), 2u);
  const std::string control = tics[0] == taken ? tics[1] : tics[0];
  EXPECT_NE(dir_.Read("in/" + control).find("File " + taken + "\r\n"), std::string::npos);
}

TEST_F(UnZorpRun, HeldArchiveAndFullDisk) {
  test::FakeEnv env;
  dir_.Write("in/HELD.ZRP", ZrpArchiveBytes({}));
  dir_.Write("in/BIG.ZRP",
             ZrpArchiveBytes({{ZrpTestRecord("BIG.ZIP", kUnknownDate), std::string(50000, 'z')}}));
  env.Hold(In("HELD.ZRP"));
  env.SetDiskSpace(20000);
  std::vector<std::string> out = InProcess(env);
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (std::vector<std::string>{
                     "Archive '" + In("BIG.ZRP") + "' kept as '" + In("BIG.BAD") + "'",
                     "Couldn't access archive '" + In("HELD.ZRP") + "'",
                     "Disk full writing file '" + In("BIG.ZIP") + "'",
                     "Processing ZRP archive '" + In("BIG.ZRP") + "'",
                 }));
  // The full disk lost no data: the entry is still in the kept archive.
  EXPECT_EQ(Names(), (std::vector<std::string>{"BIG.BAD", "HELD.BAD", ControlFiles()[0]}));
}

// However an archive is cut, the complete entries before the cut are
// unpacked whole, the rest is kept in the ".BAD" archive, and nothing
// appears outside the directory.
TEST_F(UnZorpRun, CutAtEveryOffset) {
  const std::string whole = ZrpArchiveBytes({{ZrpTestRecord("FOO.ZIP", kUnknownDate), "12345"},
                                             {ZrpTestRecord("BAR.ZIP", kUnknownDate), "ab"}});
  const size_t firstEnd = whole.find("12345") + 5;
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    TempDir dir;
    dir.Write("in/A.ZRP", whole.substr(0, cut));
    RunInProcess(RunUnZorp, DefaultEnv(), dir / "in/");
    const bool clean = cut == 2 || cut == firstEnd || cut == whole.size();
    EXPECT_EQ(dir.Exists("in/A.BAD"), !clean) << cut;
    EXPECT_FALSE(dir.Exists("in/A.ZRP")) << cut;
    EXPECT_EQ(dir.Exists("in/FOO.ZIP"), cut >= firstEnd) << cut;
    if (cut >= firstEnd) {
      EXPECT_EQ(dir.Read("in/FOO.ZIP"), "12345") << cut;
    }
    EXPECT_EQ(dir.Exists("in/BAR.ZIP"), cut == whole.size()) << cut;
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in"}) << cut;
  }
}

// A read that fails is no end of the archive: whatever read fails, every
// entry is either unpacked whole or still in the kept archive.
TEST_F(UnZorpRun, ReadErrorKeepsTheArchive) {
  const std::string foo(3000, 'f');
  const std::string bar(3000, 'b');
  const std::string whole = ZrpArchiveBytes({{ZrpTestRecord("FOO.ZIP", kUnknownDate), foo},
                                             {ZrpTestRecord("BAR.ZIP", kUnknownDate), bar}});
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    TempDir dir;
    dir.Write("in/A.ZRP", whole);
    test::FakeEnv env;
    env.FailOperation(n, test::FakeEnv::kFaultRead);
    RunInProcess(RunUnZorp, env, dir / "in/");
    if (!env.OperationFailed()) break;
    const bool kept = dir.Exists("in/A.BAD") && dir.Read("in/A.BAD") == whole;
    EXPECT_TRUE(kept || (dir.Exists("in/FOO.ZIP") && dir.Read("in/FOO.ZIP") == foo));
    EXPECT_TRUE(kept || (dir.Exists("in/BAR.ZIP") && dir.Read("in/BAR.ZIP") == bar));
  }
}

TEST_F(UnZorpRun, RandomBytes) {
  std::mt19937 random(6);
  for (int round = 0; round < 200; ++round) {
    TempDir dir;
    std::string bytes = ZrpArchiveBytes({});
    const size_t length = random() % 300;
    for (size_t i = 0; i < length; ++i) {
      const uint32_t r = random();
      bytes.push_back(static_cast<char>(r % 3 == 0 ? r >> 8 : (r >> 8) % 0x72));
    }
    dir.Write("in/R.ZRP", bytes);
    RunInProcess(RunUnZorp, DefaultEnv(), dir / "in/");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in"});
    EXPECT_FALSE(dir.Exists("in/R.ZRP"));
  }
}

}  // namespace
}  // namespace qv
