// The area-or-group words of the manager commands: a group name stands for
// every area of the group, otherwise the word is an area tag. A group name
// therefore hides an area of the same name.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/config.h"

namespace qv {

// The areas the word stands for, in configuration order (none for a group
// without areas); no value when it names neither a group nor an area.
std::optional<std::vector<Area*>> AreasOfWord(const Config& config, std::string_view word);

}  // namespace qv
