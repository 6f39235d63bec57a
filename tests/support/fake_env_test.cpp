#include "support/fake_env.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/file_ops.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

TEST(FakeEnv, FixedClockStandsStillOrSteps) {
  FakeEnv env;
  env.SetNow(1000);
  EXPECT_EQ(env.Now(), 1000);
  EXPECT_EQ(env.Now(), 1000);
  EXPECT_EQ(env.UtcNow(), 1000 - 731 * 86400);
  env.SetClockStep(5);
  EXPECT_EQ(env.Now(), 1000);
  EXPECT_EQ(env.Now(), 1005);
  env.SetUtcNow(77);
  env.Advance(10);
  EXPECT_EQ(env.UtcNow(), 87);
  env.UseRealClock();
  EXPECT_NEAR(static_cast<double>(env.Now()), static_cast<double>(DefaultEnv().Now()), 2);
}

TEST(FakeEnv, HeldPathReportsHeldUntilReleased) {
  TempDir dir;
  dir.Write("a.txt", "x");
  FakeEnv env;
  env.Hold(dir.path() + "./a.txt");
  EXPECT_EQ(env.Open(dir / "a.txt", OpenMode::kRead).status, OpenStatus::kHeld);
  EXPECT_EQ(env.LockRun(dir / "a.txt", std::chrono::milliseconds(500)), nullptr);
  EXPECT_EQ(env.slept(), std::chrono::milliseconds(500));
  env.Release(dir / "a.txt");
  EXPECT_TRUE(env.Open(dir / "a.txt", OpenMode::kRead).ok());
  EXPECT_EQ(env.OpenCount(dir / "a.txt"), 2);
}

TEST(FakeEnv, FullDiskCutsWritesShort) {
  TempDir dir;
  FakeEnv env;
  env.SetDiskSpace(5);
  OpenResult r = env.Open(dir / "out", OpenMode::kWriteTruncate);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.file->Write("abc", 3), 3);
  EXPECT_EQ(r.file->Write("defg", 4), 2);
  EXPECT_EQ(r.file->Write("h", 1), 0);
  r.file.reset();
  EXPECT_EQ(dir.Read("out"), "abcde");
}

TEST(FakeEnv, FailingWritesOpensAndRenames) {
  TempDir dir;
  FakeEnv env;
  env.FailWrites(dir / "w");
  env.FailOpen(dir / "o", OpenStatus::kMissing);
  env.FailRenames();
  OpenResult w = env.Open(dir / "w", OpenMode::kWriteTruncate);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.file->Write("abc", 3), -1);
  EXPECT_EQ(env.Open(dir / "o", OpenMode::kWriteTruncate).status, OpenStatus::kMissing);
  EXPECT_FALSE(env.Rename(dir / "w", dir / "v"));
  env.ClearFailures();
  EXPECT_TRUE(env.Rename(dir / "w", dir / "v"));
}

// A sync is counted and fails only when asked to: never because of the file
// underneath (a device the kernel cannot sync) or for the time it takes.
TEST(FakeEnv, SyncsAreCountedAndFailOnlyOnDemand) {
  TempDir dir;
  FakeEnv env;
  OpenResult device = env.Open("/dev/null", OpenMode::kWriteAppend);
  ASSERT_TRUE(device.ok());
  ASSERT_FALSE(DefaultEnv().Open("/dev/null", OpenMode::kWriteAppend).file->Sync());
  EXPECT_TRUE(device.file->Sync());
  EXPECT_TRUE(env.SyncDirectory(dir.path()));
  EXPECT_TRUE(env.SyncDirectory(""));
  EXPECT_FALSE(env.SyncDirectory(dir / "missing"));
  EXPECT_EQ(env.Syncs(), 4);
  env.FailSyncs();
  EXPECT_FALSE(device.file->Sync());
  EXPECT_FALSE(env.SyncDirectory(dir.path()));
  env.FailSyncs(false);
  env.FailOperation(2, FakeEnv::kFaultSync);
  EXPECT_TRUE(device.file->Sync());
  EXPECT_FALSE(env.SyncDirectory(dir.path()));
  EXPECT_EQ(env.FailedOperation(), "sync " + dir.path());
  EXPECT_EQ(env.Syncs(), 8);
}

TEST(FakeEnv, CountedFailureHitsOnlyTheNthOperationOrAllAfterIt) {
  TempDir dir;
  FakeEnv env;
  env.Spare(dir / "log");
  env.FailOperation(2, FakeEnv::kFaultWrite | FakeEnv::kFaultRename);
  OpenResult w = env.Open(dir / "w", OpenMode::kWriteTruncate);  // not a counted kind
  OpenResult log = env.Open(dir / "log", OpenMode::kWriteTruncate);
  ASSERT_TRUE(w.ok() && log.ok());
  EXPECT_EQ(w.file->Write("ab", 2), 2);
  EXPECT_EQ(log.file->Write("spared", 6), 6);
  EXPECT_FALSE(env.OperationFailed());
  EXPECT_EQ(w.file->Write("cdef", 4), 2);  // the second: half of it
  EXPECT_TRUE(env.OperationFailed());
  EXPECT_TRUE(env.Rename(dir / "w", dir / "v"));
  EXPECT_EQ(env.OperationsCounted(), 3);
  w.file.reset();
  EXPECT_EQ(dir.Read("v"), "abcd");

  env.FailOperation(1, FakeEnv::kFaultAnyKind, true);
  EXPECT_FALSE(env.OperationFailed());
  EXPECT_EQ(env.Open(dir / "x", OpenMode::kWriteAppend).status, OpenStatus::kFailed);
  EXPECT_TRUE(env.Open(dir / "v", OpenMode::kRead).ok());
  EXPECT_FALSE(env.Rename(dir / "v", dir / "w"));
  EXPECT_FALSE(env.Remove(dir / "v"));
  EXPECT_FALSE(env.MakeDirectory(dir / "d"));
  EXPECT_EQ(env.OperationsCounted(), 4);
  env.ClearFailures();
  EXPECT_TRUE(env.Remove(dir / "v"));
}

}  // namespace
}  // namespace qv::test
