#include "tic/areas/data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/crc32.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "tic/tic_test_node.h"

#include <algorithm>
#include <functional>
#include <set>

namespace qv::test {
namespace {

TEST(ShortFileName, EightThreeForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"VERYLONGNAME.ZIPFILE", "VERYLONG.ZIP"},
      {".PROFILE", ".PRO"},
      {"README", "README"},
      {"LONGERTHAN8", "LONGERTH"},
      {"A.B.C", "A.B.C"},
      {"nodediff.a29", "nodediff.a29"},
      {"x.", "x."},
      {"", ""},
  };
  for (const auto& [name, shortName] : cases) EXPECT_EQ(ShortFileName(name), shortName) << name;
}

class FileHelpersTest : public ::testing::Test {
 protected:
  FileHelpersTest() {
    for (int i = 0; i < 100000; ++i) contents += static_cast<char>((i * 7 + i / 300) & 0xFF);
    node.dir.Write("in/SOURCE.DAT", contents);
    source = BufFile::Open(node.env, node.dir / "in/SOURCE.DAT", OpenMode::kRead);
    source.Seek(1000, SeekOrigin::kStart);
  }

  TicTestNode node;
  std::string contents;
  BufFile source;
  const int64_t date = ClockFromLocal({2020, 2, 29, 12, 0, 0});
};

TEST_F(FileHelpersTest, CrcOfARangeRestoresThePosition) {
  EXPECT_EQ(FileCrc32(source, 70000), Crc32Of(contents.data() + 1000, 70000));
  EXPECT_EQ(source.Position(), 1000);
  // Past the end: the bytes that are there.
  EXPECT_EQ(FileCrc32(source, 500000), Crc32Of(contents.data() + 1000, contents.size() - 1000));
  EXPECT_EQ(source.Position(), 1000);
  EXPECT_EQ(FileCrc32(source, 0), 0u);

  node.dir.Write("in/CHECK.TXT", "123456789");
  BufFile check = BufFile::Open(node.env, node.dir / "in/CHECK.TXT", OpenMode::kRead);
  EXPECT_EQ(FileCrc32(check, 9), 0xCBF43926u);
}

TEST_F(FileHelpersTest, CopyTakesTheRangeAndRestoresThePosition) {
  ASSERT_EQ(CopyFileData(node.run, source, 65000, node.dir / "area/COPY.DAT", date),
            CopyStatus::kOk);
  EXPECT_EQ(node.dir.Read("area/COPY.DAT"), contents.substr(1000, 65000));
  EXPECT_EQ(source.Position(), 1000);
  EXPECT_EQ(node.dir.List("area"), (std::vector<std::string>{"COPY.DAT"}));
}

TEST_F(FileHelpersTest, DateIsAppliedOnlyWithNoTouch) {
  ASSERT_EQ(CopyFileData(node.run, source, 10, node.dir / "area/TOUCHED", date), CopyStatus::kOk);
  EXPECT_NE(node.env.Stat(node.dir / "area/TOUCHED")->modified, date);

  node.run.config.touchFiles = false;
  ASSERT_EQ(CopyFileData(node.run, source, 10, node.dir / "area/KEPT", date), CopyStatus::kOk);
  EXPECT_EQ(node.env.Stat(node.dir / "area/KEPT")->modified, date);
  ASSERT_EQ(CopyFileData(node.run, source, 10, node.dir / "area/UNKNOWN", kUnknownDate),
            CopyStatus::kOk);
  EXPECT_NE(node.env.Stat(node.dir / "area/UNKNOWN")->modified, kUnknownDate);
}

TEST_F(FileHelpersTest, FullDiskLeavesNoPartialFileAndKeepsTheOldOne) {
  node.dir.Write("area/COPY.DAT", "the old file");
  node.env.SetDiskSpace(4096);
  EXPECT_EQ(CopyFileData(node.run, source, 65000, node.dir / "area/COPY.DAT", date),
            CopyStatus::kWriteFailed);
  node.env.ClearFailures();
  EXPECT_EQ(node.dir.Read("area/COPY.DAT"), "the old file");
  EXPECT_EQ(node.dir.List("area"), (std::vector<std::string>{"COPY.DAT"}));
  EXPECT_EQ(source.Position(), 1000);
  EXPECT_EQ(node.LogLines().back(), "Disk full writing file '" + node.dir / "area/COPY.DAT'");
}

TEST_F(FileHelpersTest, ShortSourceAndUncreatableTargetFail) {
  EXPECT_EQ(CopyFileData(node.run, source, 200000, node.dir / "area/SHORT.DAT", date),
            CopyStatus::kWriteFailed);
  EXPECT_FALSE(node.dir.Exists("area/SHORT.DAT"));
  EXPECT_EQ(source.Position(), 1000);

  EXPECT_EQ(CopyFileData(node.run, source, 10, node.dir / "nodir/X.DAT", date),
            CopyStatus::kCreateFailed);
  EXPECT_EQ(node.LogLines().back(), "Can't create file '" + node.dir / "nodir/X.DAT'");
  EXPECT_EQ(source.Position(), 1000);
}

// The half-written copy lies beside the target under a name of its own. A
// link someone left under that name is neither followed (the file it points
// to stays as it is) nor removed: the copy lies under the next name. A
// leftover of a killed run does not stop the copy either.
TEST_F(FileHelpersTest, NothingUnderTheHalfWrittenNameIsFollowedOrKept) {
  node.dir.Write("outside/VICTIM", "not ours");
  ASSERT_EQ(::symlink((node.dir / "outside/VICTIM").c_str(),
                      (node.dir / "area/LINKED.DAT.qv-new").c_str()),
            0);
  node.dir.Write("area/LEFTOVER.DAT.qv-new", "from a killed run");
  for (const char* name : {"LINKED.DAT", "LEFTOVER.DAT"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(CopyFileData(node.run, source, 100, node.dir / "area/" + name, date),
              CopyStatus::kOk);
    EXPECT_EQ(node.dir.Read(std::string("area/") + name), contents.substr(1000, 100));
  }
  EXPECT_EQ(node.dir.Read("outside/VICTIM"), "not ours");
  EXPECT_EQ(node.dir.List("area"),
            (std::vector<std::string>{"LEFTOVER.DAT", "LINKED.DAT", "LINKED.DAT.qv-new"}));
}

// The copy is flushed with the run's batch, not on its own: a flush that
// fails at the batch's end fails the batch.
TEST_F(FileHelpersTest, TheCopyIsFlushedWithTheBatch) {
  node.env.FailSyncs();
  EXPECT_EQ(CopyFileData(node.run, source, 100, node.dir / "area/NOSYNC.DAT", date),
            CopyStatus::kOk);
  EXPECT_EQ(node.run.batch.directories, std::set<std::string>{node.dir / "area/"});
  EXPECT_EQ(CommitWrites(node.run.env, node.run.log, node.run.batch), BatchCommit::kFailed);
}

// Renames and directory flushes in the order they were made.
class FlushRecorder : public FakeEnv {
 public:
  bool Rename(const std::string& from, const std::string& to) override {
    calls.push_back("rename " + BaseNameOf(to));
    return FakeEnv::Rename(from, to);
  }
  bool SyncDirectory(const std::string& dir) override {
    calls.push_back("sync " + dir);
    return failDirectorySync ? false : FakeEnv::SyncDirectory(dir);
  }
  std::vector<std::string> calls;
  bool failDirectorySync = false;
};

// The source of a copy is removed once it returns (a data file leaves the
// inbound), so the copy's name must be on disk by then, not only its bytes:
// the directory it was renamed in is flushed after the rename, and a flush
// that fails counts as a failed copy.
TEST_F(FileHelpersTest, TheNameOfTheCopyIsFlushedAfterTheRename) {
  FlushRecorder env;
  const std::string area = node.dir / "area/";
  ASSERT_EQ(CopyFileBytes(env, source, 100, area + "KEPT.DAT", date), CopyStatus::kOk);
  EXPECT_EQ(env.calls, (std::vector<std::string>{"rename KEPT.DAT", "sync " + area}));
  EXPECT_EQ(source.Position(), 1000);

  env.failDirectorySync = true;
  EXPECT_EQ(CopyFileBytes(env, source, 100, area + "UNSURE.DAT", date), CopyStatus::kWriteFailed);
  EXPECT_EQ(source.Position(), 1000);
}

// The stat of a file, for its number and names.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// A data file that arrived with its control file, open from its start as
// the scan opens it, and a file copied as before to compare with.
struct ArrivedFile {
  ArrivedFile() {
    for (int i = 0; i < 5000; ++i) contents += static_cast<char>((i * 13) & 0xFF);
    node.dir.Write("in/ARRIVED.DAT", contents);
    EXPECT_TRUE(DefaultEnv().SetMode(node.dir / "in/ARRIVED.DAT", 0600));
    node.dir.Write("in/OTHER.DAT", "copied");
    arrived = BufFile::Open(node.env, node.dir / "in/ARRIVED.DAT", OpenMode::kRead);
  }

  CopyStatus Store(const std::string& name, size_t length = std::string::npos) {
    return StoreArrivedFile(node.run, arrived,
                            static_cast<uint32_t>(std::min(length, contents.size())),
                            node.dir / "area/" + name, date);
  }
  bool StoredAsItIs(const std::string& name) {
    return StatOf(node.dir / "area/" + name).st_ino == StatOf(node.dir / "in/ARRIVED.DAT").st_ino;
  }
  mode_t CopyMode() {
    BufFile other = BufFile::Open(node.env, node.dir / "in/OTHER.DAT", OpenMode::kRead);
    EXPECT_EQ(CopyFileData(node.run, other, 6, node.dir / "area/COPY.DAT", date), CopyStatus::kOk);
    const mode_t mode = StatOf(node.dir / "area/COPY.DAT").st_mode;
    EXPECT_TRUE(DefaultEnv().Remove(node.dir / "area/COPY.DAT"));
    return mode;
  }

  TicTestNode node;
  std::string contents;
  BufFile arrived;
  const int64_t date = ClockFromLocal({2020, 2, 29, 12, 0, 0});
};

// Stored as it is, the file reads as a copy would: the same bits whatever
// the mailer gave it, and the same date rule.
TEST(StoreArrivedFile, IsStoredAsItIsAndReadsAsACopyWould) {
  for (const bool touch : {true, false}) {
    SCOPED_TRACE(touch ? "touched" : "NoTouch");
    ArrivedFile t;
    t.node.run.config.touchFiles = touch;
    ASSERT_EQ(t.Store("STORED.DAT"), CopyStatus::kOk);
    EXPECT_TRUE(t.StoredAsItIs("STORED.DAT"));
    EXPECT_EQ(t.node.dir.Read("area/STORED.DAT"), t.contents);
    EXPECT_EQ(t.arrived.Position(), 0);
    EXPECT_EQ(StatOf(t.node.dir / "area/STORED.DAT").st_mode, t.CopyMode());
    const int64_t modified = t.node.env.Stat(t.node.dir / "area/STORED.DAT")->modified;
    if (touch)
      EXPECT_NE(modified, t.date);
    else
      EXPECT_EQ(modified, t.date);
  }
}

// A file of the name is replaced in one step, and nothing is left beside
// it (a killed run may have left a name there). A file stored once already
// by a run that could not go on has two names then, and is copied over
// itself.
TEST(StoreArrivedFile, ReplacesAFileOfTheNameAndLeavesNothingBesideIt) {
  ArrivedFile t;
  t.node.dir.Write("area/OLDER.DAT", "an older file");
  t.node.dir.Write("area/OLDER.DAT.qv-new", "from a killed run");
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first" : "again");
    ASSERT_EQ(t.Store("OLDER.DAT"), CopyStatus::kOk);
    EXPECT_EQ(t.StoredAsItIs("OLDER.DAT"), first);
    EXPECT_EQ(t.node.dir.Read("area/OLDER.DAT"), t.contents);
    EXPECT_EQ(t.node.dir.List("area"), std::vector<std::string>{"OLDER.DAT"});
  }
}

// The new name waits for the flush at the end of the run's batch.
TEST(StoreArrivedFile, TheNewNameIsFlushedWithTheBatch) {
  ArrivedFile batched;
  ASSERT_EQ(batched.Store("BATCHED.DAT"), CopyStatus::kOk);
  EXPECT_EQ(batched.node.env.Syncs(), 0);
  EXPECT_EQ(batched.node.run.batch.directories,
            std::set<std::string>{batched.node.dir / "area/"});
  EXPECT_EQ(CommitWrites(batched.node.run.env, batched.node.run.log, batched.node.run.batch),
            BatchCommit::kCommitted);
  EXPECT_EQ(batched.node.env.Syncs(), 2);  // the data before the names, the names
}

// Where the file cannot be stored as it is, it is copied, the range asked
// for alone.
TEST(StoreArrivedFile, IsCopiedWhereItCannotBeStoredAsItIs) {
  const struct {
    const char* what;
    std::function<void(ArrivedFile&)> arrange;
    size_t length = std::string::npos;
  } cases[] = {
      {"it has another name",
       [](ArrivedFile& t) {
         ASSERT_EQ(::link((t.node.dir / "in/ARRIVED.DAT").c_str(),
                          (t.node.dir / "in/SECOND.DAT").c_str()),
                   0);
       }},
      {"no link can be made",
       [](ArrivedFile& t) { t.node.env.FailOperation(1, FakeEnv::kFaultRename); }},
      {"its bits cannot be set",
       [](ArrivedFile& t) { t.node.env.FailOperation(1, FakeEnv::kFaultSetMode); }},
      {"the arrival is part of it", [](ArrivedFile&) {}, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ArrivedFile t;
    c.arrange(t);
    ASSERT_EQ(t.Store("COPIED.DAT", c.length), CopyStatus::kOk);
    EXPECT_FALSE(t.StoredAsItIs("COPIED.DAT"));
    EXPECT_EQ(t.node.dir.Read("area/COPIED.DAT"), t.contents.substr(0, c.length));
    EXPECT_EQ(t.node.dir.List("area"), std::vector<std::string>{"COPIED.DAT"});
    EXPECT_EQ(t.node.dir.Read("in/ARRIVED.DAT"), t.contents);
  }
}

}  // namespace
}  // namespace qv::test
