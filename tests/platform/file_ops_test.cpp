#include "platform/file_ops.h"

#include <sys/stat.h>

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

TEST(WriteNewFile, NeverLeavesAPartUnderTheName) {
  test::TempDir dir;
  test::FakeEnv env;
  const std::string path = dir / "7.msg";
  EXPECT_EQ(WriteNewFile(env, path, "whole message"), NewFileStatus::kWritten);
  EXPECT_EQ(dir.Read("7.msg"), "whole message");
  EXPECT_EQ(WriteNewFile(env, path, "another"), NewFileStatus::kExists);
  EXPECT_EQ(dir.Read("7.msg"), "whole message");

  // Every failure from the nth call on, the cleanup's included: the name
  // holds the whole contents, nothing, or is gone.
  using F = test::FakeEnv;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    std::remove(path.c_str());
    env.FailOperation(n, F::kFaultOpenForWrite | F::kFaultWrite | F::kFaultRename | F::kFaultRemove,
                      true);
    const NewFileStatus status = WriteNewFile(env, path, "whole message");
    if (!env.OperationFailed()) break;
    EXPECT_NE(status, NewFileStatus::kWritten);
    if (dir.Exists("7.msg")) {
      EXPECT_EQ(dir.Read("7.msg"), "") << env.FailedOperation();
    }
  }
  env.ClearFailures();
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
