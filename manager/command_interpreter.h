// The command interpreter: one list of words is either one manager command
// (its first word names it) or a set of action words that run in their fixed
// order, whatever order the words come in.
#pragma once

#include <string>
#include <vector>

#include "core/run_context.h"
#include "manager/batch_actions.h"

namespace qv {

inline constexpr int kCommandOk = 0;
inline constexpr int kCommandSyntaxError = 1;

// kCommandOk when the words were carried out (whatever was reported on the
// way), kCommandSyntaxError when a manager command got words it cannot use.
// What the commands send, announce or answer goes to outputs.
int ExecuteCommand(RunContext& run, const ActionOutputs& outputs,
                   const std::vector<std::string>& words);

}  // namespace qv
