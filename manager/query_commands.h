// The manager commands that print on the console and change nothing: QUERY,
// LIST and UNLINKED (areas of one linked system) and register (a
// registration listing of an area or a group from the nodelist).
#pragma once

#include <string>
#include <vector>

#include "core/run_context.h"
#include "manager/command_outputs.h"
#include "manager/command_result.h"

namespace qv {

// Each takes the whole command, its name included, with a word count the
// interpreter has checked.
CommandResult QueryCommand(RunContext& run, const CommandOutputs& outputs,
                           const std::vector<std::string>& words);
CommandResult ListCommand(RunContext& run, const CommandOutputs& outputs,
                          const std::vector<std::string>& words);
CommandResult UnlinkedCommand(RunContext& run, const CommandOutputs& outputs,
                              const std::vector<std::string>& words);
CommandResult RegisterCommand(RunContext& run, const CommandOutputs& outputs,
                              const std::vector<std::string>& words);

}  // namespace qv
