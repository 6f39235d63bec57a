#include "tic/control/tic_info.h"

#include "core/text.h"
#include "platform/wildcard.h"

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
  if (tic.longName && SafeBaseName(*tic.longName, base) && base == *tic.longName &&
      !IsControlFileName(base))
    return base;
  return tic.file;
}

bool IsControlFileName(std::string_view name) {
  const std::string text(name);
  return WildcardMatch("*.TIC", text) || WildcardMatch("*.BAD", text) ||
         WildcardMatch("*.ZR?", text);
}

}  // namespace qv
