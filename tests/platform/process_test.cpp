#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix_env.h"

namespace qv {
namespace {

TEST(ProcessExists, TellsALiveProcessFromOneThatIsGone) {
  PosixEnv env;
  EXPECT_EQ(env.ProcessId(), static_cast<int64_t>(::getpid()));
  EXPECT_TRUE(env.ProcessExists(env.ProcessId()));
  EXPECT_TRUE(env.ProcessExists(1)) << "another user's process exists too";

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(env.ProcessExists(child)) << "reaped: no such process any more";
}

TEST(ProcessExists, IdsThatNameNoSingleProcess) {
  PosixEnv env;
  for (const int64_t pid : {int64_t{0}, int64_t{-1}, int64_t{1} << 40})
    EXPECT_FALSE(env.ProcessExists(pid)) << pid;
}

}  // namespace
}  // namespace qv
