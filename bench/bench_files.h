// What the benchmarks lay their nodes out with: whole files written at once,
// and data that differs from file to file without costing a random source.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::bench {

void WriteFile(const std::filesystem::path& path, const std::string& contents);

// size bytes of a xorshift stream seeded by n.
std::string FileBytes(int n, size_t size);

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
