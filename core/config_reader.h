// Reads the configuration file into the records of core/config.h: one
// setting per line, a keyword followed by its values.
#pragma once

#include <string>

#include "core/buf_file.h"
#include "core/config.h"
#include "platform/env.h"

namespace qv {

enum class ConfigReadStatus {
  kRead,         // the file was read and holds every required setting
  kNotRead,      // the file could not be opened or read: config holds the defaults
  kSyntaxError,  // line tells where; config is back at its defaults
  kLineTooLong,  // line is longer than kMaxConfigLine; config is back at its defaults
};

struct ConfigReadResult {
  ConfigReadStatus status = ConfigReadStatus::kNotRead;
  int line = 0;
  // The line itself, for a syntax error in a line (not for a missing setting).
  std::string text;
};

// A hub's busy area has hundreds of links on its line; no real node comes
// near this. A longer line is refused as a whole, never read in pieces.
inline constexpr size_t kMaxConfigLine = 65536;
// As many words as a line of kMaxConfigLine can hold, so none is ever dropped.
inline constexpr size_t kMaxConfigWords = kMaxConfigLine / 2 + 1;

// Sets config to its defaults, then reads path into it. A file held by another
// program is retried for a bounded time and then counts as not read.
ConfigReadResult ReadConfig(Env& env, const std::string& path, Config& config);

// The same for a configuration that is open already, or held as text.
ConfigReadResult ReadConfigStream(BufFile& file, Config& config);
ConfigReadResult ReadConfigText(std::string text, Config& config);

// The console text of a syntax error, without a line end.
std::string ConfigSyntaxErrorText(int line);

// What the sysop is told on standard error when result is no configuration:
// the syntax error with the file's name, then the line that holds it; or
// that the file could not be read. Every line ends in a line feed.
std::string ConfigErrorReport(const std::string& path, const ConfigReadResult& result);

}  // namespace qv
