#include "tic/intake/bad_name.h"

#include <algorithm>

#include "platform/file_ops.h"

namespace qv {

std::string BadName(const std::string& path) {
  const size_t nameStart = path.find_last_of('/') + 1;  // npos + 1 is 0
  const size_t keep = std::max(nameStart, path.size() >= 3 ? path.size() - 3 : 0);
  return path.substr(0, keep) + "BAD";
}

bool RenameToBad(Env& env, const std::string& path) {
  const std::string bad = BadName(path);
  if (FindNameNoCase(env, DirectoryOf(bad), BaseNameOf(bad))) return false;
  return env.Rename(path, bad);
}

}  // namespace qv
