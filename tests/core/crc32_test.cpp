#include "core/crc32.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Crc32, CheckValue) {
  EXPECT_EQ(Crc32Of("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32UpdateBytewise(0xFFFFFFFFu, "123456789", 9) ^ 0xFFFFFFFFu, 0xCBF43926u);
  EXPECT_EQ(Crc32Of("", 0), 0u);
  // The step itself carries no start value or inversion.
  EXPECT_EQ(Crc32Update(0, "", 0), 0u);
  EXPECT_EQ(Crc32Update(0x12345678u, "", 0), 0x12345678u);
}

TEST(Crc32, ChunksGiveTheSameAsOneRun) {
  std::mt19937 random(1234);
  std::vector<unsigned char> data(70000);
  for (auto& b : data) b = static_cast<unsigned char>(random());
  const uint32_t whole = Crc32Of(data.data(), data.size());
  for (size_t chunk : {1u, 3u, 7u, 8u, 9u, 1000u, 16384u, 65535u}) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t at = 0; at < data.size(); at += chunk)
      crc = Crc32Update(crc, data.data() + at, std::min(chunk, data.size() - at));
    EXPECT_EQ(crc ^ 0xFFFFFFFFu, whole) << chunk;
  }
}

// Every fast step must equal the plain one for every length and alignment.
TEST(Crc32, FastStepsEqualBytewise) {
  std::mt19937 random(99);
  std::vector<unsigned char> data(70000 + 16);
  for (auto& b : data) b = static_cast<unsigned char>(random());
  for (size_t offset = 0; offset < 8; ++offset)
    for (size_t length : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 63u, 64u, 255u, 1000u, 4096u, 70000u}) {
      const uint32_t start = static_cast<uint32_t>(random());
      const uint32_t plain = Crc32UpdateBytewise(start, data.data() + offset, length);
      EXPECT_EQ(Crc32Update(start, data.data() + offset, length), plain) << offset << "/" << length;
      EXPECT_EQ(Crc32UpdateSliced(start, data.data() + offset, length), plain)
          << offset << "/" << length;
    }
}

}  // namespace
}  // namespace qv
