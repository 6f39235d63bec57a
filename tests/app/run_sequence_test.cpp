#include "app/run_sequence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/run_entry.h"
#include "core/config_test_support.h"
#include "support/fake_env.h"
#include "support/held_file.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

TEST(RunExitCode, AnnouncementsWinOverRequests) {
  Config config;
  config.afterAnnounce = 3;
  config.afterRequest = 5;
  const struct {
    uint16_t flags;
    int16_t afterAnnounce;
    int code;
  } cases[] = {
      {0, 3, 0},
      {kRunAnnouncementsWritten | kRunRequestsProcessed, 3, 3},
      {kRunAnnouncementsWritten | kRunRequestsProcessed, 0, 5},
      {kRunAnnouncementsWritten, 0, 0},
      {kRunRequestsProcessed, 3, 5},
  };
  for (const auto& c : cases) {
    config.afterAnnounce = c.afterAnnounce;
    EXPECT_EQ(RunExitCode(config, c.flags), c.code) << c.flags << " " << c.afterAnnounce;
  }
}

// Without the run lock nothing is done, and the one line says why: another
// run, or a lock that cannot be taken at all (no locks on the file system).
TEST(RunQuarvelt, GivesUpWithoutTheLockAndSaysWhy) {
  const struct {
    bool heldByAnotherRun;
    const char* says;
  } cases[] = {{true, "Another run holds "}, {false, "Can't take the run lock "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    test::TempDir dir;
    dir.Write("quarvelt.cfg", "Bogus\n");
    dir.Write("quarvelt.cfg.lock", "");
    test::FakeEnv env;
    const std::string lockPath = dir / "quarvelt.cfg.lock";
    if (c.heldByAnotherRun) {
      env.Hold(lockPath);
    } else {
      env.FailOperation(1, test::FakeEnv::kFaultLockRun);
    }
    std::FILE* console = std::tmpfile();
    const std::string option = "-C" + dir / "quarvelt.cfg";
    const char* argv[] = {"quarvelt", option.c_str(), "SORT"};
    testing::internal::CaptureStderr();
    // A cron job sees that nothing was done.
    EXPECT_EQ(RunQuarvelt(env, 3, argv, console), 75);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.says + lockPath + "; giving up\n");
    // The configuration was never looked at: its syntax error went unreported.
    EXPECT_EQ(std::ftell(console), 0);
    EXPECT_EQ(env.OpenCount(dir / "quarvelt.cfg"), 0);
    std::fclose(console);
  }
}

// A lock held by some other program than a run of ours names its process.
TEST(RunQuarvelt, NamesTheProcessThatHoldsTheLock) {
  test::TempDir dir;
  dir.Write("quarvelt.cfg", "Bogus\n");
  dir.Write("quarvelt.cfg.lock", "");
  const std::string lockPath = dir / "quarvelt.cfg.lock";
  test::HeldFile held(lockPath, test::HeldFile::Lock::kRead);
  ASSERT_TRUE(held.held());
  test::FakeEnv env;
  env.FailOperation(1, test::FakeEnv::kFaultLockRun);  // as after the two minutes
  const std::string option = "-C" + dir / "quarvelt.cfg";
  const char* argv[] = {"quarvelt", option.c_str(), "SORT"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunQuarvelt(env, 3, argv, nullptr), 75);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Process " + std::to_string(held.pid()) + " holds " + lockPath + "; giving up\n");
}

// What a run cannot log goes to the errors stream it was given, and nothing
// of it to the console.
TEST(RunQuarvelt, MessagesNoLogCanHoldGoToTheErrorsStream) {
  const struct {
    const char* name;
    const char* config;  // none: no configuration file at all
    std::vector<const char*> words;
    const char* says;
    int exitCode;
    const char* shown;   // on the console
  } cases[] = {
      {"unreadable configuration", nullptr, {"SORT", "TICK"},
       "Can't read configuration file {cfg}\n", 78, ""},
      {"log in a missing directory", "LogFile {dir}no/such/dir/run.log\n", {"FOO"},
       "Can't open logfile {dir}no/such/dir/run.log (missing); messages go to the console only\n",
       0, "Unknown command line argument 'FOO'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string cfg = dir / "quarvelt.cfg";
    auto fill = [&](std::string text) {
      for (const auto& [key, value] : {std::pair{"{cfg}", cfg}, {"{dir}", dir.path()}})
        for (size_t at; (at = text.find(key)) != std::string::npos;)
          text.replace(at, std::string(key).size(), value);
      return text;
    };
    if (c.config) dir.Write("quarvelt.cfg", test::kRequiredSettings + test::kOneUserAndArea + fill(c.config));
    test::FakeEnv env;
    std::FILE* console = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    const std::string option = "-C" + cfg;
    std::vector<const char*> argv = {"quarvelt", option.c_str()};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(RunQuarvelt(env, static_cast<int>(argv.size()), argv.data(), console, errors),
              c.exitCode);
    EXPECT_EQ(test::ReadStream(errors), fill(c.says));
    EXPECT_EQ(test::ReadStream(console), c.shown);
    std::fclose(console);
    std::fclose(errors);
  }
}

// The area list the rewritten configuration calls for cannot be made: the
// log says why, and the old list stays.
TEST(RunQuarvelt, AreaListThatCannotBeMadeIsLogged) {
  const struct {
    const char* failing;
    const char* says;
  } cases[] = {{"areas.tpl", "Can't read area template "},
               {"areas.bbs.qv-new", "Can't write area list file "}};  // written beside
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    test::TempDir dir;
    dir.Write("quarvelt.cfg", "Address 2:240/100\nInbound " + dir / "in/" + "\nHoldDir " +
                                  dir / "hold/" + "\nNetmail " + dir / "netmail/" +
                                  "\nLogFile " + dir / "run.log" + "\nAreaFile " +
                                  dir / "areas.bbs" + "\nAreaTemplate " + dir / "areas.tpl" +
                                  "\n" + test::kOneUserAndArea);
    dir.Write("areas.tpl", "%t\n");
    dir.Write("areas.bbs", "old");
    test::FakeEnv env;
    env.SetFileTime(dir / "areas.bbs", 0);
    env.FailOpen(dir / c.failing);
    const std::string option = "-C" + dir / "quarvelt.cfg";
    const char* argv[] = {"quarvelt", option.c_str(), "SORT"};
    EXPECT_EQ(RunQuarvelt(env, 3, argv, nullptr), 0);
    EXPECT_NE(dir.Read("run.log").find(c.says), std::string::npos) << dir.Read("run.log");
    EXPECT_EQ(dir.Read("areas.bbs"), "old");
  }
}

}  // namespace
}  // namespace qv
