// The command interpreter: one list of words is either one manager command
// (its first word names it) or a set of action words that run in their fixed
// order, whatever order the words come in.
#pragma once

#include <string>
#include <vector>

#include "app/run_entry.h"
#include "core/run_context.h"
#include "manager/command_outputs.h"
#include "manager/command_result.h"

namespace qv {

// What the commands send, announce or answer goes to outputs; what the exit
// code tells of them, to entry.
[[nodiscard]] CommandResult ExecuteCommand(RunContext& run, RunEntry& entry,
                                           const CommandOutputs& outputs,
                                           const std::vector<std::string>& words);

}  // namespace qv
