// Files queued with FloAttach for a node, a point and a node of another zone
// travel with a real binkd on 127.0.0.1 to a second binkd that answers for all
// three addresses.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "core/run_context.h"
#include "support/temp_dir.h"
#include "tic/outbound.h"

extern char** environ;

namespace qv::test {
namespace {

constexpr int kPort = 24710;

std::optional<std::string> FindBinkd() {
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/usr/local/sbin/", "/usr/local/bin/"})
    if (::access((std::string(dir) + "binkd").c_str(), X_OK) == 0) return std::string(dir) + "binkd";
  return std::nullopt;
}

std::string BinkdConfig(const std::string& name, const TempDir& dir, const std::string& body) {
  const std::string root = dir / name;
  return "sysname \"" + name + "\"\nsysop \"S\"\nlocation \"L\"\nnodeinfo TCP,BINKP\n" +
         "log " + root + "/binkd.log\nloglevel 6\nconlog 6\ntimeout 20s\nconnect-timeout 10s\n" +
         body;
}

// The answering binkd, under a timeout of its own in case this test dies
// first; killed by its PID when the test ends.
class Answerer {
 public:
  Answerer(const std::string& binkd, const std::string& config, const std::string& logFile)
      : logFile_(logFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (logFile + ".out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const char* argv[] = {"timeout", "-k", "5", "120", binkd.c_str(), "-s", config.c_str(),
                          nullptr};
    if (posix_spawnp(&pid_, "timeout", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Answerer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Waits (bounded) until the server listens.
  bool Listening() const {
    const std::string mark = "listen on 127.0.0.1:" + std::to_string(kPort);
    for (int i = 0; i < 100 && pid_ > 0; ++i) {
      std::error_code ec;
      if (std::filesystem::exists(logFile_, ec) && ReadFile(logFile_).find(mark) != std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  std::string logFile_;
  pid_t pid_ = -1;
};

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(BinkdOutbound, QueuedFilesReachTheDownlinksByteForByte) {
  const auto binkd = FindBinkd();
  ASSERT_TRUE(binkd) << "binkd is needed: apt-get install -y binkd";
  TempDir dir;
  for (const char* d : {"A/mail", "A/in", "A/files", "B/in", "B/tmp", "B/out"}) dir.MakeDir(d);

  // Our node 2:240/1 queues a kept and a killed file for each downlink.
  RunContext run(DefaultEnv(), nullptr);
  run.config.address = {2, 240, 1, 0};
  run.config.mailerBase = dir / "A/mail/";
  run.config.outboundName = "outbound";
  run.log.Open(dir / "A/quarvelt.log");
  const NodeAddress downlinks[] = {{2, 240, 100, 0}, {2, 240, 100, 7}, {1, 105, 42, 0}};
  std::vector<std::pair<std::string, std::string>> sent;  // name, contents
  for (size_t i = 0; i < std::size(downlinks); ++i) {
    User user;
    user.via = downlinks[i];
    const std::string keep = "Keep" + std::to_string(i) + ".zip";
    const std::string kill = "kill" + std::to_string(i) + ".TIC";
    sent.emplace_back(keep, RandomBytes(70000 + i * 1000, static_cast<unsigned>(i)));
    sent.emplace_back(kill, RandomBytes(300 + i, static_cast<unsigned>(i + 10)));
    dir.Write("A/files/" + keep, sent[sent.size() - 2].second);
    dir.Write("A/files/" + kill, sent.back().second);
    ASSERT_TRUE(FloAttach(run, user, dir / ("A/files/" + keep), dir / ("A/files/" + kill)));
  }
  ASSERT_TRUE(dir.Exists("A/mail/outbound/00f00064.flo"));
  ASSERT_TRUE(dir.Exists("A/mail/outbound/00f00064.pnt/00000007.flo"));
  ASSERT_TRUE(dir.Exists("A/mail/outbound.001/0069002a.flo"));

  const std::string port = std::to_string(kPort);
  dir.Write("A.cfg", BinkdConfig("A", dir,
                                 "domain fidonet " + dir / "A/mail/outbound" + " 2\n" +
                                     "address 2:240/1@fidonet\ninbound " + dir / "A/in" +
                                     "\nmaxclients 1\n" +
                                     "node 2:240/100@fidonet 127.0.0.1:" + port + " pw\n" +
                                     "node 2:240/100.7@fidonet 127.0.0.1:" + port + " pw\n" +
                                     "node 1:105/42@fidonet 127.0.0.1:" + port + " pw\n"));
  dir.Write("B.cfg", BinkdConfig("B", dir,
                                 "domain fidonet " + dir / "B/out" + " 2\n" +
                                     "address 2:240/100@fidonet 2:240/100.7@fidonet "
                                     "1:105/42@fidonet\n" +
                                     "listen 127.0.0.1\niport " + port + "\ninbound " +
                                     dir / "B/in" + "\ntemp-inbound " + dir / "B/tmp" + "\n" +
                                     "node 2:240/1@fidonet - pw\n"));
  Answerer answerer(*binkd, dir / "B.cfg", dir / "B/binkd.log");
  ASSERT_TRUE(answerer.Listening()) << "the answering binkd did not start";
  const ProcessResult call =
      RunProgram({*binkd, "-p", "-P", "2:240/100", dir / "A.cfg"}, dir.path(), {}, 30);
  const std::string callLog = dir.Exists("A/binkd.log") ? dir.Read("A/binkd.log") : "";
  ASSERT_NE(callLog.find("done (to 2:240/100@fidonet, OK"), std::string::npos)
      << call.out << call.err << callLog;

  std::vector<std::string> expectedNames;
  for (const auto& [name, contents] : sent) {
    expectedNames.push_back(name);
    ASSERT_TRUE(dir.Exists("B/in/" + name)) << name;
    EXPECT_EQ(dir.Read("B/in/" + name), contents) << name;
  }
  std::sort(expectedNames.begin(), expectedNames.end());
  EXPECT_EQ(dir.List("B/in"), expectedNames);
  // Kept files stay, "^" files are gone, and so are the done flow files.
  EXPECT_EQ(dir.List("A/files"), (std::vector<std::string>{"Keep0.zip", "Keep1.zip", "Keep2.zip"}));
  EXPECT_FALSE(dir.Exists("A/mail/outbound/00f00064.flo"));
  EXPECT_FALSE(dir.Exists("A/mail/outbound/00f00064.pnt/00000007.flo"));
  EXPECT_FALSE(dir.Exists("A/mail/outbound.001/0069002a.flo"));
}

}  // namespace
}  // namespace qv::test
