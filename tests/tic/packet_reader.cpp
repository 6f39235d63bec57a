#include "tic/packet_reader.h"

namespace qv::test {

unsigned WordAt(const std::string& bytes, size_t offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

namespace {

struct Cursor {
  const std::string& bytes;
  size_t at = 0;

  bool Word(unsigned& value) {
    if (at + 2 > bytes.size()) return false;
    value = WordAt(bytes, at);
    at += 2;
    return true;
  }
  bool Zeroed(std::string& value, size_t maxLength) {
    const size_t end = bytes.find('\0', at);
    if (end == std::string::npos || end - at > maxLength) return false;
    value = bytes.substr(at, end - at);
    at = end + 1;
    return true;
  }
};

}  // namespace

ReadPacket ParsePacket(const std::string& bytes) {
  ReadPacket packet;
  if (bytes.size() < 58) {
    packet.error = "header cut";
    return packet;
  }
  packet.header = bytes.substr(0, 58);
  Cursor in{bytes, 58};
  for (;;) {
    PacketMessage m;
    if (!in.Word(m.type)) {
      packet.error = "no end mark";
      return packet;
    }
    if (m.type == 0) break;
    if (m.type != 2 || !in.Word(m.origNode) || !in.Word(m.destNode) || !in.Word(m.origNet) ||
        !in.Word(m.destNet) || !in.Word(m.attr) || !in.Word(m.cost) || in.at + 20 > bytes.size()) {
      packet.error = "bad message header";
      return packet;
    }
    m.date = bytes.substr(in.at, 20);
    if (m.date[19] != '\0') {
      packet.error = "date field not ended";
      return packet;
    }
    m.date = m.date.substr(0, m.date.find('\0'));
    in.at += 20;
    if (!in.Zeroed(m.to, 35) || !in.Zeroed(m.from, 35) || !in.Zeroed(m.subject, 71) ||
        !in.Zeroed(m.text, std::string::npos)) {
      packet.error = "bad message strings";
      return packet;
    }
    packet.messages.push_back(m);
  }
  if (in.at != bytes.size()) packet.error = "bytes after the end mark";
  return packet;
}

}  // namespace qv::test
