// The command line of Quarvelt: options anywhere among the command words,
// or the words alone after "--".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

enum class CommandLineRequest { kRun, kCheck, kHelp, kVersion, kUsageError };

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::kRun;
  // -C: the configuration file.
  std::optional<std::string> configPath;
  // -q: log lines are not echoed on the console.
  bool quiet = false;
  // The command words (or "@file" first), in their order.
  std::vector<std::string> words;
  // kUsageError: what is wrong, for the usage message.
  std::string error;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The synopsis, for --help and after a usage error; lines end in LF.
std::string UsageText();
// --help: the synopsis, the options, where the configuration is looked
// for, then the commands.
std::string OptionsHelpText();

}  // namespace qv
