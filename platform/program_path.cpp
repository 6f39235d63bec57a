#include "platform/program_path.h"

#include <unistd.h>

#include <climits>

namespace qv {

std::string ProgramPath(const char* argv0) {
  const std::string given = argv0 ? argv0 : "";
  if (given.find_first_of("/\\:") != std::string::npos) return given;
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return given;
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace qv
