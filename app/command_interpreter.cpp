/*
 * Decides whether a list of words is one manager command or a set of actions, and hands it on. A
 * first word that FindManagerCommand knows claims the whole list; otherwise every word adds its
 * bit to one mask for RunSelectedActions.
 */
#include "app/command_interpreter.h"

#include "app/action_order.h"
#include "manager/manager_commands.h"

namespace qv {

namespace {

CommandResult RunManagerCommand(RunContext& run, const CommandOutputs& outputs,
                                const ManagerCommand& command,
                                const std::vector<std::string>& words) {
  // The counts include the command's own name, which is still words[0].
  if (words.size() < command.minWords || words.size() > command.maxWords)
    return kCommandSyntaxError;
  return command.run(run, outputs, words);
}

uint16_t SelectActions(Log& log, const std::vector<std::string>& words) {
  uint16_t selected = 0;
  for (const std::string& word : words) {
    // An unknown word is logged and skipped, and the others still count: KILL FOO TICK gives 0x02
    // | 0x10 = 0x12.
    if (const auto bit = ActionWordBit(word))
      selected |= *bit;
    else
      log.Message("Unknown command line argument '%s'", word.c_str());
  }
  return selected;
}

}  // namespace

CommandResult ExecuteCommand(RunContext& run, RunEntry& entry, const CommandOutputs& outputs,
                             const std::vector<std::string>& words) {
  if (words.empty()) return kCommandOk;
  if (const ManagerCommand* command = FindManagerCommand(words.front()))
    return RunManagerCommand(run, outputs, *command, words);
  RunSelectedActions(run, entry, outputs, SelectActions(run.log, words));
  return kCommandOk;
}

}  // namespace qv
