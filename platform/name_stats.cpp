#include "platform/name_stats.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/clock.h"

namespace qv {

namespace {

// Names taken at a time by a thread; large enough that the shared counter
// is rarely touched.
constexpr size_t kChunk = 256;
// Below this many names for each thread, starting it costs more than it saves.
constexpr size_t kNamesPerThread = 2048;
// The lookups of one directory stop getting faster beyond about this many.
constexpr unsigned kMostThreads = 8;

int OpenDirectory(const std::string& dir) {
  int fd;
  do {
    fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The directory a thread looks names up in, opened by the thread itself:
// threads sharing one open directory would all count its uses on one spot
// of memory, and wait for each other there.
class ThreadsDirectory {
 public:
  ~ThreadsDirectory() { Close(); }

  int For(size_t lookup, const std::string& dir) {
    if (!open_ || lookup != lookup_) {
      Close();
      fd_ = OpenDirectory(dir);
      lookup_ = lookup;
      open_ = true;
    }
    return fd_;
  }

 private:
  void Close() {
    if (open_ && fd_ >= 0) ::close(fd_);
    open_ = false;
  }

  bool open_ = false;
  size_t lookup_ = 0;
  int fd_ = -1;
};

NameKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return NameKind::kFile;
  if (S_ISDIR(mode)) return NameKind::kDirectory;
  if (S_ISLNK(mode)) return NameKind::kSymbolicLink;
  return NameKind::kOther;
}

// Files stored together share their second; the local time of one second
// is worked out once.
class ClockOfSecond {
 public:
  int64_t operator()(time_t unixSeconds) {
    if (!known_ || unixSeconds != second_) {
      second_ = unixSeconds;
      clock_ = ClockFromUnix(unixSeconds);
      known_ = true;
    }
    return clock_;
  }

 private:
  bool known_ = false;
  time_t second_ = 0;
  int64_t clock_ = 0;
};

NameInfo LookAt(int dirFd, std::string_view name, ClockOfSecond& clock) {
  if (dirFd < 0 || name.empty() || name.size() > NAME_MAX ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return {};
  char path[NAME_MAX + 1];
  std::memcpy(path, name.data(), name.size());
  path[name.size()] = '\0';
  struct stat st;
  if (::fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return {KindOf(st.st_mode), static_cast<uint64_t>(st.st_size), clock(st.st_mtim.tv_sec)};
}

struct Chunk {
  size_t lookup;
  size_t first, end;  // of its names
};

// What each thread keeps for itself while it looks names up.
struct Looker {
  ThreadsDirectory dir;
  ClockOfSecond clock;
};

// The work every thread shares: chunks handed out in the order of the
// lookups, each answer written to its own place, and for each lookup the
// chunks still to be done.
class Batch {
 public:
  explicit Batch(const std::vector<NameLookup>& lookups)
      : lookups_(lookups), answers_(lookups.size()), left_(lookups.size()) {
    for (size_t l = 0; l < lookups.size(); ++l) {
      const size_t count = lookups[l].names.size();
      answers_[l].resize(count);
      names_ += count;
      for (size_t first = 0; first < count; first += kChunk) {
        chunks_.push_back({l, first, std::min(count, first + kChunk)});
        left_[l].fetch_add(1, std::memory_order_relaxed);
      }
    }
  }

  size_t names() const { return names_; }

  // Until no chunk is left to take.
  void Work() {
    Looker looker;
    while (WorkOnOne(looker)) {
    }
  }

  // Each lookup's answers to done, in turn; this thread takes chunks too
  // while a lookup is not complete.
  void HandOn(const NamesDone& done) {
    Looker looker;
    for (size_t l = 0; l < lookups_.size(); ++l) {
      while (left_[l].load(std::memory_order_acquire) > 0) {
        if (WorkOnOne(looker)) continue;
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return left_[l].load(std::memory_order_acquire) == 0; });
      }
      done(l, answers_[l]);
    }
  }

 private:
  bool WorkOnOne(Looker& looker) {
    const size_t c = next_.fetch_add(1, std::memory_order_relaxed);
    if (c >= chunks_.size()) return false;
    const Chunk& chunk = chunks_[c];
    const std::vector<std::string_view>& names = lookups_[chunk.lookup].names;
    std::vector<NameInfo>& out = answers_[chunk.lookup];
    const int fd = looker.dir.For(chunk.lookup, lookups_[chunk.lookup].dir);
    for (size_t i = chunk.first; i < chunk.end; ++i) out[i] = LookAt(fd, names[i], looker.clock);
    if (left_[chunk.lookup].fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // Under the lock, so that a waiter cannot miss it between its check
      // and its wait.
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.notify_all();
    }
    return true;
  }

  const std::vector<NameLookup>& lookups_;
  std::vector<std::vector<NameInfo>> answers_;
  std::vector<std::atomic<size_t>> left_;
  std::vector<Chunk> chunks_;
  size_t names_ = 0;
  std::atomic<size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable finished_;
};

void* WorkOn(void* batch) {
  static_cast<Batch*>(batch)->Work();
  return nullptr;
}

unsigned ThreadsFor(size_t names) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(
      std::clamp<size_t>(names / kNamesPerThread, 1, std::min(cores, kMostThreads)));
}

}  // namespace

void StatNamesInDirectories(const std::vector<NameLookup>& lookups, const NamesDone& done) {
  Batch batch(lookups);
  // A thread the system will not start leaves its share to the others.
  std::vector<pthread_t> helpers;
  for (unsigned t = 1; t < ThreadsFor(batch.names()); ++t) {
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, WorkOn, &batch) == 0) helpers.push_back(thread);
  }
  batch.HandOn(done);
  for (const pthread_t thread : helpers) ::pthread_join(thread, nullptr);
}

}  // namespace qv
