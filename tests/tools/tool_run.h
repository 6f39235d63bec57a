// Running the archive tools in tests: as real programs (with the time zone
// fixed in their environment) or in-process over a test Env.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "support/temp_dir.h"

namespace qv::test {

// The time zone the tools run in: one hour east of UTC, no daylight saving,
// so expected file times hold on any machine.
inline constexpr const char* kToolTimeZone = "TZ=CET-1";

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs build/<tool> with args in workDir; its output lines. The exit code
// is checked to be 0.
std::vector<std::string> RunTool(const std::string& tool, const std::vector<std::string>& args,
                                 const std::string& workDir = "");

// Runs a tool's entry (RunUnZorp, RunZorpDir) in-process; its output lines.
std::vector<std::string> RunInProcess(
    const std::function<int(Env&, const std::string&, std::FILE*)>& tool, Env& env,
    const std::string& dir);

}  // namespace qv::test
