// The help text of the manager commands and action words.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The whole text, every line ended by a line feed.
std::string_view HelpText();

void PrintHelp(std::FILE* console);

// The usage line of a manager command without its leading blanks, e.g.
// "QUERY addr"; none for a word that is no manager command.
std::optional<std::string> UsageLine(std::string_view command);

}  // namespace qv
