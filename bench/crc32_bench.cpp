// Throughput of the CRC-32 update: the folding step, the slicing-by-8 step
// and the plain byte-at-a-time loop, and FileCrc32 over a file on disk (page cache warm).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/buf_file.h"
#include "core/crc32.h"
#include "platform/env.h"
#include "tic/areas/data_file.h"

namespace {

std::vector<unsigned char> TestBytes(size_t size) {
  std::vector<unsigned char> bytes(size);
  uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  return bytes;
}

template <uint32_t (*Update)(uint32_t, const void*, size_t)>
void BM_Crc32(benchmark::State& state) {
  const auto bytes = TestBytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    uint32_t crc = Update(0xFFFFFFFFu, bytes.data(), bytes.size());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_Crc32<qv::Crc32Update>)->Name("Crc32Update")->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Crc32<qv::Crc32UpdateSliced>)->Name("Crc32UpdateSliced")->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Crc32<qv::Crc32UpdateBytewise>)->Name("Crc32UpdateBytewise")->Arg(4096)->Arg(1 << 20);

void BM_FileCrc32(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const std::string path =
      (std::filesystem::temp_directory_path() / ("qv-crc-bench-" + std::to_string(::getpid())))
          .string();
  {
    const auto bytes = TestBytes(size);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
      state.SkipWithError("cannot create the test file");
      return;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
      std::filesystem::remove(path);
      state.SkipWithError("cannot write the test file");
      return;
    }
  }
  qv::BufFile file = qv::BufFile::Open(qv::DefaultEnv(), path, qv::OpenMode::kRead);
  for (auto _ : state) {
    uint32_t crc = qv::FileCrc32(file, static_cast<uint32_t>(size));
    benchmark::DoNotOptimize(crc);
  }
  file.Close();
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_FileCrc32)->Name("FileCrc32")->Arg(64 << 20);

}  // namespace
