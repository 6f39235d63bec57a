// Jobs on a few threads: every job done once, on a thread the pool names,
// and awaited by its number; with no thread started, the one waiting does
// them itself.
#include "platform/job_threads.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

constexpr size_t kJobs = 300;

struct Done {
  size_t runs = 0;
  unsigned thread = 0;
};

class JobThreadsTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(JobThreadsTest, EveryJobDoneOnceAwaitedInAnyOrder) {
  std::vector<Done> done(kJobs);
  JobThreads jobs(GetParam());
  EXPECT_EQ(jobs.threads(), GetParam());
  std::vector<size_t> numbers;
  for (size_t i = 0; i < kJobs; ++i)
    numbers.push_back(jobs.Add([&done, i](unsigned thread) {
      ++done[i].runs;
      done[i].thread = thread;
    }));
  for (size_t i = 0; i < kJobs; ++i) EXPECT_EQ(numbers[i], i);
  // The last first: with no thread of its own, every job before it is
  // done on the way.
  jobs.Wait(numbers.back());
  for (size_t i = kJobs; i-- > 0;) {
    jobs.Wait(numbers[i]);
    EXPECT_TRUE(jobs.Done(numbers[i]));
    EXPECT_EQ(done[i].runs, 1u) << i;
    EXPECT_LE(done[i].thread, jobs.threads()) << i;
  }
  EXPECT_FALSE(jobs.Done(kJobs));
}

TEST_P(JobThreadsTest, JobsNotAwaitedAreDoneBeforeItGoes) {
  std::vector<Done> done(kJobs);
  {
    JobThreads jobs(GetParam());
    for (size_t i = 0; i < kJobs; ++i) jobs.Add([&done, i](unsigned) { ++done[i].runs; });
  }
  for (size_t i = 0; i < kJobs; ++i) EXPECT_EQ(done[i].runs, 1u) << i;
}

INSTANTIATE_TEST_SUITE_P(Threads, JobThreadsTest, ::testing::Values(0u, 1u, 4u));

}  // namespace
}  // namespace qv
