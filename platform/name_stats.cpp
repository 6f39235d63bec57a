#include "platform/name_stats.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/clock.h"

namespace qv {

namespace {

// Names taken at a time by a thread; large enough that the shared lock is
// rarely taken.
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
  return {KindOf(st.st_mode), static_cast<uint64_t>(st.st_size), clock(st.st_mtim.tv_sec),
          static_cast<uint64_t>(st.st_ino)};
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

// The work every thread shares: chunks queued in the order of the lookups
// as they are given, each answer written to its own place, and for each
// lookup the chunks still to be done. Everything shared is under the one
// lock but the looking itself.
class Batch {
 public:
  // Queues a lookup; its chunks can be taken at once.
  void Add(NameLookup lookup) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t l = lookups_.size();
    const size_t count = lookup.names.size();
    lookups_.push_back(std::move(lookup));
    answers_.emplace_back(count);
    left_.push_back(0);
    for (size_t first = 0; first < count; first += kChunk) {
      queued_.push_back({l, first, std::min(count, first + kChunk)});
      ++left_[l];
    }
    names_ += count;
    work_.notify_all();
  }

  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    work_.notify_all();
  }

  size_t names() {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
  }

  // A helper's life: chunks until none is queued and none will be.
  void Work() {
    Looker looker;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return !queued_.empty() || closed_; });
      if (queued_.empty()) return;
      LookUpOne(looker, lock);
    }
  }

  // Each lookup's answers to done, in turn; this thread takes chunks too
  // while a lookup is not complete.
  void HandOn(const NamesDone& done) {
    Looker looker;
    std::unique_lock<std::mutex> lock(mutex_);
    for (size_t l = 0; l < lookups_.size(); ++l) {
      while (left_[l] > 0) {
        if (!queued_.empty())
          LookUpOne(looker, lock);
        else
          finished_.wait(lock);
      }
      // The lookups are complete once they are closed; nothing is added
      // meanwhile.
      lock.unlock();
      done(l, answers_[l]);
      lock.lock();
    }
  }

 private:
  // The first queued chunk, looked up with the lock let go.
  void LookUpOne(Looker& looker, std::unique_lock<std::mutex>& lock) {
    const Chunk chunk = queued_.front();
    queued_.pop_front();
    const NameLookup& lookup = lookups_[chunk.lookup];
    std::vector<NameInfo>& out = answers_[chunk.lookup];
    lock.unlock();
    const int fd = looker.dir.For(chunk.lookup, lookup.dir);
    for (size_t i = chunk.first; i < chunk.end; ++i) out[i] = LookAt(fd, lookup.names[i], looker.clock);
    lock.lock();
    if (--left_[chunk.lookup] == 0) finished_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable work_, finished_;
  // Deques: what a thread works on stays where it is while more is added.
  std::deque<NameLookup> lookups_;
  std::deque<std::vector<NameInfo>> answers_;
  std::deque<size_t> left_;
  std::deque<Chunk> queued_;
  size_t names_ = 0;
  bool closed_ = false;
};

void* WorkOn(void* batch) {
  static_cast<Batch*>(batch)->Work();
  return nullptr;
}

// Threads for so many names, this one among them.
unsigned ThreadsFor(size_t names) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(
      std::clamp<size_t>(names / kNamesPerThread, 1, std::min(cores, kMostThreads)));
}

// The helper threads, more of them as more names are given, all joined at
// the end.
class Helpers {
 public:
  explicit Helpers(Batch& batch) : batch_(batch) {}
  ~Helpers() {
    batch_.Close();
    for (const pthread_t thread : threads_) ::pthread_join(thread, nullptr);
  }
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

  void ForNames(size_t names) {
    // A thread the system will not start leaves its share to the others.
    while (threads_.size() + 1 < ThreadsFor(names)) {
      pthread_t thread;
      if (::pthread_create(&thread, nullptr, WorkOn, &batch_) != 0) return;
      threads_.push_back(thread);
    }
  }

 private:
  Batch& batch_;
  std::vector<pthread_t> threads_;
};

}  // namespace

void StatNamesInDirectories(const NextLookup& next, const NamesDone& done) {
  Batch batch;
  Helpers helpers(batch);
  for (NameLookup lookup; next(lookup); lookup = {}) {
    batch.Add(std::move(lookup));
    helpers.ForNames(batch.names());
  }
  batch.Close();
  batch.HandOn(done);
}

}  // namespace qv
