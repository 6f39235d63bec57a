// What the benchmarks lay their nodes out with: whole files written at once,
// and data that differs from file to file without costing a random source.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace qv::bench {

void WriteFile(const std::filesystem::path& path, const std::string& contents);

// size bytes of a xorshift stream seeded by n.
std::string FileBytes(int n, size_t size);

}  // namespace qv::bench
