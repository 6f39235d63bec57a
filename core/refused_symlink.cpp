#include "core/refused_symlink.h"

namespace qv {

void LogRefusedSymlink(Log& log, const std::string& path) {
  log.Message("Refused symbolic link %s", path.c_str());
}

bool RefusedSymlink(Log& log, OpenStatus status, const std::string& path) {
  if (status != OpenStatus::kSymlink) return false;
  LogRefusedSymlink(log, path);
  return true;
}

}  // namespace qv
