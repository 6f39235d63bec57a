// Jobs done side by side on a few threads of their own: each job is given
// with the number of the thread that does it (for what a thread keeps to
// itself), and awaited by the number it was given. The threads are started
// when made and joined when it goes, after every job given is done.
// Threads the system will not start leave their share to the others; with
// none at all, whoever waits for a job does the jobs given before it
// itself. A job must not touch what another job or the caller is using
// meanwhile.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include <pthread.h>

namespace qv {

class JobThreads {
 public:
  // The thread a job is done on: 0 ... threads() - 1 for the pool's own,
  // threads() for the caller waiting for it.
  using Job = std::function<void(unsigned thread)>;

  explicit JobThreads(unsigned threads);
  ~JobThreads();
  JobThreads(const JobThreads&) = delete;
  JobThreads& operator=(const JobThreads&) = delete;

  // The threads started.
  unsigned threads() const { return static_cast<unsigned>(threads_.size()); }
  // The job's number, counted from 0 in the order given.
  size_t Add(Job job);
  // Whether the job is done, without waiting for it.
  bool Done(size_t job);
  // Until the job is done; meanwhile this thread does queued jobs too.
  void Wait(size_t job);

 private:
  static void* Work(void* self);
  void WorkOn();
  // The first queued job, done with the lock let go.
  void DoOne(std::unique_lock<std::mutex>& lock, unsigned thread);

  std::mutex mutex_;
  std::condition_variable queued_, finished_;
  std::deque<Job> jobs_;        // the queued ones
  std::deque<bool> done_;       // of every job given
  size_t firstQueued_ = 0;      // the number of jobs_.front()
  bool closing_ = false;
  std::vector<pthread_t> threads_;
};

}  // namespace qv
