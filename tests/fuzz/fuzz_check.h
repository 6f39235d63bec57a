// What every fuzz target shares: a property that fails stops the run with
// its name, so libFuzzer keeps the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qv::fuzz {

inline void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", property);
  std::abort();
}

inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Takes the first byte of the input as a small number for the target's
// own use (a capacity, a choice); 0 for an empty input.
inline uint8_t TakeByte(std::string_view& input) {
  if (input.empty()) return 0;
  const auto value = static_cast<uint8_t>(input.front());
  input.remove_prefix(1);
  return value;
}

}  // namespace qv::fuzz
