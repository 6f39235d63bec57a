// The layout of the two foreign archive kinds that uplinks send: TickPack
// ("*.YY?", a 28-byte header, then members) and TickEcho ("*.ZZ?", members
// from the first byte). Every member is a 22-byte header followed by its
// data. Numbers are little-endian. Only the fields below are read; the others
// belong to the products that write these archives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

inline constexpr const char* kTickPackPattern = "*.YY?";
inline constexpr const char* kTickEchoPattern = "*.ZZ?";

inline constexpr size_t kTickPackHeaderSize = 28;
inline constexpr size_t kMemberHeaderSize = 22;

// Whether a TickPack header fits an archive of fileSize bytes: the signature
// 0x1234, a value below 10 at offset 4, and the length at offset 24 equal to
// the size of the file.
[[nodiscard]] bool TickPackHeaderValid(const unsigned char (&header)[kTickPackHeaderSize],
                                       uint64_t fileSize);

struct MemberHeader {
  uint32_t length = 0;
  // As the archive holds it: up to the first zero byte, at most 13 bytes.
  std::string name;
};

MemberHeader ParseMemberHeader(const unsigned char (&header)[kMemberHeaderSize]);

}  // namespace qv
