/*
 * Words and logs the refusal of a symbolic link; false from RefusedSymlink means only another
 * status, not that the open succeeded.
 */
#include "core/refused_symlink.h"

namespace qv {

std::string RefusedSymlinkText(const std::string& path) { return "Refused symbolic link " + path; }

void LogRefusedSymlink(Log& log, const std::string& path) { log.Line(RefusedSymlinkText(path)); }

bool RefusedSymlink(Log& log, OpenStatus status, const std::string& path) {
  if (status != OpenStatus::kSymlink) return false;
  LogRefusedSymlink(log, path);
  return true;
}

}  // namespace qv
