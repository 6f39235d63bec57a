// TickPack and TickEcho archives for tests, byte by byte in their layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct TickTestMember {
  std::string name;  // up to 13 bytes are stored; 13 leave no zero byte
  std::string data;
  // The length the header claims; none: the length of data.
  int64_t claimedLength = -1;
};

std::string TickEchoBytes(const std::vector<TickTestMember>& members);

// A TickPack archive: the 28-byte header (signature 0x1234, value at offset 4,
// the file's length plus lengthOffset at 24) and the members.
std::string TickPackBytes(const std::vector<TickTestMember>& members, uint16_t valueAt4 = 1,
                          int lengthOffset = 0, uint16_t signature = 0x1234);

}  // namespace qv::test
