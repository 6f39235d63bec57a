// What carrying out one list of words came to.
#pragma once

#include <cstdint>

namespace qv {

enum CommandResult : uint8_t {
  kCommandOk,           // carried out, whatever was reported on the way
  kCommandSyntaxError,  // a manager command got words it cannot use
  // Not carried out, or not whole: a user, area or command file it names is
  // not there, or a change would not fit the configuration. The rest of
  // its words were still carried out.
  kCommandNotCarriedOut,
};

// What a run of several commands came to: OK only when each one was.
inline CommandResult AllOf(CommandResult a, CommandResult b) {
  return a == kCommandOk ? b : a;
}

}  // namespace qv
