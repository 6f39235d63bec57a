// Archives of the common formats for tests, written with libarchive, and a
// tar header made by hand for what a writer would refuse (a member claiming
// more bytes than follow).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct ArchiveMember {
  std::string name;
  std::string data;
};

enum class ArchiveKind { kZipDeflate, kZipStored, kZipEncrypted, k7Zip, kTar };

// The bytes of an archive of that kind holding the members in order; empty
// when libarchive is not there.
std::string ArchiveBytes(ArchiveKind kind, const std::vector<ArchiveMember>& members);

// A ustar header for a regular file member of size bytes (the data and its
// padding to 512 bytes are the caller's).
std::string TarHeader(const std::string& name, uint64_t size);

}  // namespace qv::test
