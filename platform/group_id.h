// Groups of the system's user database, by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

// The id of the group of that name; none when there is no such group.
std::optional<uint32_t> GroupIdOf(const std::string& name);

}  // namespace qv
