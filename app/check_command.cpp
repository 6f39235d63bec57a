#include "app/check_command.h"

#include <string_view>

#include "core/config_check.h"
#include "core/config_reader.h"

namespace qv {

namespace {

void PrintLine(std::FILE* console, const std::string& line) {
  if (!console) return;
  std::fputs(line.c_str(), console);
  std::fputc('\n', console);
}

void ExitCodeSetting(std::vector<std::string>& problems, const char* keyword, int code) {
  if (code == 0) return;
  if (code < 0 || code > 255)
    problems.push_back(std::string(keyword) + " " + std::to_string(code) +
                       " is no exit code (0 to 255)");
  else if (code == kUsageExit || code == kCommandFailedExit || code == kNoRunLockExit ||
           code == kConfigErrorExit)
    problems.push_back(std::string(keyword) + " " + std::to_string(code) +
                       " is an exit code of Quarvelt's own (64, 65, 75, 78)");
}

}  // namespace

std::vector<std::string> ExitCodeProblems(const Config& config) {
  std::vector<std::string> problems;
  ExitCodeSetting(problems, "AfterAnnounce", config.afterAnnounce);
  ExitCodeSetting(problems, "AfterRequest", config.afterRequest);
  return problems;
}

int CheckNode(Env& env, const ConfigLocation& location, std::FILE* console) {
  int result = 0;
  if (location.path.empty()) {
    if (console) std::fputs(NoConfigReport(location).c_str(), console);
    result = kConfigErrorExit;
  } else {
    PrintLine(console, "Checking " + location.path);
    Config config;
    const ConfigReadResult read = ReadConfig(env, location.path, config);
    if (read.status != ConfigReadStatus::kRead) {
      // The same report a run gives, but on the console with the others.
      if (console) std::fputs(ConfigErrorReport(location.path, read).c_str(), console);
      result = kConfigErrorExit;
    } else {
      std::vector<std::string> problems = CheckConfig(env, config);
      for (std::string& problem : ExitCodeProblems(config)) problems.push_back(std::move(problem));
      for (const std::string& problem : problems) PrintLine(console, problem);
      if (!config.newAreas.empty())
        PrintLine(console, "NewAreas makes at most " + std::to_string(config.maxNewAreas) +
                               " areas in one run (MaxNewAreas)");
      if (!problems.empty()) result = kConfigErrorExit;
    }
  }
  if (result == 0) PrintLine(console, "configuration OK");
  if (console) std::fflush(console);
  return result;
}

}  // namespace qv
