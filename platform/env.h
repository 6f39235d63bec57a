// The operating-system interface of Quarvelt. Everything that touches files,
// directories, the clock or locks goes through an Env, so tests can hand in a
// fake clock, a held file, a full disk or a failing write by wrapping the real
// one (see PosixEnv and tests/support/fake_env.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// No mode opens a file through a symbolic link under its name (the open
// fails with kSymlink): in the directories others write into (inbound, outbound,
// an area) a link would make a read or an append reach a file nobody meant,
// such as the configuration or a shell start-up file. Only the files the
// sysop names himself (the configuration, the log, a command file, templates,
// nodelists) may be links; they are opened with the ...FollowingLinks modes.
enum class OpenMode {
  kRead,            // read only
  kWriteTruncate,   // write only, create, truncate
  kWriteAppend,     // write only, create, append
  kCreateExclusive, // write only, fails when the file exists (busy flags)
  kCreatePrivate,   // as kCreateExclusive, readable by the owner alone
                    // whatever the umask: for files that hold passwords
  kReadFollowingLinks,
  kAppendFollowingLinks,
};

inline bool OpensForReading(OpenMode mode) {
  return mode == OpenMode::kRead || mode == OpenMode::kReadFollowingLinks;
}

enum class OpenStatus {
  kOk,
  kHeld,     // another program holds a conflicting lock on the file
  kMissing,  // the file (or a directory on its path) does not exist
  kExists,   // kCreateExclusive found the file already there
  kSymlink,  // a symbolic link has the name; it was not followed
  kFailed,   // any other failure; the errno value is kept in OpenResult
};

enum class SeekOrigin { kStart, kCurrent, kEnd };

struct FileInfo {
  uint64_t size = 0;
  int64_t modified = 0;  // clock value (local seconds since 1968-01-01)
  bool isDirectory = false;
  bool isRegular = false;       // a plain file of data
  bool isSymbolicLink = false;  // only from LinkStat: Stat follows links
  uint32_t mode = 0;     // permission bits
  uint64_t device = 0;   // the file system it lies on
  uint64_t inode = 0;    // with device, which file it is
  uint64_t links = 0;    // the names it has
  uint32_t group = 0;
  bool ownedBySelf = false;  // by the user this process runs as
};

// An open file. Destruction closes it.
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  // Bytes read, 0 at the end of the file, -1 on error.
  [[nodiscard]] virtual int64_t Read(void* buffer, size_t count) = 0;
  // Bytes written; less than count (or -1) on error, e.g. a full disk.
  [[nodiscard]] virtual int64_t Write(const void* buffer, size_t count) = 0;
  // New position, or -1 on error.
  [[nodiscard]] virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Position() = 0;
  virtual int64_t Size() = 0;
  [[nodiscard]] virtual bool Truncate(int64_t length) = 0;
  // Flushes to stable storage; false on error.
  [[nodiscard]] virtual bool Sync() = 0;
  // Starts handing what was written so far to the disk without waiting for
  // it, so that the Sync() after more writes waits less. Only a hint.
  virtual void StartWriteback() {}
  // Whether this is a plain file of data, not a pipe or a device: only such a
  // file has the length its size says and nobody else decides what it reads.
  virtual bool IsRegularFile() = 0;
  // The descriptor, for the platform's fast copy paths; -1 when there is none.
  virtual int NativeHandle() const { return -1; }
  // What the open file is now, whatever name it has; none on error, and for
  // a file that lies nowhere on the disk.
  virtual std::optional<FileInfo> Info() { return std::nullopt; }
};

struct OpenResult {
  std::unique_ptr<FileHandle> file;
  OpenStatus status = OpenStatus::kFailed;
  int error = 0;  // errno of the failure
  bool ok() const { return status == OpenStatus::kOk; }
};

inline constexpr uint32_t kAttrDirectory = 0x10;
// The entry is a symbolic link (size and times are those of what it leads to).
inline constexpr uint32_t kAttrSymbolicLink = 0x400;

struct DirEntry {
  std::string name;
  uint32_t attributes = 0;  // kAttrDirectory, kAttrSymbolicLink
  uint64_t size = 0;
  int64_t created = 0;      // clock values
  int64_t accessed = 0;
  int64_t written = 0;
};

enum class SearchKind { kFilesOnly, kWithDirectories };

// What a name of a directory stands for, looked at in the directory itself
// and never through a symbolic link.
enum class NameKind {
  kMissing,  // no such entry, or none that could be looked at
  kFile,     // a plain file
  kDirectory,
  kSymbolicLink,
  kOther,    // a pipe, a device, a socket
};

struct NameInfo {
  NameKind kind = NameKind::kMissing;
  uint64_t size = 0;     // as the entry itself has it (a link's is its own)
  int64_t modified = 0;  // clock value
  uint64_t file = 0;     // which file on its file system: two names of one file have the same
};

// Names to look up in one directory: entries of it, so a name with a '/'
// (or an empty one) is none.
struct NameLookup {
  std::string dir;  // empty: the working directory
  std::vector<std::string_view> names;
};

// Gives the next lookup, or false when there is none; the names must stay
// where they are until the lookup's answers are done.
using NextLookup = std::function<bool(NameLookup& lookup)>;
// Called with the number of a lookup and its answers, which it may keep.
using NamesDone = std::function<void(size_t lookup, std::vector<NameInfo>& answers)>;

// Held while a run works on something others must keep away from (the
// node's configuration, a node's outbound); releases on destruction.
class RunLock {
 public:
  virtual ~RunLock() = default;
};

enum class MoveStatus { kMoved, kExists, kFailed, kUnsupported };

// kFailed covers a file system without links and a name on another one.
enum class HardLinkStatus { kLinked, kExists, kFailed };

// How much of an open file AdoptAsNewFile may change to make it read as a
// new one.
enum class Adoption {
  kWhole,      // its group, permission bits and times
  kTimesOnly,  // its times; the rest must be as a new file's already
};

class Env {
 public:
  virtual ~Env() = default;

  // Never waits for another program: a named pipe nobody writes into reads
  // as empty, and one nobody reads from cannot be opened for writing.
  [[nodiscard]] virtual OpenResult Open(const std::string& path, OpenMode mode) = 0;
  [[nodiscard]] virtual bool Remove(const std::string& path) = 0;
  // Replaces an existing target.
  [[nodiscard]] virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Gives from the name to unless a file of that name exists, in one step:
  // nobody ever finds to empty or in part. kUnsupported: the file system has
  // no such step (nor hard links), and nothing was done.
  [[nodiscard]] virtual MoveStatus RenameNoReplace(const std::string& from,
                                                   const std::string& to) = 0;
  // Flushes the entries of dir (names created, renamed or removed in it) to
  // stable storage: a file's own flush does not make its name durable, so a
  // file renamed into place may be gone after a crash while the copy it
  // stands for, removed elsewhere, is gone too. dir empty: the working one.
  [[nodiscard]] virtual bool SyncDirectory(const std::string& dir) = 0;
  // Flushes everything written to the file system that holds dir, names and
  // data alike, in one step: one flush for a whole batch of files instead of
  // one per file and directory.
  [[nodiscard]] virtual bool SyncFileSystem(const std::string& dir) = 0;
  [[nodiscard]] virtual bool MakeDirectory(const std::string& path) = 0;
  [[nodiscard]] virtual bool RemoveDirectory(const std::string& path) = 0;
  [[nodiscard]] virtual std::optional<FileInfo> Stat(const std::string& path) = 0;
  // As Stat, but a symbolic link under the name is described itself
  // (isSymbolicLink), never what it leads to: a directory others may write
  // into can hold a link where this program made a directory or a file.
  [[nodiscard]] virtual std::optional<FileInfo> LinkStat(const std::string& path) = 0;
  // Whether path (never followed as a link) names the open file itself.
  [[nodiscard]] virtual bool NamesOpenFile(const std::string& path, FileHandle& file) = 0;
  // The absolute name of what path leads to, every symbolic link and "."
  // or ".." followed; none when it leads nowhere.
  [[nodiscard]] virtual std::optional<std::string> RealPath(const std::string& path) = 0;
  // What each name of each lookup is, an answer per name in the order of
  // the names: many files of a directory at a time, without a walk down the
  // directory's path for each. A directory that cannot be opened has every
  // name missing. next gives the lookups one at a time, on the calling
  // thread, until it gives none; the names of one are looked up while it
  // makes the next. Then each lookup's answers go to done on the calling
  // thread, lookup after lookup in their order, as soon as they are all
  // there: the caller works on one directory's answers while the next are
  // looked up. The real env spreads a large batch over a few threads of its
  // own; they are done when it returns.
  virtual void StatNames(const NextLookup& next, const NamesDone& done) = 0;
  // Whether dir is a directory this process may create and remove files in.
  [[nodiscard]] virtual bool CanWriteIn(const std::string& dir) = 0;
  // Sets the modification (and access) time from a clock value.
  [[nodiscard]] virtual bool SetFileTime(const std::string& path, int64_t clockValue) = 0;
  // Sets the permission bits of the file at path, never through a symbolic
  // link (false then).
  [[nodiscard]] virtual bool SetMode(const std::string& path, uint32_t mode) = 0;
  // Gives the file at path (never through a symbolic link) to the group and
  // opens it to the group for reading: mode 0640.
  [[nodiscard]] virtual bool ShareWithGroup(const std::string& path, uint32_t groupId) = 0;
  // The same for the open file itself: whatever its name stands for by now
  // (a link someone put there), the bits change on the file written.
  [[nodiscard]] virtual bool SetOpenFileMode(FileHandle& file, uint32_t mode) = 0;
  [[nodiscard]] virtual bool ShareOpenFileWithGroup(FileHandle& file, uint32_t groupId) = 0;
  // A new file in dir that has no name yet (written first, then given one
  // with AddHardLink): no name of dir is ever taken or in the way while it is
  // written. Readable by the owner alone with secret, else as the umask
  // lets. kFailed with EOPNOTSUPP where the file system has no such files.
  [[nodiscard]] virtual OpenResult CreateUnnamed(const std::string& dir, bool secret) = 0;
  // Entries of dir whose names match pattern (wildcards * and ?, letter case
  // ignored, a name without a dot has an empty extension), in the order the
  // file system returns them. A missing directory yields nothing.
  virtual std::vector<DirEntry> Search(const std::string& dir, const std::string& pattern,
                                       SearchKind kind) = 0;
  // Makes the open file read as one this process had just created in dir, so
  // that a name in dir may stand for it instead of a copy: its permission
  // bits become those of a new file (0666 less the umask), its group the one
  // dir gives new files, its times clockValue (none: now). Refused (false)
  // where that would not make it so: it is no plain file of this process'
  // own with this one name, lies on another file system than dir, or it or
  // dir carries an access control list. Its contents are never touched; on
  // false part of the above may be done. With Adoption::kTimesOnly its owner,
  // group and permission bits must already be those of a new file (false,
  // and nothing changed, where they are not): a file that stays someone's
  // own after it was stored keeps who may read it.
  [[nodiscard]] virtual bool AdoptAsNewFile(FileHandle& file, const std::string& dir,
                                            std::optional<int64_t> clockValue,
                                            Adoption adoption) = 0;
  // Gives the open file (the very file opened, whatever its name has become
  // since) the further name to, never over an existing file.
  [[nodiscard]] virtual HardLinkStatus AddHardLink(FileHandle& file, const std::string& to) = 0;
  // Copies count bytes from the current position of source to the current
  // position of target, using the kernel's copy where it can. Bytes copied.
  [[nodiscard]] virtual int64_t CopyData(FileHandle& source, FileHandle& target, int64_t count);

  // Local wall-clock seconds since 1968-01-01 00:00, every day 86400 s.
  virtual int64_t Now() = 0;
  // Seconds since 1970-01-01 00:00 UTC.
  virtual int64_t UtcNow() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;

  // This process' id, as lock files record it for others to judge.
  virtual int64_t ProcessId() = 0;
  // Whether a process of that id (> 0) exists on this machine, whoever owns
  // it: a lock file naming one that is gone was left by a killed program.
  virtual bool ProcessExists(int64_t pid) = 0;

  // Takes the exclusive run lock on path (created when missing, for the
  // owner alone, never through a symbolic link), waiting at most timeout.
  // None when it could not be had.
  [[nodiscard]] virtual std::unique_ptr<RunLock> LockRun(const std::string& path,
                                                         std::chrono::milliseconds timeout) = 0;
  // Who holds a lock on path that keeps LockRun out: none when nobody does,
  // 0 when somebody does but the system does not tell who, else the process
  // id.
  [[nodiscard]] virtual std::optional<int64_t> RunLockHolder(const std::string& path) = 0;
};

// The real implementation on POSIX systems. One per process is enough.
Env& DefaultEnv();

}  // namespace qv
