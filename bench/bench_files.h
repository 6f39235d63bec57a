// What the benchmarks lay their nodes out with: whole files written at once,
// and data that differs from file to file without costing a random source.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::bench {

void WriteFile(const std::filesystem::path& path, const std::string& contents);

// size bytes of a xorshift stream seeded by n.
std::string FileBytes(int n, size_t size);

// The bench nodes: 2:240/100 with the uplink 2:240/1 and downlinks
// 2:240/1001, 2:240/1002, ... in the group HUB.

// The directory sub of a node under root, ending in '/' (root's own for "").
std::string NodeDir(const std::filesystem::path& root, const std::string& sub);
// The configuration's lines every bench node has: the node's directories
// under root (in, hold, netmail, out/outbound), its log and its links.
std::string NodeConfigHead(const std::filesystem::path& root, int downlinks);
// " 2:240/1001 2:240/1002 ...": the downlinks, for an area's line.
std::string DownlinkAddresses(int downlinks);
// The name of downlink d's flow files without the extension.
std::string DownlinkFlowName(int downlink);
// A CRC as a control file and the dupe list write it.
std::string CrcText(uint32_t crc);
// The control file the uplink sends a file of an area with.
std::string UplinkTic(const std::string& area, const std::string& file, const std::string& crc,
                      const std::string& desc = "A file");

// Seconds step took; ok is cleared when it failed.
template <typename Step>
double Timed(Step step, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = step() && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values);

// Runs a program found on PATH with its arguments (args[0] its name);
// true when it exited with 0.
bool Spawn(std::vector<std::string> args);

}  // namespace qv::bench
