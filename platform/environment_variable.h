// The program's environment, read once where a setting may come from it.
#pragma once

#include <optional>
#include <string>

namespace qv {

// The value of the variable; none when it is not set or empty.
std::optional<std::string> EnvironmentVariable(const char* name);

}  // namespace qv
