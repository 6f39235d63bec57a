// The manager commands: their names in the order they are matched, the word
// counts they accept, and the function that carries each out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_context.h"
#include "manager/command_outputs.h"
#include "manager/command_result.h"

namespace qv {

// words holds the whole command, its name included; the count was checked.
using ManagerCommandFunction = CommandResult (*)(RunContext& run, const CommandOutputs& outputs,
                                                 const std::vector<std::string>& words);

struct ManagerCommand {
  const char* name;
  size_t minWords;  // command word included
  size_t maxWords;
  ManagerCommandFunction run;
};

// The first manager command whose name equals word in any letter case.
const ManagerCommand* FindManagerCommand(std::string_view word);

// The usage line of a manager command as the help text gives it, without its
// leading blanks, e.g. "QUERY addr"; none for a word that is no manager
// command.
std::optional<std::string> UsageLine(std::string_view command);

}  // namespace qv
