#include "archive/tick_test_archive.h"

namespace qv::test {

namespace {

std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string MemberBytes(const TickTestMember& member) {
  const uint32_t length = member.claimedLength < 0 ? static_cast<uint32_t>(member.data.size())
                                                   : static_cast<uint32_t>(member.claimedLength);
  std::string name = member.name.substr(0, 13);
  name.resize(13, '\0');
  // The five bytes before the length are never read; they are filled so a
  // reader that took them for something would show it.
  return std::string("\x7f\x01\x02\x03\x04", 5) + Le(length, 4) + name + member.data;
}

}  // namespace

std::string TickEchoBytes(const std::vector<TickTestMember>& members) {
  std::string bytes;
  for (const TickTestMember& m : members) bytes += MemberBytes(m);
  return bytes;
}

std::string TickPackBytes(const std::vector<TickTestMember>& members, uint16_t valueAt4,
                          int lengthOffset, uint16_t signature) {
  const std::string body = TickEchoBytes(members);
  const uint32_t length = static_cast<uint32_t>(28 + body.size() + lengthOffset);
  return Le(signature, 2) + Le(0xBEEF, 2) + Le(valueAt4, 2) + std::string(18, 'x') +
         Le(length, 4) + body;
}

}  // namespace qv::test
