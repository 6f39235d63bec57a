// The one real Env: POSIX files, fcntl locks for "held by another program",
// stat/utimensat for times, copy_file_range for copies.
#pragma once

#include "platform/env.h"

namespace qv {

class PosixEnv : public Env {
 public:
  OpenResult Open(const std::string& path, OpenMode mode) override;
  bool Remove(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  MoveStatus RenameNoReplace(const std::string& from, const std::string& to) override;
  bool SyncDirectory(const std::string& dir) override;
  bool SyncFileSystem(const std::string& dir) override;
  bool MakeDirectory(const std::string& path) override;
  bool RemoveDirectory(const std::string& path) override;
  std::optional<FileInfo> Stat(const std::string& path) override;
  void StatNames(const NextLookup& next, const NamesDone& done) override;
  std::optional<FileInfo> LinkStat(const std::string& path) override;
  bool NamesOpenFile(const std::string& path, FileHandle& file) override;
  std::optional<std::string> RealPath(const std::string& path) override;
  bool CanWriteIn(const std::string& dir) override;
  bool SetFileTime(const std::string& path, int64_t clockValue) override;
  bool SetMode(const std::string& path, uint32_t mode) override;
  bool ShareWithGroup(const std::string& path, uint32_t groupId) override;
  bool SetOpenFileMode(FileHandle& file, uint32_t mode) override;
  bool ShareOpenFileWithGroup(FileHandle& file, uint32_t groupId) override;
  OpenResult CreateUnnamed(const std::string& dir, bool secret) override;
  std::vector<DirEntry> Search(const std::string& dir, const std::string& pattern,
                               SearchKind kind) override;
  bool AdoptAsNewFile(FileHandle& file, const std::string& dir,
                      std::optional<int64_t> clockValue, Adoption adoption) override;
  HardLinkStatus AddHardLink(FileHandle& file, const std::string& to) override;
  int64_t CopyData(FileHandle& source, FileHandle& target, int64_t count) override;
  int64_t Now() override;
  int64_t UtcNow() override;
  void Sleep(std::chrono::milliseconds duration) override;
  int64_t ProcessId() override;
  bool ProcessExists(int64_t pid) override;
  std::unique_ptr<RunLock> LockRun(const std::string& path,
                                   std::chrono::milliseconds timeout) override;
  std::optional<int64_t> RunLockHolder(const std::string& path) override;
};

}  // namespace qv
