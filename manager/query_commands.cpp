#include "manager/query_commands.h"

#include "core/stream_text.h"
#include "manager/area_entry.h"
#include "manager/area_words.h"
#include "manager/register_listing.h"

namespace qv {

namespace {

CommandResult ListAreas(const Config& config, const CommandOutputs& outputs,
                        const std::vector<std::string>& words, AreaSelection selection) {
  const auto address = ParseAddress(words[1]);
  if (!address) return kCommandSyntaxError;
  const User* user = config.FindUser(*address);
  if (!user) {
    PrintLineTo(outputs.errors, "Unknown user " + FormatAddress(*address));
    return kCommandNotCarriedOut;
  }
  PrintTo(outputs.console, FormatAreaListing(config, *user, selection, kConsoleEntryWidth, "\n"));
  return kCommandOk;
}

}  // namespace

CommandResult QueryCommand(RunContext& run, const CommandOutputs& outputs,
                           const std::vector<std::string>& words) {
  return ListAreas(run.config, outputs, words, AreaSelection::kConnected);
}

CommandResult ListCommand(RunContext& run, const CommandOutputs& outputs,
                          const std::vector<std::string>& words) {
  return ListAreas(run.config, outputs, words, AreaSelection::kAvailable);
}

CommandResult UnlinkedCommand(RunContext& run, const CommandOutputs& outputs,
                              const std::vector<std::string>& words) {
  return ListAreas(run.config, outputs, words, AreaSelection::kAvailableNotConnected);
}

CommandResult RegisterCommand(RunContext& run, const CommandOutputs& outputs,
                              const std::vector<std::string>& words) {
  if (!AreasOfWord(run.config, words[1])) {
    PrintLineTo(outputs.errors, "There is no area or group '" + words[1] + "'");
    return kCommandNotCarriedOut;
  }
  PrintTo(outputs.console, FormatRegisterListing(run, words[1], words[2]));
  return kCommandOk;
}

}  // namespace qv
