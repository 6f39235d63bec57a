// The User and Area lines of the configuration file, and the reader state
// they share with the keyword table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/config.h"

namespace qv {

using ConfigValues = std::span<const std::string>;

struct ConfigReadState {
  Config& config;
  // The group of the last Group line; none before the first one.
  std::optional<uint16_t> currentGroup;
  // One entry per area read: whether its line set an address of its own. The
  // others take the node's address once the whole file is read.
  std::vector<bool> areaHasOwnAka;
};

// The number of the group of that name, created when missing; none when it
// would be a group past what a user's group rights can hold.
std::optional<uint16_t> ConfigGroupNumber(Config& config, std::string_view name);

// The letter of a dash option "-X..." in upper case, or 0 for another value.
char DashLetter(std::string_view value);

// Each returns false for a line that is a syntax error.
bool ReadUserLine(ConfigReadState& state, ConfigValues values);
bool ReadAreaLine(ConfigReadState& state, ConfigValues values);

}  // namespace qv
