#include "platform/job_threads.h"

namespace qv {

JobThreads::JobThreads(unsigned threads) {
  // Held until every thread is started, so that each finds itself among them.
  std::lock_guard<std::mutex> lock(mutex_);
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) {
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, Work, this) != 0) break;
    threads_.push_back(thread);
  }
}

JobThreads::~JobThreads() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Whatever no thread is there to do is done here.
    while (threads_.empty() && !jobs_.empty()) DoOne(lock, 0);
    closing_ = true;
    queued_.notify_all();
  }
  for (const pthread_t thread : threads_) ::pthread_join(thread, nullptr);
}

void* JobThreads::Work(void* self) {
  static_cast<JobThreads*>(self)->WorkOn();
  return nullptr;
}

void JobThreads::WorkOn() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The thread's own number: its place among the threads started.
  unsigned thread = 0;
  while (thread < threads_.size() && !pthread_equal(threads_[thread], ::pthread_self())) ++thread;
  for (;;) {
    queued_.wait(lock, [&] { return !jobs_.empty() || closing_; });
    if (jobs_.empty()) return;
    DoOne(lock, thread);
  }
}

size_t JobThreads::Add(Job job) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(job));
  done_.push_back(false);
  queued_.notify_one();
  return done_.size() - 1;
}

bool JobThreads::Done(size_t job) {
  std::lock_guard<std::mutex> lock(mutex_);
  return job < done_.size() && done_[job];
}

void JobThreads::Wait(size_t job) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (job < done_.size() && !done_[job]) {
    // Jobs are taken in order: while this one is queued, so are all the
    // ones before it.
    if (!jobs_.empty() && firstQueued_ <= job)
      DoOne(lock, threads());
    else
      finished_.wait(lock);
  }
}

void JobThreads::DoOne(std::unique_lock<std::mutex>& lock, unsigned thread) {
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  const size_t number = firstQueued_++;
  lock.unlock();
  job(thread);
  lock.lock();
  done_[number] = true;
  finished_.notify_all();
}

}  // namespace qv
