#include "platform/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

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

// What somebody else put under the new version's name is theirs: it is
// neither removed nor followed, and the new version lies under the next name.
TEST_F(ReplaceFileTest, WhatOthersPutUnderTheNewVersionsNameStays) {
  dir_.Write("VICTIM", "not ours to touch");
  ASSERT_EQ(::chmod((dir_ / "VICTIM").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::function<int(const char*, const char*)> plant;
  } cases[] = {
      {"a link", [](const char* to, const char* at) { return ::symlink(to, at); }},
      {"a second name of a file", [](const char* to, const char* at) { return ::link(to, at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string planted = path_ + ".qv-new";
    ASSERT_EQ(c.plant((dir_ / "VICTIM").c_str(), planted.c_str()), 0);
    ASSERT_TRUE(ReplaceFileAtomically(env_, path_, "new"));
    EXPECT_EQ(dir_.Read("QUARVELT.CFG"), "new");
    EXPECT_EQ(dir_.Read("VICTIM"), "not ours to touch");
    EXPECT_EQ(ModeOf(dir_ / "VICTIM"), 0600u);
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"QUARVELT.CFG", "QUARVELT.CFG.qv-new",
                                                     "VICTIM"}));
    ASSERT_EQ(::unlink(planted.c_str()), 0);
  }
}

// Another user of the directory puts a link to a secret file under the new
// version's name the moment it is made, over and over: the link never gets
// the bits meant for the new version, and never takes the file's name.
TEST_F(ReplaceFileTest, ALinkPutInTheNewVersionsPlaceMeanwhileGetsNothing) {
  const std::string list = dir_ / "FILES.BBS";
  dir_.Write("FILES.BBS", "OLD.ZIP An old file\r\n");
  ASSERT_EQ(::chmod(list.c_str(), 0644), 0);
  const std::string temp = list + ".qv-new";
  env_.AfterOpen(temp, [&] {
    ASSERT_EQ(::rename(temp.c_str(), (dir_ / "moved-away").c_str()), 0);
    ASSERT_EQ(::symlink(path_.c_str(), temp.c_str()), 0);
  });
  EXPECT_FALSE(ReplaceFileAtomically(env_, list, "NEW.ZIP A new file\r\n"));
  EXPECT_EQ(ModeOf(path_), 0600u);  // the configuration stays closed
  EXPECT_EQ(dir_.Read("QUARVELT.CFG"), "old contents\r\n");
  struct stat st;
  ASSERT_EQ(::lstat(list.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));  // the list is no link to it
  EXPECT_EQ(dir_.Read("FILES.BBS"), "OLD.ZIP An old file\r\n");
  // The file written got the list's bits; it never took a name.
  EXPECT_EQ(ModeOf(dir_ / "moved-away"), 0644u);
}

// Where the file system has files without a name or can move a name without
// replacing, nobody ever finds the new file empty or in part; without either,
// at most empty for a moment.
enum class FileSystemKind { kUnnamedFiles, kNoReplaceMove, kNeither };

class WriteNewFileTest : public ::testing::TestWithParam<FileSystemKind> {
 protected:
  bool lacksNoReplace() const { return GetParam() == FileSystemKind::kNeither; }
};

TEST_P(WriteNewFileTest, NeverLeavesAPartUnderTheName) {
  test::TempDir dir;
  test::FakeEnv env;
  env.LackUnnamedFiles(GetParam() != FileSystemKind::kUnnamedFiles);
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
    // Once the file has its name, a copy beside it that cannot be removed
    // is only a leftover of this program's own, cleared away later.
    if (status == NewFileStatus::kWritten) {
      EXPECT_EQ(env.FailedOperation(), "remove " + path + ".qv-new");
      EXPECT_EQ(dir.Read("7.msg"), "whole message");
      (void)std::remove((path + ".qv-new").c_str());
      continue;
    }
    if (lacksNoReplace()) {
      if (dir.Exists("7.msg")) {
        EXPECT_EQ(dir.Read("7.msg"), "") << env.FailedOperation();
      }
    } else {
      EXPECT_FALSE(dir.Exists("7.msg")) << env.FailedOperation();
    }
  }
  env.ClearFailures();
  // No other name of the directory is ever taken on the way.
  if (GetParam() == FileSystemKind::kUnnamedFiles) {
    dir.Write("8.msg.qv-new", "the mailer's");
    EXPECT_EQ(WriteNewFile(env, dir / "8.msg", "whole message"), NewFileStatus::kWritten);
    EXPECT_EQ(dir.Read("8.msg.qv-new"), "the mailer's");
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, WriteNewFileTest,
                         ::testing::Values(FileSystemKind::kUnnamedFiles,
                                           FileSystemKind::kNoReplaceMove,
                                           FileSystemKind::kNeither),
                         [](const auto& info) {
                           switch (info.param) {
                             case FileSystemKind::kUnnamedFiles: return "WithUnnamedFiles";
                             case FileSystemKind::kNoReplaceMove: return "WithNoReplaceMove";
                             case FileSystemKind::kNeither: break;
                           }
                           return "WithNeither";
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
