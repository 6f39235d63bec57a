/*
 * Reads a variable through getenv into an owned string; one set but empty gives an empty string,
 * not none.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace qv {

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace qv
