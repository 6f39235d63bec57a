// What carrying out one list of words came to.
#pragma once

#include <cstdint>

namespace qv {

enum CommandResult : uint8_t {
  kCommandOk,           // carried out, whatever was reported on the way
  kCommandSyntaxError,  // a manager command got words it cannot use
};

}  // namespace qv
