#include "manager/query_commands.h"

#include "manager/area_entry.h"
#include "manager/area_words.h"
#include "manager/command_interpreter.h"
#include "manager/register_listing.h"

namespace qv {

namespace {

void Print(RunContext& run, const std::string& text) {
  if (!run.console) return;
  std::fwrite(text.data(), 1, text.size(), run.console);
  std::fflush(run.console);
}

CommandResult ListAreas(RunContext& run, const std::vector<std::string>& words,
                        AreaSelection selection) {
  const auto address = ParseAddress(words[1]);
  if (!address) return kCommandSyntaxError;
  const User* user = run.config.FindUser(*address);
  if (!user) {
    ReportError(run, "Unknown user " + FormatAddress(*address));
    return kCommandNotCarriedOut;
  }
  Print(run, FormatAreaListing(run.config, *user, selection, kConsoleEntryWidth, "\n"));
  return kCommandOk;
}

}  // namespace

CommandResult QueryCommand(RunContext& run, OutboundSession&, AnnounceQueue&,
                           const std::vector<std::string>& words) {
  return ListAreas(run, words, AreaSelection::kConnected);
}

CommandResult ListCommand(RunContext& run, OutboundSession&, AnnounceQueue&,
                          const std::vector<std::string>& words) {
  return ListAreas(run, words, AreaSelection::kAvailable);
}

CommandResult UnlinkedCommand(RunContext& run, OutboundSession&, AnnounceQueue&,
                              const std::vector<std::string>& words) {
  return ListAreas(run, words, AreaSelection::kAvailableNotConnected);
}

CommandResult RegisterCommand(RunContext& run, OutboundSession&, AnnounceQueue&,
                              const std::vector<std::string>& words) {
  if (!AreasOfWord(run.config, words[1])) {
    ReportError(run, "There is no area or group '" + words[1] + "'");
    return kCommandNotCarriedOut;
  }
  Print(run, FormatRegisterListing(run, words[1], words[2]));
  return kCommandOk;
}

}  // namespace qv
