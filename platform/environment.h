// The variables of the environment the program was started in.
#pragma once

#include <optional>
#include <string>

namespace qv {

// None when the variable is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

}  // namespace qv
