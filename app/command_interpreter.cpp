#include "app/command_interpreter.h"

#include "app/action_order.h"
#include "manager/manager_commands.h"

namespace qv {

namespace {

CommandResult RunManagerCommand(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                                const ManagerCommand& command,
                                const std::vector<std::string>& words) {
  if (words.size() < command.minWords || words.size() > command.maxWords)
    return kCommandSyntaxError;
  if (!command.run) return kCommandOk;
  return command.run(run, out, announcements, words);
}

uint16_t SelectActions(RunContext& run, const std::vector<std::string>& words) {
  uint16_t selected = 0;
  for (const std::string& word : words) {
    if (const auto bit = ActionWordBit(word))
      selected |= *bit;
    else
      run.log.Message("Unknown command line argument '%s'", word.c_str());
  }
  return selected;
}

}  // namespace

CommandResult ExecuteCommand(RunContext& run, const ActionOutputs& outputs,
                             const std::vector<std::string>& words) {
  if (words.empty()) return kCommandOk;
  if (const ManagerCommand* command = FindManagerCommand(words.front()))
    return RunManagerCommand(run, outputs.out, outputs.announcements, *command, words);
  RunSelectedActions(run, outputs, SelectActions(run, words));
  return kCommandOk;
}

}  // namespace qv
