#include "tic/areas/pass_through.h"

#include "platform/file_ops.h"

namespace qv {

namespace {

// Directories tried before the store counts as failed.
constexpr int kMaxWaitingDirectories = 999;

}  // namespace

std::optional<std::string> PassThroughTarget(RunContext& run, const std::string& name) {
  const std::string& passThru = run.config.passThru;
  if (!FindNameNoCase(run.env, passThru, name)) return passThru + name;
  for (int n = 1; n <= kMaxWaitingDirectories; ++n) {
    const std::string dir =
        passThru + std::string(kWaitingDirectoryStem) + std::to_string(n) + "/";
    // Only a directory of this program's own: one under a link, or another
    // user's, would let them decide what the links get.
    const OwnDirectory made = MakeOwnDirectory(run.env, dir);
    if (made != OwnDirectory::kMade && made != OwnDirectory::kThere) continue;
    if (!FindNameNoCase(run.env, dir, name)) return dir + name;
  }
  return std::nullopt;
}

}  // namespace qv
