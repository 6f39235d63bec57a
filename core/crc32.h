// The standard reflected CRC-32 (polynomial 0xEDB88320). The update step
// carries no start value and no final inversion: those are the caller's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// Update of a running value by the fastest step this build has: folding
// with the carry-less multiply (libdeflate) when the build found it, else
// slicing-by-8.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t count);
// The slicing-by-8 step, the fallback of a build without the library.
uint32_t Crc32UpdateSliced(uint32_t crc, const void* data, size_t count);
// The plain byte-at-a-time form of the same step, kept as the reference the
// fast ones are checked and measured against.
uint32_t Crc32UpdateBytewise(uint32_t crc, const void* data, size_t count);

// Start value and final inversion of the usual whole-buffer CRC-32.
inline uint32_t Crc32Of(const void* data, size_t count) {
  return Crc32Update(0xFFFFFFFFu, data, count) ^ 0xFFFFFFFFu;
}

}  // namespace qv
