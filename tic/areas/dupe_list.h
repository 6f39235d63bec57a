// Per-area duplicate lists: binary files of 8-byte entries (CRC and length,
// both 32-bit little-endian), oldest first, at most DupeSize entries. Areas
// naming the same list file share it. A lookup and the record of the same
// accepted file are one pair: the entries the lookup read are handed to the
// record, which rewrites the list with the new entry at its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/run_context.h"

namespace qv {

inline constexpr size_t kDupeEntrySize = 8;

struct DupeEntry {
  uint32_t crc = 0;
  uint32_t length = 0;  // the 32-bit length field as stored

  friend bool operator==(const DupeEntry&, const DupeEntry&) = default;
};

// What DupeLookup read, kept for DupeRecord.
struct DupeBuffer {
  std::vector<DupeEntry> entries;
  // False when a list exists but could not be read: rewriting it from an
  // empty buffer would throw its entries away.
  bool readable = true;
};

// The entries of a list's bytes, at most capacity of them (a piece of an
// entry at the end is no entry), and the bytes of a list of entries.
std::vector<DupeEntry> DecodeDupeEntries(std::string_view bytes, size_t capacity);
std::string EncodeDupeEntries(const std::vector<DupeEntry>& entries);

// dupeDir followed by the area's dupeFile; empty when the area names none.
std::string DupeListPath(const Config& config, const Area& area);

// Whether (crc, length) is in the first DupeSize entries of the area's list.
// A missing or unreadable list counts as empty. The entries read are left in
// buffer.
bool DupeLookup(RunContext& run, const Area& area, uint32_t crc, uint32_t length,
                DupeBuffer& buffer);

// Appends (crc, length) to the area's list after the entries in buffer,
// dropping the oldest when the list is full, and rewrites the file safely.
// A failure is logged ("  Couldn't rewrite dupefile '%s'"), and false.
[[nodiscard]] bool DupeRecord(RunContext& run, const Area& area, uint32_t crc, uint32_t length,
                DupeBuffer& buffer);

}  // namespace qv
