#include "platform/posix_env.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/name_stats.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

class PosixFile : public FileHandle {
 public:
  // regular: what fstat said at the open; the kind of an open file never
  // changes.
  PosixFile(int fd, bool regular) : fd_(fd), regular_(regular) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int64_t Read(void* buffer, size_t count) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, count);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }
  int64_t Write(const void* buffer, size_t count) override {
    const char* p = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd_, p + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
  }
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    const int whence = origin == SeekOrigin::kStart     ? SEEK_SET
                       : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                        : SEEK_END;
    return ::lseek(fd_, offset, whence);
  }
  int64_t Position() override { return ::lseek(fd_, 0, SEEK_CUR); }
  int64_t Size() override {
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  }
  bool Truncate(int64_t length) override { return ::ftruncate(fd_, length) == 0; }
  bool Sync() override { return ::fsync(fd_) == 0; }
  void StartWriteback() override { ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); }
  bool IsRegularFile() override { return regular_; }
  int NativeHandle() const override { return fd_; }
  std::optional<FileInfo> Info() override;

 private:
  int fd_;
  bool regular_;
};

// Another process' lock that conflicts with our access: a write lock for a
// reader, any lock for a writer.
bool HeldByOther(int fd, bool forWriting) {
  struct flock probe{};
  probe.l_type = forWriting ? F_WRLCK : F_RDLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;
  if (::fcntl(fd, F_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

OpenStatus StatusOf(int error) {
  return (error == ENOENT || error == ENOTDIR) ? OpenStatus::kMissing : OpenStatus::kFailed;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// An exclusive create meets a link under the name as an existing file; every
// other mode fails with ELOOP on it.
OpenStatus OpenFailureStatus(const std::string& path, OpenMode mode, int error) {
  const bool exclusive = mode == OpenMode::kCreateExclusive || mode == OpenMode::kCreatePrivate;
  if (exclusive && error == EEXIST) return IsSymbolicLink(path) ? OpenStatus::kSymlink
                                                                : OpenStatus::kExists;
  if (error == ELOOP && IsSymbolicLink(path)) return OpenStatus::kSymlink;
  return StatusOf(error);
}

int64_t ClockOf(const struct timespec& ts) { return ClockFromUnix(ts.tv_sec); }

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.size = static_cast<uint64_t>(st.st_size);
  info.modified = ClockOf(st.st_mtim);
  info.isDirectory = S_ISDIR(st.st_mode);
  info.isRegular = S_ISREG(st.st_mode);
  info.isSymbolicLink = S_ISLNK(st.st_mode);
  info.mode = st.st_mode & 07777;
  info.device = static_cast<uint64_t>(st.st_dev);
  info.inode = static_cast<uint64_t>(st.st_ino);
  info.links = static_cast<uint64_t>(st.st_nlink);
  info.group = static_cast<uint32_t>(st.st_gid);
  info.ownedBySelf = st.st_uid == ::geteuid();
  return info;
}

// Where the system has them, the run lock is a lock of the open file rather
// than of the process: a second holder in the same process is refused too, and
// closing some other descriptor of the lock file does not drop it.
#ifdef F_OFD_SETLK
constexpr int kSetLockCommand = F_OFD_SETLK;
#else
constexpr int kSetLockCommand = F_SETLK;
#endif

class PosixRunLock : public RunLock {
 public:
  explicit PosixRunLock(int fd) : fd_(fd) {}
  ~PosixRunLock() override { ::close(fd_); }

 private:
  int fd_;
};

}  // namespace

OpenResult PosixEnv::Open(const std::string& path, OpenMode mode) {
  OpenResult result;
  int flags = O_CLOEXEC | O_NOFOLLOW;
  mode_t access = 0666;
  const bool forWriting = !OpensForReading(mode);
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadFollowingLinks: flags = O_CLOEXEC | O_RDONLY; break;
    // Truncation waits until we know nobody holds the file.
    case OpenMode::kWriteTruncate: flags |= O_WRONLY | O_CREAT; break;
    case OpenMode::kWriteAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case OpenMode::kAppendFollowingLinks: flags = O_CLOEXEC | O_WRONLY | O_CREAT | O_APPEND; break;
    case OpenMode::kCreateExclusive: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    case OpenMode::kCreatePrivate:
      flags |= O_WRONLY | O_CREAT | O_EXCL;
      access = 0600;
      break;
  }
  // A named pipe nobody has open at the other end would block a plain open
  // for ever (and every later run behind it). Without blocking, a read open
  // returns at once and a write open fails; the file is then used as usual.
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK, access);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    result.error = errno;
    result.status = OpenFailureStatus(path, mode, errno);
    return result;
  }
  // The umask may take bits away, never add them: 0600 stays at most 0600.
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  // Only pipes and devices read or write differently without blocking; a
  // plain file is left as it is, which saves two calls on every open.
  if (!known || !S_ISREG(st.st_mode)) {
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (statusFlags != -1) ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
  }
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    result.error = EISDIR;
    result.status = OpenStatus::kFailed;
    return result;
  }
  // A file this open has just made is nobody else's yet.
  if (!(flags & O_EXCL) && HeldByOther(fd, forWriting)) {
    ::close(fd);
    result.error = EAGAIN;
    result.status = OpenStatus::kHeld;
    return result;
  }
  if (mode == OpenMode::kWriteTruncate && ::ftruncate(fd, 0) != 0) {
    result.error = errno;
    ::close(fd);
    result.status = OpenStatus::kFailed;
    return result;
  }
  result.file = std::make_unique<PosixFile>(fd, known && S_ISREG(st.st_mode));
  result.status = OpenStatus::kOk;
  return result;
}

bool PosixEnv::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool PosixEnv::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

MoveStatus PosixEnv::RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return MoveStatus::kMoved;
  if (errno == EEXIST) return MoveStatus::kExists;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return MoveStatus::kFailed;
  // File systems without the no-replace rename mostly still have hard links,
  // and a link is never made over an existing name either.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return MoveStatus::kMoved;
  }
  if (errno == EEXIST) return MoveStatus::kExists;
  if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK)
    return MoveStatus::kUnsupported;
  return MoveStatus::kFailed;
}

// A directory opened to be flushed; an empty name is the current directory.
static int OpenDirectoryToSync(const std::string& dir) {
  const std::string path = dir.empty() ? std::string(".") : dir;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool PosixEnv::SyncDirectory(const std::string& dir) {
  const int fd = OpenDirectoryToSync(dir);
  if (fd < 0) return false;
  // Some file systems cannot flush a directory at all (EINVAL); there is
  // nothing more to be had from them than what was done.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return synced;
}

bool PosixEnv::SyncFileSystem(const std::string& dir) {
  const int fd = OpenDirectoryToSync(dir);
  if (fd < 0) return false;
  const bool synced = ::syncfs(fd) == 0;
  ::close(fd);
  return synced;
}

bool PosixEnv::MakeDirectory(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return ::mkdir(p.c_str(), 0777) == 0;
}

bool PosixEnv::RemoveDirectory(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

std::optional<FileInfo> PosixFile::Info() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return InfoOf(st);
}

std::optional<FileInfo> PosixEnv::Stat(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return InfoOf(st);
}

std::optional<FileInfo> PosixEnv::LinkStat(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return InfoOf(st);
}

bool PosixEnv::NamesOpenFile(const std::string& path, FileHandle& file) {
  struct stat named, open;
  const int fd = file.NativeHandle();
  return fd >= 0 && ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void PosixEnv::StatNames(const NextLookup& next, const NamesDone& done) {
  StatNamesInDirectories(next, done);
}

std::optional<std::string> PosixEnv::RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string real(resolved);
  std::free(resolved);
  return real;
}

bool PosixEnv::CanWriteIn(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool PosixEnv::SetFileTime(const std::string& path, int64_t clockValue) {
  struct timespec times[2];
  times[0].tv_sec = UnixFromClock(clockValue);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  // A link under the name keeps its own times: nothing it leads to changes.
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// The file at path opened to change its bits, never through a link (a chmod
// of the name would follow one to whatever it leads to); -1 on failure.
static int OpenToChangeBits(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The group first: the bits open the file only to the group it already has.
static bool ShareDescriptorWithGroup(int fd, uint32_t groupId) {
  return ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(groupId)) == 0 &&
         ::fchmod(fd, 0640) == 0;
}

bool PosixEnv::SetMode(const std::string& path, uint32_t mode) {
  const int fd = OpenToChangeBits(path);
  if (fd < 0) return false;
  const bool set = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  ::close(fd);
  return set;
}

bool PosixEnv::ShareWithGroup(const std::string& path, uint32_t groupId) {
  const int fd = OpenToChangeBits(path);
  if (fd < 0) return false;
  const bool shared = ShareDescriptorWithGroup(fd, groupId);
  ::close(fd);
  return shared;
}

bool PosixEnv::SetOpenFileMode(FileHandle& file, uint32_t mode) {
  const int fd = file.NativeHandle();
  return fd >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
}

bool PosixEnv::ShareOpenFileWithGroup(FileHandle& file, uint32_t groupId) {
  const int fd = file.NativeHandle();
  return fd >= 0 && ShareDescriptorWithGroup(fd, groupId);
}

OpenResult PosixEnv::CreateUnnamed(const std::string& dir, bool secret) {
  OpenResult result;
  const std::string path = dir.empty() ? std::string(".") : dir;
  int fd;
  do {
    fd = ::open(path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, secret ? 0600 : 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Kernels and file systems without such files say so in several ways.
    const bool lacking = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    result.error = lacking ? EOPNOTSUPP : errno;
    result.status = StatusOf(errno);
    if (lacking) result.status = OpenStatus::kFailed;
    return result;
  }
  result.file = std::make_unique<PosixFile>(fd, true);
  result.status = OpenStatus::kOk;
  return result;
}

// The permission bits a file created with 0666 gets. The process has one
// thread doing file work, so nothing is created while the mask is cleared.
static mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Whether the extended attribute is there; a file system without such
// attributes has none.
static bool HasAttribute(ssize_t size) { return size >= 0 || (errno != ENODATA && errno != ENOTSUP); }

bool PosixEnv::AdoptAsNewFile(FileHandle& file, const std::string& dir,
                              std::optional<int64_t> clockValue, Adoption adoption) {
  const int fd = file.NativeHandle();
  struct stat own, parent;
  if (fd < 0 || ::fstat(fd, &own) != 0 || ::stat(dir.c_str(), &parent) != 0) return false;
  if (!S_ISREG(own.st_mode) || own.st_uid != ::geteuid() || own.st_nlink != 1 ||
      own.st_dev != parent.st_dev)
    return false;
  // Whom an access control list lets read a file is more than its bits say,
  // and a default list of dir would give a new file one.
  if (HasAttribute(::fgetxattr(fd, "system.posix_acl_access", nullptr, 0)) ||
      HasAttribute(::getxattr(dir.c_str(), "system.posix_acl_default", nullptr, 0)))
    return false;
  const gid_t group = (parent.st_mode & S_ISGID) ? parent.st_gid : ::getegid();
  const mode_t mode = NewFileMode();
  if (adoption == Adoption::kTimesOnly &&
      (own.st_gid != group || (own.st_mode & 07777) != mode))
    return false;
  if (own.st_gid != group && ::fchown(fd, static_cast<uid_t>(-1), group) != 0) return false;
  if ((own.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) return false;
  struct timespec times[2];
  times[0].tv_sec = clockValue ? UnixFromClock(*clockValue) : 0;
  times[0].tv_nsec = clockValue ? 0 : UTIME_NOW;
  times[1] = times[0];
  return ::futimens(fd, times) == 0;
}

HardLinkStatus PosixEnv::AddHardLink(FileHandle& file, const std::string& to) {
  const int fd = file.NativeHandle();
  if (fd < 0) return HardLinkStatus::kFailed;
  // Through the descriptor's entry in /proc the link is made to the open
  // file itself, even if its name now stands for another one.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return HardLinkStatus::kLinked;
  return errno == EEXIST ? HardLinkStatus::kExists : HardLinkStatus::kFailed;
}

std::vector<DirEntry> PosixEnv::Search(const std::string& dir, const std::string& pattern,
                                       SearchKind kind) {
  std::vector<DirEntry> found;
  const std::string base = dir.empty() ? std::string("./") : dir;
  DIR* d = ::opendir(base.c_str());
  if (!d) return found;
  while (struct dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!WildcardMatch(pattern, name)) continue;
    struct stat st;
    // Looked up in the open directory: no walk down the whole path per entry.
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0) continue;
    const bool isDir = S_ISDIR(st.st_mode);
    if (!isDir && !S_ISREG(st.st_mode)) continue;
    if (isDir && kind == SearchKind::kFilesOnly) continue;
    DirEntry entry;
    entry.name = name;
    entry.attributes = isDir ? kAttrDirectory : 0;
    struct stat own;
    if (e->d_type == DT_LNK ||
        (e->d_type == DT_UNKNOWN &&
         ::fstatat(::dirfd(d), e->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode)))
      entry.attributes |= kAttrSymbolicLink;
    entry.size = static_cast<uint64_t>(st.st_size);
    entry.created = ClockOf(st.st_ctim);
    entry.accessed = ClockOf(st.st_atim);
    entry.written = ClockOf(st.st_mtim);
    found.push_back(std::move(entry));
  }
  ::closedir(d);
  return found;
}

int64_t PosixEnv::CopyData(FileHandle& source, FileHandle& target, int64_t count) {
  const int in = source.NativeHandle();
  const int out = target.NativeHandle();
  int64_t done = 0;
  if (in >= 0 && out >= 0) {
    while (done < count) {
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr,
                                          static_cast<size_t>(count - done), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    // copy_file_range is refused across some file systems and for appended
    // targets; the plain loop below finishes whatever is left.
    if (done == count) return done;
  }
  return done + Env::CopyData(source, target, count - done);
}

int64_t PosixEnv::Now() { return ClockFromUnix(std::time(nullptr)); }

int64_t PosixEnv::UtcNow() { return static_cast<int64_t>(std::time(nullptr)); }

void PosixEnv::Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

int64_t PosixEnv::ProcessId() { return ::getpid(); }

bool PosixEnv::ProcessExists(int64_t pid) {
  // 0 and negative ids would ask about whole process groups.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  // EPERM: the process is there, it only belongs to another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::unique_ptr<RunLock> PosixEnv::LockRun(const std::string& path,
                                           std::chrono::milliseconds timeout) {
  // Anybody who may open the lock file may hold a lock on it and keep every
  // run out: it is the owner's alone. One left open to others by an earlier
  // version is closed to them when it is ours.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
    ::fchmod(fd, 0600);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, kSetLockCommand, &lock) == 0) return std::make_unique<PosixRunLock>(fd);
    // Only another holder is worth waiting for (ENOLCK and the like stay).
    const bool held = errno == EACCES || errno == EAGAIN || errno == EINTR;
    if (!held || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::close(fd);
  return nullptr;
}

std::optional<int64_t> PosixEnv::RunLockHolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  // The process-wide probe sees locks of open files too, only without their
  // holder (l_pid -1): then the system does not tell who it is.
  struct flock probe{};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool asked = ::fcntl(fd, F_GETLK, &probe) == 0;
  ::close(fd);
  if (!asked || probe.l_type == F_UNLCK) return std::nullopt;
  return probe.l_pid > 0 ? int64_t{probe.l_pid} : 0;
}

int64_t Env::CopyData(FileHandle& source, FileHandle& target, int64_t count) {
  std::vector<char> buffer(64 * 1024);
  int64_t done = 0;
  while (done < count) {
    const size_t want = static_cast<size_t>(
        std::min<int64_t>(count - done, static_cast<int64_t>(buffer.size())));
    const int64_t got = source.Read(buffer.data(), want);
    if (got <= 0) break;
    const int64_t put = target.Write(buffer.data(), static_cast<size_t>(got));
    if (put > 0) done += put;
    if (put != got) break;
  }
  return done;
}

Env& DefaultEnv() {
  static PosixEnv env;
  return env;
}

}  // namespace qv
