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
    const bool made = run.env.MakeDirectory(dir);
    const auto info = made ? std::optional<FileInfo>() : run.env.Stat(dir);
    if (!made && !(info && info->isDirectory)) continue;
    if (!FindNameNoCase(run.env, dir, name)) return dir + name;
  }
  return std::nullopt;
}

}  // namespace qv
