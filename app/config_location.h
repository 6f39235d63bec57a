// Which configuration file a run reads: the one -C names; else the first
// that is there of $QUARVELT_CONFIG, QUARVELT.CFG beside the program and
// QUARVELT.CFG in the system configuration directory of the install.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"

namespace qv {

inline constexpr const char* kConfigVariable = "QUARVELT_CONFIG";

struct ConfigLocation {
  // The file to read; empty when none of the places holds one.
  std::string path;
  // Every place looked at, in order (the -C path alone when given).
  std::vector<std::string> tried;
};

ConfigLocation FindConfigFile(Env& env, const std::optional<std::string>& option,
                              const char* argv0);

// Whether path is there as a file (not as a directory): only then is a lock
// made beside it.
bool IsConfigFile(Env& env, const std::string& path);

// The configuration file of the system configuration directory.
std::string SystemConfigPath();

// Standard error's text when no file was found: every place tried.
std::string NoConfigReport(const ConfigLocation& location);

}  // namespace qv
