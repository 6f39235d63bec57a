/*
 * Copies a variable's value out of getenv's storage, which a later setenv may overwrite.
 */
#include "platform/environment_variable.h"

#include <cstdlib>

namespace qv {

std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  // Null is tested first, as *value must not be read for an unset variable.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace qv
