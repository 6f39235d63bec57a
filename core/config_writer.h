// Writes the configuration back in its one fixed layout: global settings,
// users sorted by address, areas grouped by group and sorted by tag.
#pragma once

#include <cstdint>
#include <string>

#include "core/config.h"
#include "platform/env.h"

namespace qv {

// Users by via, then address; areas by group, then tag ignoring case. The
// lists stay in this order for the rest of the run.
void SortConfig(Config& config);

// The file text for config as it is ordered now, lines ended by CR LF.
std::string FormatConfig(const Config& config);

// Sorts config and replaces the file at path with it, keeping the file's
// permission bits; the old file stays whole when the new one cannot be
// written. False on failure.
bool WriteConfig(Env& env, const std::string& path, Config& config);

// Letters of a "-F" value, and the letters written before a link's address.
std::string DefaultFlagLetters(uint16_t flags);
std::string LinkLetters(uint16_t flags);

}  // namespace qv
