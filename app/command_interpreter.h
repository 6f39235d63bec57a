// The command interpreter: one list of words is either one manager command
// (its first word names it) or a set of action words that run in their fixed
// order, whatever order the words come in.
#pragma once

#include <string>
#include <vector>

#include "app/action_order.h"
#include "core/run_context.h"
#include "manager/command_result.h"

namespace qv {

// What the commands send, announce or answer goes to outputs.
[[nodiscard]] CommandResult ExecuteCommand(RunContext& run, const ActionOutputs& outputs,
                                           const std::vector<std::string>& words);

}  // namespace qv
