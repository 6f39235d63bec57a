// Reads back a type-2 packet as the tests need it: the header bytes and each
// message's fixed fields and text. A packet that does not parse to its end
// mark says where it went wrong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct PacketMessage {
  unsigned type = 0, origNode = 0, destNode = 0, origNet = 0, destNet = 0, attr = 0, cost = 0;
  std::string date;  // the 20-byte field up to its zero
  std::string to, from, subject, text;
};

struct ReadPacket {
  std::string header;  // the first 58 bytes
  std::vector<PacketMessage> messages;
  std::string error;   // empty when the packet parsed to its end mark, and no further
};

ReadPacket ParsePacket(const std::string& bytes);

// The little-endian word at offset of bytes.
unsigned WordAt(const std::string& bytes, size_t offset);

}  // namespace qv::test
