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

// A line of a keyword this system does not act on itself, sent on as it
// came: "Magic", "App", "Areadesc" and keywords it does not know.
struct TicCarriedLine {
  std::string keyword;
  std::string value;
  bool operator==(const TicCarriedLine&) const = default;
};

struct TicInfo {
  std::optional<std::string> area;
  std::optional<std::string> file;
  std::optional<std::string> desc;      // the description: the first "Desc" line
  std::vector<std::string> descLines;   // every "Desc" line, in order (desc is the first)
  std::vector<std::string> ldesc;       // the long description, one entry a line
  std::optional<std::string> longName;  // "Lfile" or "Fullname", as written
  std::optional<std::string> areaDesc;  // "Areadesc": for an area made for an unknown tag
  std::optional<std::string> pw;
  std::optional<std::string> replaces;
  std::optional<std::string> created;
  uint32_t crc = kNoCrc;
  int64_t size = kUnknownSize;
  int64_t date = kUnknownDate;  // clock value
  NodeAddress origin = kNoAddress;
  NodeAddress from = kNoAddress;
  NodeAddress to = kNoAddress;  // "To": the system the control file was written for
  std::vector<std::string> pathLines;  // whole values of "Path" lines, in order
  std::vector<NodeAddress> seenBy;     // in order
  std::vector<TicCarriedLine> carried; // in order
};

// The description of the file for lists and texts: the first "Desc" line,
// else the first line of the long description, else empty.
std::string FileDescription(const TicInfo& tic);

// Whether name is one of control files (waiting, kept or of an archive):
// "*.TIC", "*.BAD", "*.ZR?", letter case aside. They hold the passwords of
// links: a control file naming one as its data would have it stored and
// sent on, and a file stored under such a name would be taken for one.
bool IsControlFileName(std::string_view name);

// The name the file is stored and listed under: the long name when it is a
// plain name that may be joined to a directory as it is (no directory part,
// no "..", no control character, no blank at its end; see SafeBaseName) and
// no control file's name, else the "File" name. None without either.
std::optional<std::string> StoredFileName(const TicInfo& tic);

}  // namespace qv
