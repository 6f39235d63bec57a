#include "app/check_command.h"

#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/config_check.h"
#include "core/config_reader.h"

namespace qv {

namespace {

void PrintLine(std::FILE* console, const std::string& line) {
  if (!console) return;
  std::fputs(line.c_str(), console);
  std::fputc('\n', console);
}

}  // namespace

bool IsCheckRequest(int argc, const char* const* argv, int firstWord) {
  return firstWord < argc && std::string_view(argv[firstWord]) == "--check";
}

int CheckNode(Env& env, const std::string& configPath, std::FILE* console) {
  Config config;
  const ConfigReadResult read = ReadConfig(env, configPath, config);
  int result = 0;
  if (read.status != ConfigReadStatus::kRead) {
    // The same report a run gives, but on the console with the others.
    if (console) std::fputs(ConfigErrorReport(configPath, read).c_str(), console);
    result = kConfigErrorExit;
  } else {
    const std::vector<std::string> problems = CheckConfig(env, config);
    for (const std::string& problem : problems) PrintLine(console, problem);
    if (!problems.empty()) result = kConfigErrorExit;
  }
  if (result == 0) PrintLine(console, "configuration OK");
  if (console) std::fflush(console);
  return result;
}

}  // namespace qv
