#include "manager/query_commands.h"

#include "manager/area_entry.h"
#include "manager/register_listing.h"

namespace qv {

namespace {

void Print(std::FILE* console, const std::string& text) {
  if (!console) return;
  std::fwrite(text.data(), 1, text.size(), console);
  std::fflush(console);
}

CommandResult ListAreas(const Config& config, std::FILE* console,
                        const std::vector<std::string>& words, AreaSelection selection) {
  const auto address = ParseAddress(words[1]);
  if (!address) return kCommandSyntaxError;
  const User* user = config.FindUser(*address);
  if (!user) {
    Print(console, "Unknown user " + FormatAddress(*address) + "\n");
    return kCommandOk;
  }
  Print(console, FormatAreaListing(config, *user, selection, kConsoleEntryWidth, "\n"));
  return kCommandOk;
}

}  // namespace

CommandResult QueryCommand(RunContext& run, const CommandOutputs& outputs,
                           const std::vector<std::string>& words) {
  return ListAreas(run.config, outputs.console, words, AreaSelection::kConnected);
}

CommandResult ListCommand(RunContext& run, const CommandOutputs& outputs,
                          const std::vector<std::string>& words) {
  return ListAreas(run.config, outputs.console, words, AreaSelection::kAvailable);
}

CommandResult UnlinkedCommand(RunContext& run, const CommandOutputs& outputs,
                              const std::vector<std::string>& words) {
  return ListAreas(run.config, outputs.console, words, AreaSelection::kAvailableNotConnected);
}

CommandResult RegisterCommand(RunContext& run, const CommandOutputs& outputs,
                              const std::vector<std::string>& words) {
  Print(outputs.console, FormatRegisterListing(run, words[1], words[2]));
  return kCommandOk;
}

}  // namespace qv
