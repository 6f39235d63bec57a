// Text for a stream the program does not own: the console and the errors
// stream. A reader that went away (a closed pipe) loses the text, never the
// run; without a stream nothing is written.
#pragma once

#include <cstdio>
#include <string_view>

namespace qv {

void PrintTo(std::FILE* stream, std::string_view text);

// The line and a line feed.
void PrintLineTo(std::FILE* stream, std::string_view line);

}  // namespace qv
