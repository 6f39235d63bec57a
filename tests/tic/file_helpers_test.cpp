#include "tic/file_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/crc32.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "tic_test_node.h"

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
// link someone left under that name is not followed (the file it points to
// stays as it is), and a leftover of a killed run does not stop the copy.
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
  EXPECT_EQ(node.dir.List("area"), (std::vector<std::string>{"LEFTOVER.DAT", "LINKED.DAT"}));
}

TEST_F(FileHelpersTest, FailedSyncCountsAsFailure) {
  node.env.FailSyncs();
  EXPECT_EQ(CopyFileData(node.run, source, 100, node.dir / "area/NOSYNC.DAT", date),
            CopyStatus::kWriteFailed);
  EXPECT_FALSE(node.dir.Exists("area/NOSYNC.DAT"));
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

}  // namespace
}  // namespace qv::test
