#include "core/crc32.h"

#include <array>
#include <bit>
#include <cstring>

#ifdef QV_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace qv {

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

uint32_t Crc32UpdateBytewise(uint32_t crc, const void* data, size_t count) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  while (count--) crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Crc32UpdateSliced(uint32_t crc, const void* data, size_t count) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  while (count >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    if constexpr (std::endian::native == std::endian::big) {
      lo = __builtin_bswap32(lo);
      hi = __builtin_bswap32(hi);
    }
    lo ^= crc;
    crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
          kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
          kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
    p += 8;
    count -= 8;
  }
  return Crc32UpdateBytewise(crc, p, count);
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t count) {
#ifdef QV_HAVE_LIBDEFLATE
  // The library folds with the carry-less multiply instructions where the
  // processor has them. Its value is the inverted one, ours the running one.
  if (count == 0) return crc;
  return ~static_cast<uint32_t>(libdeflate_crc32(~crc, data, count));
#else
  return Crc32UpdateSliced(crc, data, count);
#endif
}

}  // namespace qv
