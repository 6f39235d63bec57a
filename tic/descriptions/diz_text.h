// The description text an archive carries for itself, FILE_ID.DIZ or
// DESC.SDI, shaped the way bulletin boards show it: at most ten lines of at
// most 45 characters, the first being the one-line description.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr size_t kDizMaxLines = 10;
inline constexpr size_t kDizMaxLineLength = 45;

struct ArchiveDescription {
  std::string description;             // the first line
  std::vector<std::string> longLines;  // the lines after it, in order
  std::string member;                  // the name of the member it came from
};

// The description in text: lines end at CR, LF or CR LF, and the text at a
// 0x1A (the end of a DOS text file). A tab counts as a blank; every other
// control byte is dropped. Blanks at either end of a line and empty lines
// are dropped, a line longer than kDizMaxLineLength is wrapped at a blank
// (cut where it has none), and lines after the kDizMaxLines-th are left
// out. Bytes above 0x7F stay as they are: the text is in the code page the
// archive was made in. None when no line is left.
std::optional<ArchiveDescription> DescriptionFromDiz(std::string_view text);

}  // namespace qv
