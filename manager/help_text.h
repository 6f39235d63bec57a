// The help text of the manager commands and action words.
#pragma once

#include <cstdio>
#include <string_view>

namespace qv {

// The whole text, every line ended by a line feed.
std::string_view HelpText();

void PrintHelp(std::FILE* console);

}  // namespace qv
