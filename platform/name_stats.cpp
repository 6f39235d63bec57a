#include "platform/name_stats.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

class OpenDirectories {
 public:
  explicit OpenDirectories(const std::vector<NameLookup>& lookups) {
    fds_.reserve(lookups.size());
    for (const NameLookup& lookup : lookups) {
      const char* dir = lookup.dir.empty() ? "." : lookup.dir.c_str();
      int fd;
      do {
        fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      fds_.push_back(fd);
    }
  }
  ~OpenDirectories() {
    for (const int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  OpenDirectories(const OpenDirectories&) = delete;
  OpenDirectories& operator=(const OpenDirectories&) = delete;

  int operator[](size_t i) const { return fds_[i]; }

 private:
  std::vector<int> fds_;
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

// The work every thread shares: chunks handed out in turn, each answer
// written to its own place.
struct Batch {
  const std::vector<NameLookup>& lookups;
  const OpenDirectories& dirs;
  std::vector<Chunk> chunks;
  std::vector<std::vector<NameInfo>>& answers;
  std::atomic<size_t> next{0};

  void Work() {
    ClockOfSecond clock;
    for (size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks.size();) {
      const Chunk& chunk = chunks[c];
      const std::vector<std::string_view>& names = lookups[chunk.lookup].names;
      std::vector<NameInfo>& out = answers[chunk.lookup];
      for (size_t i = chunk.first; i < chunk.end; ++i)
        out[i] = LookAt(dirs[chunk.lookup], names[i], clock);
    }
  }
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

std::vector<std::vector<NameInfo>> StatNamesInDirectories(const std::vector<NameLookup>& lookups) {
  std::vector<std::vector<NameInfo>> answers(lookups.size());
  const OpenDirectories dirs(lookups);
  Batch batch{lookups, dirs, {}, answers};
  size_t names = 0;
  for (size_t l = 0; l < lookups.size(); ++l) {
    const size_t count = lookups[l].names.size();
    answers[l].resize(count);
    names += count;
    for (size_t first = 0; first < count; first += kChunk)
      batch.chunks.push_back({l, first, std::min(count, first + kChunk)});
  }
  // This thread works too; a thread the system will not start leaves its
  // share to the others.
  std::vector<pthread_t> helpers;
  for (unsigned t = 1; t < ThreadsFor(names); ++t) {
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, WorkOn, &batch) == 0) helpers.push_back(thread);
  }
  batch.Work();
  for (const pthread_t thread : helpers) ::pthread_join(thread, nullptr);
  return answers;
}

}  // namespace qv
