#include "bench/bench_files.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>

extern char** environ;

namespace qv::bench {

void WriteFile(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string FileBytes(int n, size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u + static_cast<uint32_t>(n) * 2654435761u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

std::string NodeDir(const std::filesystem::path& root, const std::string& sub) {
  return (root / sub).string() + (sub.empty() ? "" : "/");
}

std::string NodeConfigHead(const std::filesystem::path& root, int downlinks) {
  const auto dir = [&](const std::string& sub) { return NodeDir(root, sub); };
  std::string config = "Address 2:240/100\nInbound " + dir("in") + "\nHoldDir " + dir("hold") +
                       "\nNetmail " + dir("netmail") + "\nMailerBase " + dir("out") +
                       "outbound\nLogFile " + dir("") + "quarvelt.log\nGroup HUB\n" +
                       "User Uplink UPPW 2:240/1 HUB\n";
  for (int d = 1; d <= downlinks; ++d)
    config += "User Down_" + std::to_string(d) + " PW" + std::to_string(d) + " 2:240/" +
              std::to_string(1000 + d) + " HUB\n";
  return config;
}

std::string DownlinkAddresses(int downlinks) {
  std::string links;
  for (int d = 1; d <= downlinks; ++d) links += " 2:240/" + std::to_string(1000 + d);
  return links;
}

std::string DownlinkFlowName(int downlink) {
  char name[16];
  std::snprintf(name, sizeof name, "00f0%04x", 1000 + downlink);
  return name;
}

std::string CrcText(uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}

std::string UplinkTic(const std::string& area, const std::string& file, const std::string& crc,
                      const std::string& desc) {
  return "Area " + area + "\r\nOrigin 2:240/1\r\nFrom 2:240/1\r\nFile " + file + "\r\nDesc " +
         desc + "\r\nCRC " + crc + "\r\nSeenby 2:240/1\r\nPw UPPW\r\n";
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

bool Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qv::bench
