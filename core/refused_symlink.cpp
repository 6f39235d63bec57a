#include "core/refused_symlink.h"

namespace qv {

void LogRefusedLink(RunContext& run, const std::string& path) {
  run.log.Message("Refused symbolic link %s", path.c_str());
}

bool RefusedLink(RunContext& run, OpenStatus status, const std::string& path) {
  if (status != OpenStatus::kLink) return false;
  LogRefusedLink(run, path);
  return true;
}

}  // namespace qv
