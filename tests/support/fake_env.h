// An Env for tests: the real file system of PosixEnv underneath, with the
// things a test cannot arrange for real put in its hands: a fixed or stepping
// clock, files another program holds, a full disk, writes and opens that fail.
// Sleep does not sleep; it only adds up the time asked for, so bounded
// retries run at once and can be measured. Syncs are counted, and fail when
// asked to, but never wait for the disk.
//
//   FakeEnv env;
//   env.SetNow(ClockFromLocal({1999, 12, 31, 23, 59}));
//   env.Hold(dir / "QUARVELT.LOG");        // opens report kHeld
//   env.SetDiskSpace(100);                 // writes stop after 100 bytes
//   env.FailOperation(3);                  // the third write-side call fails
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"

namespace qv::test {

// A file or directory as a power loss would leave it: relative path (a
// directory's ends with '/'), contents, permission bits and modification
// time (seconds since 1970).
struct DurableFile {
  std::string contents;
  uint32_t mode = 0;
  int64_t modified = 0;
};

// Reads every file and directory under root (none of the symbolic links).
std::map<std::string, DurableFile> ReadTree(const std::string& root);
// Puts the tree under root back to files (everything else under root goes).
void RestoreTree(const std::string& root, const std::map<std::string, DurableFile>& tree);

class FakeEnv : public Env {
 public:
  // real does the file work; it must outlive this env.
  explicit FakeEnv(Env& real = DefaultEnv());
  ~FakeEnv() override;

  // --- clock -------------------------------------------------------------
  // Fixes Now() to a clock value. UtcNow() follows it as if the local zone
  // were UTC unless SetUtcNow() fixed it separately.
  void SetNow(int64_t clockValue);
  void SetUtcNow(int64_t unixSeconds);
  // Moves the fixed clocks on (both of them).
  void Advance(int64_t seconds);
  // After every call of Now() or UtcNow() the fixed clock moves on by this
  // many seconds (0, the default: it stands still).
  void SetClockStep(int64_t seconds);
  // Back to the real clock of the wrapped env.
  void UseRealClock();
  // The time Sleep() was asked for, summed.
  std::chrono::milliseconds slept() const;

  // --- files held by another program ---------------------------------------
  // Every open of the path (and LockRun on it) reports the file held; with
  // opens > 0 only that many opens do, as when the other program lets go
  // while we retry.
  void Hold(const std::string& path, int opens = -1);
  void Release(const std::string& path);

  // --- failures ------------------------------------------------------------
  // All files this env opened for writing share this many more bytes; a
  // write that does not fit delivers what fits and reports the short count,
  // as a full disk does. None lifts the limit.
  void SetDiskSpace(std::optional<uint64_t> bytes);
  // Writes to files opened at path fail outright (-1, nothing written).
  void FailWrites(const std::string& path);
  // Opens of path fail with this status (kFailed, kMissing, ...).
  void FailOpen(const std::string& path, OpenStatus status = OpenStatus::kFailed);
  // Sync() of every file (SyncDirectory() of every directory too), or
  // Rename() of every path, reports failure.
  void FailSyncs(bool fail = true);
  // Sync() and SyncDirectory() calls so far, failed ones too. Neither is
  // handed to the disk: only a crash of the machine could tell.
  int Syncs() const;
  void FailRenames(bool fail = true);
  // RenameNoReplace() answers kUnsupported, as on a file system without it.
  void LackRenameNoReplace(bool lack = true);
  // Lifts every failure and hold set above (the clock stays as it is).
  void ClearFailures();

  // --- counted failures ----------------------------------------------------
  // The calls that change files, each counted as one failable operation, so
  // a test can fail every one of them in turn.
  enum FaultKind : unsigned {
    kFaultOpenForWrite = 0x01,  // Open in a writing mode
    kFaultWrite = 0x02,         // delivers half the bytes, as a disk filling up
    kFaultSync = 0x04,          // a file's Sync() or a SyncDirectory()
    kFaultRename = 0x08,        // a link too
    kFaultRemove = 0x10,
    kFaultMakeDirectory = 0x20,
    kFaultAnyKind = 0x3F,      // every kind above
    kFaultOpenForRead = 0x40,  // these counted only when asked for by name
    kFaultRead = 0x80,         // -1, an I/O error
    kFaultTruncate = 0x100,
    kFaultSetMode = 0x200,     // SetMode (and AdoptAsNewFile) reports failure
    kFaultLockRun = 0x400,     // LockRun fails without taking the lock
  };
  // From now on the nth operation of the kinds (1: the next one) fails; with
  // andAfter every one after it fails too, as when the disk is gone. Counting
  // starts afresh with each call; n = 0 fails none and only counts.
  void FailOperation(int n, unsigned kinds = kFaultAnyKind, bool andAfter = false);
  // Operations since the last FailOperation, and whether one of them failed.
  int OperationsCounted() const;
  bool OperationFailed() const;
  // The first operation made to fail, as "write /path" (empty: none).
  std::string FailedOperation() const;
  // Calls on this path are neither counted nor failed (a log the test reads).
  void Spare(const std::string& path);

  // --- power loss ----------------------------------------------------------
  // From now on the files and directories under root are remembered as the
  // disk holds them for good: as they are now, and as they are at each
  // SyncFileSystem() that succeeds. Nothing else (a file's own Sync(), a
  // SyncDirectory()) makes anything last in this model, so a power loss
  // keeps only what a batch's flush made durable. See DurableTree.
  void RememberFlushes(const std::string& root);
  // What a power loss now would leave under root (empty before
  // RememberFlushes).
  const std::map<std::string, DurableFile>& durable() const;

  // --- processes -----------------------------------------------------------
  // ProcessId() reports pid instead of this process' id.
  void SetProcessId(int64_t pid);
  // ProcessExists(pid) reports exists instead of asking the system.
  void SetProcessExists(int64_t pid, bool exists);

  // Number of Open() calls on path so far, whatever their result.
  int OpenCount(const std::string& path) const;

  // --- others at work meanwhile ---------------------------------------------
  // Runs action once, right after the next open of path that succeeded, as
  // another user writing into the same directory could at that moment (put a
  // link under the name just created, say).
  void AfterOpen(const std::string& path, std::function<void()> action);

  // --- Env -----------------------------------------------------------------
  OpenResult Open(const std::string& path, OpenMode mode) override;
  bool Remove(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  MoveStatus RenameNoReplace(const std::string& from, const std::string& to) override;
  bool SyncDirectory(const std::string& dir) override;
  // Counted and failed like SyncDirectory.
  bool SyncFileSystem(const std::string& dir) override;
  bool MakeDirectory(const std::string& path) override;
  bool RemoveDirectory(const std::string& path) override;
  std::optional<FileInfo> Stat(const std::string& path) override;
  // Passed through, like Stat: looking is no operation that could fail.
  void StatNames(const NextLookup& next, const NamesDone& done) override;
  std::optional<FileInfo> LinkStat(const std::string& path) override;
  bool NamesOpenFile(const std::string& path, FileHandle& file) override;
  std::optional<std::string> RealPath(const std::string& path) override;
  bool CanWriteIn(const std::string& dir) override;
  bool SetFileTime(const std::string& path, int64_t clockValue) override;
  bool SetMode(const std::string& path, uint32_t mode) override;
  bool ShareWithGroup(const std::string& path, uint32_t groupId) override;
  // Counted and failed as SetMode, on the file's path as opened.
  bool SetOpenFileMode(FileHandle& file, uint32_t mode) override;
  bool ShareOpenFileWithGroup(FileHandle& file, uint32_t groupId) override;
  // Counted and failed as an open for writing of dir (FailOpen(dir) too).
  OpenResult CreateUnnamed(const std::string& dir, bool secret) override;
  // CreateUnnamed answers as on a file system without unnamed files.
  void LackUnnamedFiles(bool lack = true);
  std::vector<DirEntry> Search(const std::string& dir, const std::string& pattern,
                               SearchKind kind) override;
  // Counted and failed as a mode change of dir ("adopt <dir>").
  bool AdoptAsNewFile(FileHandle& file, const std::string& dir,
                      std::optional<int64_t> clockValue, Adoption adoption) override;
  // Counted and failed as a rename ("link <to>"), FailRenames too.
  HardLinkStatus AddHardLink(FileHandle& file, const std::string& to) override;
  // Always the plain read/write loop, so the failures above apply to copies.
  int64_t CopyData(FileHandle& source, FileHandle& target, int64_t count) override;
  int64_t Now() override;
  int64_t UtcNow() override;
  void Sleep(std::chrono::milliseconds duration) override;
  int64_t ProcessId() override;
  bool ProcessExists(int64_t pid) override;
  std::unique_ptr<RunLock> LockRun(const std::string& path,
                                   std::chrono::milliseconds timeout) override;
  std::optional<int64_t> RunLockHolder(const std::string& path) override;

  struct State;

 private:
  Env& real_;
  std::shared_ptr<State> state_;
};

}  // namespace qv::test
