#include "tic/control/tic_info.h"

#include "core/text.h"

namespace qv {

std::string FileDescription(const TicInfo& tic) {
  if (tic.desc) return *tic.desc;
  if (!tic.ldesc.empty()) return tic.ldesc.front();
  return {};
}

std::optional<std::string> StoredFileName(const TicInfo& tic) {
  // A long name that would be cut down to its last part is no longer the
  // name the sender gave; the short name is used instead.
  std::string base;
  if (tic.longName && SafeBaseName(*tic.longName, base) && base == *tic.longName) return base;
  return tic.file;
}

}  // namespace qv
