#include "platform/posix_env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "support/fake_env.h"
#include "support/held_file.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using std::chrono::milliseconds;
using test::HeldFile;
using test::TempDir;

std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  for (const DirEntry& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PosixEnvHeld, WriteLockOfAnotherProcessHoldsEveryOpen) {
  TempDir dir;
  dir.Write("IN.TIC", "contents");
  HeldFile holder(dir / "IN.TIC", HeldFile::Lock::kWrite);
  ASSERT_TRUE(holder.held());
  PosixEnv env;
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kWriteTruncate, OpenMode::kWriteAppend}) {
    const OpenResult r = env.Open(dir / "IN.TIC", mode);
    EXPECT_EQ(r.status, OpenStatus::kHeld) << static_cast<int>(mode);
    EXPECT_EQ(r.file, nullptr);
  }
  // A refused truncating open must not have cut the holder's file.
  EXPECT_EQ(dir.Read("IN.TIC"), "contents");
  holder.Release();
  EXPECT_TRUE(env.Open(dir / "IN.TIC", OpenMode::kRead).ok());
}

TEST(PosixEnvHeld, ReadLockHoldsOnlyWriters) {
  TempDir dir;
  dir.Write("A.LOG", "x");
  HeldFile holder(dir / "A.LOG", HeldFile::Lock::kRead);
  ASSERT_TRUE(holder.held());
  PosixEnv env;
  EXPECT_TRUE(env.Open(dir / "A.LOG", OpenMode::kRead).ok());
  EXPECT_EQ(env.Open(dir / "A.LOG", OpenMode::kWriteAppend).status, OpenStatus::kHeld);
}

TEST(PosixEnvHeld, OtherFailuresAreNotHeld) {
  TempDir dir;
  dir.MakeDir("sub");
  PosixEnv env;
  EXPECT_EQ(env.Open(dir / "missing", OpenMode::kRead).status, OpenStatus::kMissing);
  EXPECT_EQ(env.Open(dir / "nodir/x", OpenMode::kWriteTruncate).status, OpenStatus::kMissing);
  EXPECT_EQ(env.Open(dir / "sub", OpenMode::kRead).status, OpenStatus::kFailed);
  dir.Write("there", "");
  EXPECT_EQ(env.Open(dir / "there", OpenMode::kCreateExclusive).status, OpenStatus::kExists);
}

TEST(OpenRetrying, GivesUpOnARealLockWithinItsBound) {
  TempDir dir;
  dir.Write("busy", "x");
  HeldFile holder(dir / "busy");
  ASSERT_TRUE(holder.held());
  PosixEnv env;
  const auto start = std::chrono::steady_clock::now();
  const OpenResult r = OpenRetrying(env, dir / "busy", OpenMode::kRead, {milliseconds(200),
                                                                         milliseconds(20)});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, OpenStatus::kHeld);
  // Generous: the point is that it ends, not how fast.
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(OpenRetrying, SleepsNoLongerThanTheBound) {
  TempDir dir;
  test::FakeEnv env;
  env.Hold(dir / "f");
  const OpenResult r = OpenRetrying(env, dir / "f", OpenMode::kRead);
  EXPECT_EQ(r.status, OpenStatus::kHeld);
  EXPECT_EQ(env.slept(), RetryBound{}.total);
  EXPECT_EQ(env.OpenCount(dir / "f"), 1 + RetryBound{}.total / RetryBound{}.pause);
  EXPECT_LE(RetryBound{}.total, std::chrono::seconds(10));
}

TEST(OpenRetrying, OpensOnceTheOtherProgramLetsGo) {
  TempDir dir;
  dir.Write("f", "x");
  test::FakeEnv env;
  env.Hold(dir / "f", 3);
  const OpenResult r = OpenRetrying(env, dir / "f", OpenMode::kRead);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(env.OpenCount(dir / "f"), 4);
  EXPECT_EQ(env.slept(), 3 * RetryBound{}.pause);
}

TEST(OpenRetrying, ZeroPauseStillEnds) {
  TempDir dir;
  test::FakeEnv env;
  env.Hold(dir / "f");
  EXPECT_EQ(OpenRetrying(env, dir / "f", OpenMode::kRead, {milliseconds(10), milliseconds(0)})
                .status,
            OpenStatus::kHeld);
}

TEST(OpenRetrying, DoesNotRetryOtherFailures) {
  TempDir dir;
  test::FakeEnv env;
  EXPECT_EQ(OpenRetrying(env, dir / "missing", OpenMode::kRead).status, OpenStatus::kMissing);
  EXPECT_EQ(env.OpenCount(dir / "missing"), 1);
  EXPECT_EQ(env.slept(), milliseconds(0));
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("A.TIC", "12345");
    dir_.Write("b.tic", "");
    dir_.Write("c.TXT", "");
    dir_.Write("README", "");
    dir_.MakeDir("SUB.TIC");
  }
  TempDir dir_;
  PosixEnv env_;
};

TEST_F(SearchTest, MatchesWithoutRegardToCase) {
  EXPECT_EQ(Names(env_.Search(dir_.path(), "*.tic", SearchKind::kFilesOnly)),
            (std::vector<std::string>{"A.TIC", "b.tic"}));
  EXPECT_EQ(Names(env_.Search(dir_.path(), "*.TIC", SearchKind::kFilesOnly)),
            (std::vector<std::string>{"A.TIC", "b.tic"}));
  EXPECT_EQ(Names(env_.Search(dir_.path(), "*.*", SearchKind::kFilesOnly)),
            (std::vector<std::string>{"A.TIC", "README", "b.tic", "c.TXT"}));
}

TEST_F(SearchTest, DirectoriesOnlyWhenAskedWithTheirAttribute) {
  const auto entries = env_.Search(dir_.path(), "*.TIC", SearchKind::kWithDirectories);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"A.TIC", "SUB.TIC", "b.tic"}));
  for (const DirEntry& e : entries)
    EXPECT_EQ(e.attributes, e.name == "SUB.TIC" ? kAttrDirectory : 0u) << e.name;
}

TEST_F(SearchTest, GivesSizeAndTimes) {
  ASSERT_TRUE(env_.SetFileTime(dir_ / "A.TIC", 1009843200));
  const auto entries = env_.Search(dir_.path(), "a.tic", SearchKind::kFilesOnly);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size, 5u);
  EXPECT_EQ(entries[0].written, 1009843200);
  EXPECT_EQ(entries[0].accessed, 1009843200);
}

TEST_F(SearchTest, SkipsWhatIsNotANormalFile) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe.tic").c_str(), 0600), 0);
  EXPECT_EQ(Names(env_.Search(dir_.path(), "*.tic", SearchKind::kWithDirectories)),
            (std::vector<std::string>{"A.TIC", "SUB.TIC", "b.tic"}));
}

TEST_F(SearchTest, PipeWithoutAnOtherEndNeverBlocksAnOpen) {
  const std::string pipe = dir_ / "pipe.tic";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  OpenResult read = env_.Open(pipe, OpenMode::kRead);
  ASSERT_TRUE(read.ok());
  char byte;
  EXPECT_EQ(read.file->Read(&byte, 1), 0);
  read.file.reset();
  for (const OpenMode mode : {OpenMode::kWriteAppend, OpenMode::kWriteTruncate})
    EXPECT_EQ(env_.Open(pipe, mode).status, OpenStatus::kFailed);
}

TEST_F(SearchTest, MissingDirectoryYieldsNothingAndSlashIsOptional) {
  EXPECT_TRUE(env_.Search(dir_ / "nowhere/", "*.*", SearchKind::kWithDirectories).empty());
  EXPECT_EQ(env_.Search(dir_ / "SUB.TIC", "*", SearchKind::kWithDirectories).size(), 0u);
  EXPECT_EQ(Names(env_.Search(dir_.path().substr(0, dir_.path().size() - 1), "readme",
                              SearchKind::kFilesOnly)),
            (std::vector<std::string>{"README"}));
}

TEST_F(SearchTest, FindNameNoCasePrefersTheExactName) {
  dir_.Write("readme", "");
  EXPECT_EQ(FindNameNoCase(env_, dir_.path(), "readme"), "readme");
  EXPECT_EQ(FindNameNoCase(env_, dir_.path(), "README"), "README");
  EXPECT_EQ(FindNameNoCase(env_, dir_.path(), "a.tic"), "A.TIC");
  EXPECT_EQ(FindNameNoCase(env_, dir_.path(), "sub.tic"), "SUB.TIC");
  EXPECT_EQ(FindNameNoCase(env_, dir_.path(), "*.TIC"), std::nullopt);
  EXPECT_EQ(FindNameNoCase(env_, dir_.path(), "none.tic"), std::nullopt);
  EXPECT_EQ(FindNameNoCase(env_, dir_ / "nowhere/", "a.tic"), std::nullopt);
  EXPECT_EQ(ExistingPathNoCase(env_, dir_.path(), "C.txt"), dir_ / "c.TXT");
  EXPECT_EQ(ExistingPathNoCase(env_, dir_.path(), "new.txt"), dir_ / "new.txt");
}

TEST(RunLock, ExcludesASecondHolderUntilReleased) {
  TempDir dir;
  PosixEnv env;
  const std::string path = dir / "quarvelt.lck";
  auto first = env.LockRun(path, milliseconds(0));
  ASSERT_NE(first, nullptr);
  // A second run is another process.
  const pid_t child = ::fork();
  if (child == 0) {
    PosixEnv childEnv;
    ::_exit(childEnv.LockRun(path, milliseconds(100)) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The same process asking again is refused as well.
  EXPECT_EQ(env.LockRun(path, milliseconds(50)), nullptr);
  first.reset();
  EXPECT_NE(env.LockRun(path, milliseconds(0)), nullptr);
}

// Whoever may open the lock file may hold it: it is the owner's alone, also
// one an earlier version left open to others. A holder that is some other
// program is named; a run of ours (a lock of an open file) is not.
TEST(RunLock, IsTheOwnersAloneAndNamesAHolderWhereTheSystemTells) {
  TempDir dir;
  PosixEnv env;
  const mode_t old = ::umask(0);
  const std::string fresh = dir / "fresh.lck", left = dir / "left.lck";
  dir.Write("left.lck", "");
  ::chmod(left.c_str(), 0666);
  for (const std::string& path : {fresh, left}) {
    ASSERT_NE(env.LockRun(path, milliseconds(0)), nullptr) << path;
    EXPECT_EQ(env.Stat(path)->mode, 0600u) << path;
  }
  ::umask(old);

  EXPECT_EQ(env.RunLockHolder(fresh), std::nullopt);
  {
    auto ours = env.LockRun(fresh, milliseconds(0));
    EXPECT_EQ(env.RunLockHolder(fresh), std::optional<int64_t>(0));
  }
  // Another program's read lock of the whole file.
  {
    HeldFile held(fresh, HeldFile::Lock::kRead);
    ASSERT_TRUE(held.held());
    EXPECT_EQ(env.LockRun(fresh, milliseconds(0)), nullptr);
    EXPECT_EQ(env.RunLockHolder(fresh), std::optional<int64_t>(held.pid()));
  }
  EXPECT_EQ(env.RunLockHolder(fresh), std::nullopt);
}

// No mode opens a file through a link under its name, except the ones for
// the files the sysop names himself; the link's target is never touched.
TEST(PosixEnvLinks, OnlyTheFollowingModesOpenThroughALink) {
  const struct {
    OpenMode mode;
    OpenStatus status;
  } cases[] = {
      {OpenMode::kRead, OpenStatus::kSymlink},
      {OpenMode::kWriteTruncate, OpenStatus::kSymlink},
      {OpenMode::kWriteAppend, OpenStatus::kSymlink},
      {OpenMode::kCreateExclusive, OpenStatus::kSymlink},
      {OpenMode::kCreatePrivate, OpenStatus::kSymlink},
      {OpenMode::kReadFollowingLinks, OpenStatus::kOk},
      {OpenMode::kAppendFollowingLinks, OpenStatus::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TempDir dir;
    PosixEnv env;
    dir.Write("target", "kept");
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    EXPECT_EQ(env.Open(dir / "link", c.mode).status, c.status);
    if (c.status == OpenStatus::kSymlink) {
      EXPECT_EQ(env.Open(dir / "dangling", c.mode).status, OpenStatus::kSymlink);
      EXPECT_FALSE(dir.Exists("nowhere"));
      EXPECT_EQ(dir.Read("target"), "kept");
    }
  }
}

// A secret file is the owner's alone from its creation, whatever the umask;
// shared with a group it is 0640 and the group's.
TEST(PosixEnvModes, PrivateFilesIgnoreTheUmaskAndOpenOnlyToTheirGroup) {
  TempDir dir;
  PosixEnv env;
  const mode_t old = ::umask(0);
  ASSERT_TRUE(env.Open(dir / "secret", OpenMode::kCreatePrivate).ok());
  ASSERT_TRUE(env.Open(dir / "shared", OpenMode::kCreateExclusive).ok());
  ::umask(old);
  EXPECT_EQ(env.Stat(dir / "secret")->mode, 0600u);
  EXPECT_EQ(env.Stat(dir / "shared")->mode, 0666u);
  ASSERT_TRUE(env.ShareWithGroup(dir / "secret", static_cast<uint32_t>(::getegid())));
  EXPECT_EQ(env.Stat(dir / "secret")->mode, 0640u);
  ASSERT_EQ(::symlink((dir / "shared").c_str(), (dir / "link").c_str()), 0);
  EXPECT_FALSE(env.ShareWithGroup(dir / "link", static_cast<uint32_t>(::getegid())));
  EXPECT_FALSE(env.SetMode(dir / "link", 0600));
  EXPECT_EQ(env.Stat(dir / "shared")->mode, 0666u);
}

// Bits set on an open file reach the file itself, whatever its name stands
// for by now; and what a name stands for is told without following a link.
TEST(PosixEnvModes, OpenFilesAreChangedAndKnownByThemselves) {
  TempDir dir;
  PosixEnv env;
  dir.Write("victim", "secret");
  ASSERT_EQ(::chmod((dir / "victim").c_str(), 0600), 0);
  OpenResult made = env.Open(dir / "new", OpenMode::kCreateExclusive);
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE(env.NamesOpenFile(dir / "new", *made.file));
  ASSERT_EQ(::rename((dir / "new").c_str(), (dir / "moved").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "new").c_str()), 0);
  EXPECT_FALSE(env.NamesOpenFile(dir / "new", *made.file));
  EXPECT_TRUE(env.NamesOpenFile(dir / "moved", *made.file));
  ASSERT_TRUE(env.SetOpenFileMode(*made.file, 0640));
  EXPECT_EQ(env.Stat(dir / "moved")->mode, 0640u);
  EXPECT_EQ(env.Stat(dir / "victim")->mode, 0600u);

  const std::optional<FileInfo> link = env.LinkStat(dir / "new");
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->isSymbolicLink);
  EXPECT_FALSE(link->isRegular);
  const std::optional<FileInfo> own = made.file->Info();
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->isRegular && own->ownedBySelf);
  EXPECT_EQ(own->links, 1u);
  EXPECT_FALSE(env.Stat(dir / "new")->isSymbolicLink);  // Stat follows it
}

// A file without a name takes none of the directory until it is given one,
// and then only a free one.
TEST(PosixEnvUnnamed, IsNamedOnlyWhenWholeAndNeverOverAFile) {
  TempDir dir;
  PosixEnv env;
  OpenResult made = env.CreateUnnamed(dir.path(), true);
  if (!made.ok() && made.error == EOPNOTSUPP) GTEST_SKIP() << "no unnamed files here";
  ASSERT_TRUE(made.ok());
  ASSERT_EQ(made.file->Write("data", 4), 4);
  EXPECT_TRUE(dir.List().empty());
  dir.Write("taken", "theirs");
  EXPECT_EQ(env.AddHardLink(*made.file, dir / "taken"), HardLinkStatus::kExists);
  EXPECT_EQ(env.AddHardLink(*made.file, dir / "free"), HardLinkStatus::kLinked);
  EXPECT_EQ(dir.Read("free"), "data");
  EXPECT_EQ(dir.Read("taken"), "theirs");
  EXPECT_EQ(env.Stat(dir / "free")->mode, 0600u);
}

TEST(RunLock, FailsWhenTheLockFileCannotBeMade) {
  TempDir dir;
  PosixEnv env;
  EXPECT_EQ(env.LockRun(dir / "nowhere/quarvelt.lck", milliseconds(0)), nullptr);
}

// A directory on another file system than the temp directory (the kernel
// refuses its copy between some of them), removed afterwards; none when the
// machine has no such place.
class OtherFileSystemDir {
 public:
  explicit OtherFileSystemDir(const std::string& near) {
    struct stat nearInfo, shmInfo;
    std::string pattern = "/dev/shm/qvtest-XXXXXX";
    if (::stat(near.c_str(), &nearInfo) != 0 || ::stat("/dev/shm", &shmInfo) != 0 ||
        nearInfo.st_dev == shmInfo.st_dev || !::mkdtemp(pattern.data()))
      return;
    path_ = pattern + "/";
  }
  ~OtherFileSystemDir() {
    if (path_.empty()) return;
    ::unlink((path_ + "source").c_str());
    ::rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The copy takes the bytes from the source's position on to the target's
// position, whether the kernel copies them or refuses (across file systems,
// into a file opened for appending) and the plain loop does; both positions
// move on by what was copied.
TEST(PosixEnvCopy, CopiesTheRangeWhereverTheFilesAre) {
  TempDir dir;
  OtherFileSystemDir other(dir.path());
  std::string contents;
  for (int i = 0; i < 300000; ++i) contents += static_cast<char>((i * 7 + i / 251) & 0xFF);
  struct Case {
    const char* name;
    std::string sourceDir;
    OpenMode targetMode;
  };
  const Case cases[] = {
      {"same file system", dir.path(), OpenMode::kWriteTruncate},
      {"into an appended file", dir.path(), OpenMode::kWriteAppend},
      {"across file systems", other.path(), OpenMode::kWriteTruncate},
  };
  PosixEnv env;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.sourceDir.empty()) {
      std::printf("no second file system at /dev/shm: cross-file-system copy not tried\n");
      continue;
    }
    test::WriteFile(c.sourceDir + "source", contents);
    test::WriteFile(dir / "target", "head");
    OpenResult source = env.Open(c.sourceDir + "source", OpenMode::kRead);
    OpenResult target = env.Open(dir / "target", c.targetMode);
    ASSERT_TRUE(source.ok() && target.ok());
    ASSERT_EQ(source.file->Seek(1000, SeekOrigin::kStart), 1000);
    const int64_t at = target.file->Seek(0, SeekOrigin::kEnd);
    EXPECT_EQ(env.CopyData(*source.file, *target.file, 250000), 250000);
    EXPECT_EQ(source.file->Position(), 251000);
    EXPECT_EQ(target.file->Position(), at + 250000);
    // Past the end of the source: what is there.
    EXPECT_EQ(env.CopyData(*source.file, *target.file, 250000), 49000);
    target.file.reset();
    const std::string kept = c.targetMode == OpenMode::kWriteAppend ? "head" : "";
    EXPECT_TRUE(test::ReadFile(dir / "target") == kept + contents.substr(1000));
  }
}

TEST(PosixEnvSync, DirectoriesAreFlushedByTheirName) {
  TempDir dir;
  dir.Write("file", "x");
  PosixEnv env;
  EXPECT_TRUE(env.SyncDirectory(dir.path()));
  EXPECT_TRUE(env.SyncDirectory(dir / "."));
  EXPECT_TRUE(env.SyncDirectory(""));  // the working directory
  EXPECT_FALSE(env.SyncDirectory(dir / "nowhere/"));
  EXPECT_FALSE(env.SyncDirectory(dir / "file"));
}

// A file to be given a second name in an area must read as a file the run
// made there itself: the bits a new file gets under the umask (not the
// mailer's), and the date asked for or the time of the run.
TEST(PosixEnvAdopt, TheFileGetsTheBitsAndTimesOfANewFile) {
  TempDir dir;
  PosixEnv env;
  const mode_t before = ::umask(022);
  for (const mode_t mask : {022, 077, 002}) {
    SCOPED_TRACE(mask);
    ::umask(mask);
    dir.Write("ARRIVED", "data");
    ASSERT_TRUE(env.SetMode(dir / "ARRIVED", 0600 | S_ISGID));
    {
      const OpenResult made = env.Open(dir / "NEW", OpenMode::kCreateExclusive);
      ASSERT_TRUE(made.ok());
    }
    const int64_t date = env.Now() - 86400 * 400;
    OpenResult arrived = env.Open(dir / "ARRIVED", OpenMode::kRead);
    ASSERT_TRUE(arrived.ok());
    ASSERT_TRUE(env.AdoptAsNewFile(*arrived.file, dir.path(), date, Adoption::kWhole));
    EXPECT_EQ(env.Stat(dir / "ARRIVED")->mode, env.Stat(dir / "NEW")->mode);
    EXPECT_EQ(env.Stat(dir / "ARRIVED")->modified, date);
    const int64_t start = env.Now();
    ASSERT_TRUE(env.AdoptAsNewFile(*arrived.file, dir.path(), std::nullopt, Adoption::kWhole));
    EXPECT_GE(env.Stat(dir / "ARRIVED")->modified, start);
    EXPECT_EQ(dir.Read("ARRIVED"), "data");
    ASSERT_TRUE(env.Remove(dir / "NEW"));
  }
  ::umask(before);
}

// A file adopted for its times alone keeps who may read it: one whose bits
// are not a new file's is refused and left as it was.
TEST(PosixEnvAdopt, TimesOnlyTakesAFileWhoseBitsAreANewFilesAlready) {
  TempDir dir;
  PosixEnv env;
  const mode_t before = ::umask(022);
  const int64_t date = env.Now() - 86400 * 400;
  for (const mode_t bits : {0600, 0640, 0644}) {
    SCOPED_TRACE(bits);
    dir.Write("OWN", "data");
    ASSERT_TRUE(env.SetMode(dir / "OWN", bits));
    const int64_t written = env.Stat(dir / "OWN")->modified;
    OpenResult own = env.Open(dir / "OWN", OpenMode::kRead);
    ASSERT_TRUE(own.ok());
    const bool newFilesBits = bits == 0644;
    EXPECT_EQ(env.AdoptAsNewFile(*own.file, dir.path(), date, Adoption::kTimesOnly),
              newFilesBits);
    EXPECT_EQ(env.Stat(dir / "OWN")->mode, uint32_t{bits});
    EXPECT_EQ(env.Stat(dir / "OWN")->modified, newFilesBits ? date : written);
    ASSERT_TRUE(env.Remove(dir / "OWN"));
  }
  ::umask(before);
}

// An access control list (on the file, or a default one of the directory)
// says more about who may read than the bits do.
bool SetMinimalAcl(const std::string& path, const char* name) {
  // The list's binary form: version 2, then owner, group and others.
  const uint32_t version = 2;
  const struct { uint16_t tag, perm; uint32_t id; } entries[] = {
      {0x01, 7, 0xFFFFFFFF}, {0x04, 5, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
  char blob[sizeof version + sizeof entries];
  std::memcpy(blob, &version, sizeof version);
  std::memcpy(blob + sizeof version, entries, sizeof entries);
  return ::setxattr(path.c_str(), name, blob, sizeof blob, 0) == 0;
}

// Where the file would not read as a new one, it is refused, and its bits
// are left as they were.
TEST(PosixEnvAdopt, RefusesAFileThatWouldNotReadAsANewOne) {
  PosixEnv env;
  const struct {
    const char* what;
    // Prepares ARRIVED in the first dir, AREA as the second; false: the
    // system here cannot show the case.
    std::function<bool(TempDir&)> arrange;
  } cases[] = {
      {"a second name", [](TempDir& d) {
         return ::link((d / "ARRIVED").c_str(), (d / "AREA/ELSEWHERE").c_str()) == 0;
       }},
      {"a default access list of the directory",
       [](TempDir& d) { return SetMinimalAcl(d / "AREA", "system.posix_acl_default"); }},
      {"another file system", [](TempDir& d) {
         struct stat here, shm;
         if (::stat(d.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
             here.st_dev == shm.st_dev)
           return false;
         ::rmdir((d / "AREA").c_str());
         return ::symlink("/dev/shm", (d / "AREA").c_str()) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("ARRIVED", "data");
    dir.MakeDir("AREA");
    ASSERT_TRUE(env.SetMode(dir / "ARRIVED", 0600));
    if (!c.arrange(dir)) {
      std::printf("(%s cannot be shown here)\n", c.what);
      continue;
    }
    OpenResult arrived = env.Open(dir / "ARRIVED", OpenMode::kRead);
    ASSERT_TRUE(arrived.ok());
    EXPECT_FALSE(env.AdoptAsNewFile(*arrived.file, dir / "AREA/", std::nullopt, Adoption::kWhole));
    EXPECT_EQ(env.Stat(dir / "ARRIVED")->mode, 0600u);
  }
}

// The second name goes to the file that was opened, even once its name
// stands for another one, and never over an existing file; a file that has
// no name left gets none.
TEST(PosixEnvAdopt, TheLinkIsToTheOpenFile) {
  TempDir dir;
  PosixEnv env;
  dir.Write("ARRIVED", "checked data");
  OpenResult arrived = env.Open(dir / "ARRIVED", OpenMode::kRead);
  ASSERT_TRUE(arrived.ok());
  ASSERT_TRUE(env.Rename(dir / "ARRIVED", dir / "ELSEWHERE"));
  dir.Write("ARRIVED", "come since");
  EXPECT_EQ(env.AddHardLink(*arrived.file, dir / "STORED"), HardLinkStatus::kLinked);
  EXPECT_EQ(dir.Read("STORED"), "checked data");
  EXPECT_EQ(env.AddHardLink(*arrived.file, dir / "ARRIVED"), HardLinkStatus::kExists);
  EXPECT_EQ(dir.Read("ARRIVED"), "come since");
  EXPECT_EQ(env.AddHardLink(*arrived.file, dir / "nodir/STORED"), HardLinkStatus::kFailed);

  ASSERT_TRUE(env.Remove(dir / "ELSEWHERE"));
  ASSERT_TRUE(env.Remove(dir / "STORED"));
  EXPECT_EQ(env.AddHardLink(*arrived.file, dir / "AGAIN"), HardLinkStatus::kFailed);
  EXPECT_FALSE(dir.Exists("AGAIN"));
}

}  // namespace
}  // namespace qv
