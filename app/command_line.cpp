/*
 * Turns argv into a CommandLine in one pass, then settles which request it makes. Words, path and
 * quiet go straight into the result, while help, version and check are kept as flags, since which
 * one wins is known only after the last word. A refusal is stored in the request itself, so it
 * outlasts the loop and beats the flags. The help texts are built here too, with the places of the
 * configuration taken from config_location.
 */
#include "app/command_line.h"

#include <string_view>

#include "app/config_location.h"

namespace qv {

namespace {

bool IsHelpOption(std::string_view word) {
  return word == "-h" || word == "--help" || word == "-?";
}

// Matches by prefix, so -Cnode.cfg carries its path in the same word. --check is not caught, as
// its second character is a dash.
bool IsConfigOption(std::string_view word) {
  return word.size() >= 2 && word[0] == '-' && (word[1] == 'C' || word[1] == 'c');
}

// Notes the first problem only: the sysop fixes one thing at a time.
void Refuse(CommandLine& line, const std::string& error) {
  if (line.request == CommandLineRequest::kUsageError) return;
  line.request = CommandLineRequest::kUsageError;
  line.error = error;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool help = false, version = false, check = false, wordsOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (wordsOnly || arg.empty() || arg[0] != '-') {
      line.words.emplace_back(arg);
    } else if (arg == "--") {
      wordsOnly = true;
    } else if (IsConfigOption(arg)) {
      // Given twice, the last one counts, as a wrapper's -C and the sysop's.
      std::string path(arg.substr(2));
      if (path.empty()) {
        if (i + 1 == argc) {
          Refuse(line, "-C needs the path of the configuration file");
          break;
        }
        // The next word is the path whatever it looks like: after -C, even -q is taken as a file
        // name.
        path = argv[++i];
      }
      line.configPath = path;
    } else if (arg == "-q" || arg == "--quiet") {
      line.quiet = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--version") {
      version = true;
    } else if (IsHelpOption(arg)) {
      help = true;
    } else {
      Refuse(line, "unknown option '" + std::string(arg) + "'");
    }
  }
  // Errors come first, then help, version and check in that order; --help --check prints the help.
  if (line.request == CommandLineRequest::kUsageError) return line;
  if (help) {
    line.request = CommandLineRequest::kHelp;
  } else if (version) {
    line.request = CommandLineRequest::kVersion;
  } else if (check) {
    if (!line.words.empty())
      Refuse(line, "--check takes no command words");
    else
      line.request = CommandLineRequest::kCheck;
  }
  return line;
}

std::string UsageText() {
  return "Usage: quarvelt [-C config] [-q] [command words | @commandfile]\n"
         "       quarvelt [-C config] --check\n"
         "       quarvelt import-fidoconfig FILE [-o OUT]\n"
         "       quarvelt -h | --help | --version\n";
}

std::string OptionsHelpText() {
  return UsageText() +
         "Options, anywhere among the command words:\n"
         "  -C config, -Cconfig  the configuration file to read\n"
         "  -q, --quiet          log lines are written to the log only, not shown;\n"
         "                       commands that fail are still named on standard error\n"
         "  --check              checks the configuration and the node; changes nothing\n"
         "  -h, --help, -?       prints this text\n"
         "  --version            prints the version\n"
         "  --                   the words after it are command words, also those\n"
         "                       that begin with '-'\n"
         "Without -C the configuration is the first file there of $" +
         std::string(kConfigVariable) +
         ",\n"
         "QUARVELT.CFG beside the program, and " +
         SystemConfigPath() + ".\n\n";
}

}  // namespace qv
