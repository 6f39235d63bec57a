#include "platform/group_id.h"

#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace qv {

std::optional<uint32_t> GroupIdOf(const std::string& name) {
  long hint = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
  for (;;) {
    struct group entry;
    struct group* found = nullptr;
    const int error = ::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || !found) return std::nullopt;
    return static_cast<uint32_t>(found->gr_gid);
  }
}

}  // namespace qv
