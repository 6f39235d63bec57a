#include "archive/tick_archive_layout.h"

#include <cstring>

namespace qv {

namespace {

constexpr uint16_t kTickPackSignature = 0x1234;
constexpr uint16_t kTickPackLimitAt4 = 10;
constexpr size_t kMemberLengthAt = 5;
constexpr size_t kMemberNameAt = 9;
constexpr size_t kMemberNameField = 13;

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

bool TickPackHeaderValid(const unsigned char (&header)[kTickPackHeaderSize], uint64_t fileSize) {
  return Le16(header) == kTickPackSignature && Le16(header + 4) < kTickPackLimitAt4 &&
         Le32(header + 24) == fileSize;
}

MemberHeader ParseMemberHeader(const unsigned char (&header)[kMemberHeaderSize]) {
  MemberHeader member;
  member.length = Le32(header + kMemberLengthAt);
  const char* name = reinterpret_cast<const char*>(header + kMemberNameAt);
  member.name.assign(name, strnlen(name, kMemberNameField));
  return member;
}

}  // namespace qv
