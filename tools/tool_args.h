// The command line the two archive tools share: "[inbound]" or "-?".
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace qv {

void PrintToolUsage(std::FILE* out);

// The working directory (with its trailing '/'), "./" without an argument,
// or none when the usage text was asked for.
std::optional<std::string> ToolDirectory(int argc, const char* const* argv);

}  // namespace qv
