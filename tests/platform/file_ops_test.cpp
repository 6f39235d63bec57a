#include "platform/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

uint32_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "QUARVELT.CFG";
    dir_.Write("QUARVELT.CFG", "old contents\r\n");
    ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
  }
  void ExpectOldFileKept() {
    EXPECT_EQ(dir_.Read("QUARVELT.CFG"), "old contents\r\n");
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"QUARVELT.CFG"});
  }
  test::TempDir dir_;
  test::FakeEnv env_;
  std::string path_;
};

TEST_F(ReplaceFileTest, KeepsThePermissionBits) {
  ASSERT_TRUE(ReplaceFileAtomically(env_, path_, "new\r\n"));
  EXPECT_EQ(dir_.Read("QUARVELT.CFG"), "new\r\n");
  EXPECT_EQ(ModeOf(path_), 0600u);
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"QUARVELT.CFG"});
}

TEST_F(ReplaceFileTest, CreatesAMissingFile) {
  ASSERT_TRUE(ReplaceFileAtomically(env_, dir_ / "NEW.LST", "list"));
  EXPECT_EQ(dir_.Read("NEW.LST"), "list");
}

TEST_F(ReplaceFileTest, FullDiskLeavesTheOldFile) {
  env_.SetDiskSpace(4);
  EXPECT_FALSE(ReplaceFileAtomically(env_, path_, "much longer new contents"));
  ExpectOldFileKept();
}

TEST_F(ReplaceFileTest, FailingWriteLeavesTheOldFile) {
  env_.FailWrites(path_ + ".qv-new");
  EXPECT_FALSE(ReplaceFileAtomically(env_, path_, "new"));
  ExpectOldFileKept();
}

TEST_F(ReplaceFileTest, FailingFlushOrRenameLeavesTheOldFile) {
  env_.FailSyncs();
  EXPECT_FALSE(ReplaceFileAtomically(env_, path_, "new"));
  ExpectOldFileKept();
  env_.ClearFailures();
  env_.FailRenames();
  EXPECT_FALSE(ReplaceFileAtomically(env_, path_, "new"));
  ExpectOldFileKept();
}

// Each file system is flushed once, whatever number of its directories a
// batch wrote to; the first that cannot be flushed is told.
TEST(SyncFileSystemsOf, FlushesEachFileSystemOnce) {
  test::TempDir dir;
  dir.MakeDir("a");
  dir.MakeDir("b");
  test::FakeEnv env;
  EXPECT_EQ(SyncFileSystemsOf(env, {dir / "a/", dir / "b/", dir.path()}), std::nullopt);
  EXPECT_EQ(env.Syncs(), 1);
  EXPECT_EQ(SyncFileSystemsOf(env, {dir / "a/", dir / "gone/"}), dir / "gone/");
  env.FailSyncs();
  EXPECT_EQ(SyncFileSystemsOf(env, {dir / "a/"}), dir / "a/");
}

// Bits that cannot be set leave the old file, unless the new one has them
// already, as on a file system that gives every file the same bits.
TEST_F(ReplaceFileTest, BitsThatCannotBeSetLeaveTheOldFile) {
  env_.FailOperation(1, test::FakeEnv::kFaultSetMode);
  EXPECT_FALSE(ReplaceFileAtomically(env_, path_, "new"));
  EXPECT_TRUE(env_.OperationFailed());
  ExpectOldFileKept();
  dir_.Write("NEW.LST", "old");
  const uint32_t asCreated = ModeOf(dir_ / "NEW.LST");
  env_.FailOperation(1, test::FakeEnv::kFaultSetMode);
  EXPECT_TRUE(ReplaceFileAtomically(env_, dir_ / "NEW.LST", "new"));
  EXPECT_TRUE(env_.OperationFailed());
  EXPECT_EQ(dir_.Read("NEW.LST"), "new");
  EXPECT_EQ(ModeOf(dir_ / "NEW.LST"), asCreated);
}

TEST_F(ReplaceFileTest, ALeftoverTemporaryFileDoesNotGetInTheWay) {
  dir_.Write("QUARVELT.CFG.qv-new", "half written");
  ASSERT_TRUE(ReplaceFileAtomically(env_, path_, "new"));
  EXPECT_EQ(dir_.Read("QUARVELT.CFG"), "new");
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"QUARVELT.CFG"});
}

// Where the file system can move a name without replacing, nobody ever finds
// the new file empty or in part; without that, at most empty for a moment.
class WriteNewFileTest : public ::testing::TestWithParam<bool> {
 protected:
  bool lacksNoReplace() const { return GetParam(); }
};

TEST_P(WriteNewFileTest, NeverLeavesAPartUnderTheName) {
  test::TempDir dir;
  test::FakeEnv env;
  env.LackRenameNoReplace(lacksNoReplace());
  const std::string path = dir / "7.msg";
  EXPECT_EQ(WriteNewFile(env, path, "whole message"), NewFileStatus::kWritten);
  EXPECT_EQ(dir.Read("7.msg"), "whole message");
  EXPECT_EQ(WriteNewFile(env, path, "another"), NewFileStatus::kExists);
  EXPECT_EQ(dir.Read("7.msg"), "whole message");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"7.msg"});

  // Every failure from the nth call on, the cleanup's included.
  using F = test::FakeEnv;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    std::remove(path.c_str());
    env.FailOperation(n, F::kFaultOpenForWrite | F::kFaultWrite | F::kFaultRename | F::kFaultRemove,
                      true);
    const NewFileStatus status = WriteNewFile(env, path, "whole message");
    if (!env.OperationFailed()) break;
    EXPECT_NE(status, NewFileStatus::kWritten);
    if (lacksNoReplace()) {
      if (dir.Exists("7.msg")) {
        EXPECT_EQ(dir.Read("7.msg"), "") << env.FailedOperation();
      }
    } else {
      EXPECT_FALSE(dir.Exists("7.msg")) << env.FailedOperation();
    }
  }
  env.ClearFailures();
}

INSTANTIATE_TEST_SUITE_P(FileSystems, WriteNewFileTest, ::testing::Bool(),
                         [](const auto& info) {
                           return info.param ? "WithoutNoReplaceMove" : "WithNoReplaceMove";
                         });

TEST(RenameNoReplace, NeverReplacesWhatIsThere) {
  test::TempDir dir;
  Env& env = DefaultEnv();
  dir.Write("new", "new");
  dir.Write("taken", "theirs");
  EXPECT_EQ(env.RenameNoReplace(dir / "new", dir / "taken"), MoveStatus::kExists);
  EXPECT_EQ(dir.Read("taken"), "theirs");
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "link").c_str()), 0);
  EXPECT_EQ(env.RenameNoReplace(dir / "new", dir / "link"), MoveStatus::kExists);
  EXPECT_FALSE(dir.Exists("nowhere"));
  EXPECT_EQ(env.RenameNoReplace(dir / "new", dir / "free"), MoveStatus::kMoved);
  EXPECT_EQ(dir.Read("free"), "new");
  EXPECT_FALSE(dir.Exists("new"));
  EXPECT_EQ(env.RenameNoReplace(dir / "new", dir / "other"), MoveStatus::kFailed);
}

TEST(FileOps, PathPieces) {
  EXPECT_EQ(DirectoryOf("/node/in/FILE.TIC"), "/node/in/");
  EXPECT_EQ(DirectoryOf("FILE.TIC"), "");
  EXPECT_EQ(BaseNameOf("/node/in/FILE.TIC"), "FILE.TIC");
  EXPECT_EQ(BaseNameOf("/node/in/"), "");
}

TEST(FileOps, ReadWholeFileAndExists) {
  test::TempDir dir;
  test::FakeEnv env;
  const std::string big(200000, 'q');
  dir.Write("big", big);
  dir.MakeDir("sub");
  EXPECT_EQ(ReadWholeFile(env, dir / "big"), big);
  EXPECT_EQ(ReadWholeFile(env, dir / "none"), std::nullopt);
  EXPECT_TRUE(FileExists(env, dir / "big"));
  EXPECT_FALSE(FileExists(env, dir / "sub"));
  EXPECT_FALSE(FileExists(env, dir / "none"));
}

}  // namespace
}  // namespace qv
