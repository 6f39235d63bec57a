// Writes the configuration back in its one fixed layout: global settings,
// users sorted by address, areas grouped by group and sorted by tag.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/config.h"
#include "platform/env.h"

namespace qv {

// Users by via, then address; areas by group, then tag ignoring case. The
// lists stay in this order for the rest of the run.
void SortConfig(Config& config);

// The file text for config as it is ordered now, lines ended by CR LF.
std::string FormatConfig(const Config& config);

enum class ConfigWriteResult {
  kWritten,
  // A line would be longer than the reader takes in one piece, so the next
  // run would refuse the file: the old file stays.
  kLineTooLong,
  kWriteFailed,  // the old file stays
};

// Sorts config and replaces the file at path with it, keeping the file's
// permission bits; the old file stays whole when the new one cannot be
// written.
ConfigWriteResult WriteConfig(Env& env, const std::string& path, Config& config);

// The first line of text longer than the reader takes in one piece, or none.
std::optional<std::string> OverlongConfigLine(std::string_view text);

// The Area line of area as the file gets it, without its line end.
std::string AreaLine(const Config& config, const Area& area);

// Letters of a "-F" value, and the letters written before a link's address.
std::string DefaultFlagLetters(uint16_t flags);
std::string LinkLetters(uint16_t flags);

}  // namespace qv
