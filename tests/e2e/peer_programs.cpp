#include "e2e/peer_programs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace qv::test {

namespace {

constexpr int kServerTimeoutSeconds = 120;
constexpr int kPollTimeoutSeconds = 30;

std::string ReadIfThere(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) ? ReadFile(path) : "";
}

}  // namespace

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs =
      std::string(path ? path : "") + ":/usr/sbin:/usr/bin:/usr/local/sbin:/usr/local/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> FindBinkd() { return FindProgram("binkd"); }

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

std::string BinkdConfig(const std::string& name, const std::string& logFile,
                        const std::string& body) {
  return "sysname \"" + name + "\"\nsysop \"S\"\nlocation \"L\"\nnodeinfo TCP,BINKP\n" + "log " +
         logFile + "\nloglevel 6\nconlog 6\ntimeout 20s\nconnect-timeout 10s\n" +
         "call-delay 1\nrescan-delay 1\nmaxclients 1\n" + body;
}

BinkdAnswerer::BinkdAnswerer(const std::string& binkd, const std::string& config,
                             const std::string& logFile, int port)
    : logFile_(logFile), port_(port) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (logFile + ".out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const std::string timeout = std::to_string(kServerTimeoutSeconds);
  const char* argv[] = {"timeout", "-k",           "5",    timeout.c_str(), binkd.c_str(),
                        "-s",      config.c_str(), nullptr};
  if (posix_spawnp(&pid_, "timeout", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
    pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

BinkdAnswerer::~BinkdAnswerer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  for (int i = 0; i < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool BinkdAnswerer::Listening() const {
  const std::string mark = "listen on 127.0.0.1:" + std::to_string(port_);
  for (int i = 0; i < 100 && pid_ > 0; ++i) {
    if (ReadIfThere(logFile_).find(mark) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool BinkdPoll(const std::string& binkd, const std::string& config, const std::string& address,
               const std::string& logFile, std::string* output) {
  const size_t before = ReadIfThere(logFile).size();
  const ProcessResult call =
      RunProgram({binkd, "-p", "-P", address, config}, "", {}, kPollTimeoutSeconds);
  const std::string log = ReadIfThere(logFile).substr(before);
  if (output) *output = call.out + call.err + log;
  const size_t done = log.find("done (to " + address + "@");
  if (done == std::string::npos) return false;
  return log.substr(done, log.find('\n', done) - done).find(", OK") != std::string::npos;
}

}  // namespace qv::test
