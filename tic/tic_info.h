// The contents of one .TIC control file, also filled from ZRP archive
// entries. The record owns its texts and lists; destroying it releases them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/node_address.h"

namespace qv {

inline constexpr uint32_t kNoCrc = 0xFFFFFFFFu;
inline constexpr int64_t kUnknownSize = -1;
inline constexpr int64_t kUnknownDate = -1;  // 32-bit 0xFFFFFFFF in files
inline constexpr NodeAddress kNoAddress{-1, -1, -1, -1};

struct TicInfo {
  std::optional<std::string> area;
  std::optional<std::string> file;
  std::optional<std::string> desc;
  std::optional<std::string> pw;
  std::optional<std::string> replaces;
  std::optional<std::string> created;
  uint32_t crc = kNoCrc;
  int64_t size = kUnknownSize;
  int64_t date = kUnknownDate;  // clock value
  NodeAddress origin = kNoAddress;
  NodeAddress from = kNoAddress;
  std::vector<std::string> pathLines;  // whole values of "Path" lines, in order
  std::vector<NodeAddress> seenBy;     // in order
};

}  // namespace qv
