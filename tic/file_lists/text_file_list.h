// The plain-text list of files, as bulletin boards have long offered them
// for download: per area a heading, then a line per file with its name,
// size, date and description, the description (and each line of the long
// description) wrapped in its column. Texts are written as the lists hold
// them, in their code page; lines end in CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tic/file_lists/file_list_areas.h"

namespace qv {

inline constexpr size_t kTextListWidth = 79;

// The lines of one area, an empty line after them, appended to out.
void AppendTextListOfArea(std::string& out, const FileListArea& area);
std::string TextListOfArea(const FileListArea& area);

// "YYYY-MM-DD" of a clock value.
std::string ListDate(int64_t clockValue);
void AppendListDate(std::string& out, int64_t clockValue);

// The same, worked out once for each day: the files of an area mostly
// share a few days.
class ListDates {
 public:
  std::string_view Of(int64_t clockValue);

 private:
  bool known_ = false;
  int64_t day_ = 0;
  std::string text_;
};

}  // namespace qv
