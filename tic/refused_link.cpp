#include "tic/refused_link.h"

namespace qv {

bool RefusedLink(RunContext& run, OpenStatus status, const std::string& path) {
  if (status != OpenStatus::kLink) return false;
  run.log.Message("Refused symbolic link %s", path.c_str());
  return true;
}

}  // namespace qv
