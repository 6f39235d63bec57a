// The plain-text list of files, as bulletin boards have long offered them
// for download: per area a heading, then a line per file with its name,
// size, date and description, the description (and each line of the long
// description) wrapped in its column. Texts are written as the lists hold
// them, in their code page; lines end in CR LF.
#pragma once

#include <cstddef>
#include <string>

#include "tic/file_lists/file_list_areas.h"

namespace qv {

inline constexpr size_t kTextListWidth = 79;

// The lines of one area, an empty line after them.
std::string TextListOfArea(const FileListArea& area);

// "YYYY-MM-DD" of a clock value.
std::string ListDate(int64_t clockValue);
void AppendListDate(std::string& out, int64_t clockValue);

}  // namespace qv
