#include "tic/outbound/pass_thru_cleanup.h"

#include <string_view>

#include "core/own_names.h"
#include "platform/file_ops.h"
#include "tic/outbound/passthru_names.h"

namespace qv {

namespace {

// Removes the files of passThru + sub (sub empty or "qv-N/") that no attach
// names.
void RemoveUnattached(RunContext& run, const AttachedNames& names, const std::string& sub) {
  const std::string dir = run.config.passThru + sub;
  for (const DirEntry& entry : run.env.Search(dir, "*.*", SearchKind::kFilesOnly)) {
    if (IsBookkeepingName(entry.name) || IsAttached(names, sub + entry.name)) continue;
    const std::string path = dir + entry.name;
    if (run.env.Remove(path))
      run.log.Message("Removed passthru file %s", path.c_str());
    else
      run.log.Message("Couldn't remove passthru file %s", path.c_str());
  }
}

}  // namespace

void PassThruCleanup(RunContext& run, OutboundSession& out) {
  const std::string& passThru = run.config.passThru;
  if (passThru.empty()) return;
  AttachedPaths paths;
  if (CollectAttachedPaths(run, out, paths) == NamesRead::kIncomplete) {
    run.log.Message("Not every attach could be read; no passthru file removed");
    return;
  }
  const AttachedNames names = NamesIn(paths, passThru);
  RemoveUnattached(run, names, "");
  const std::string waiting = std::string(kWaitingDirectoryStem) + "*";
  for (const DirEntry& entry : run.env.Search(passThru, waiting, SearchKind::kWithDirectories)) {
    if (!(entry.attributes & kAttrDirectory)) continue;
    // Only directories this program made: behind a link (or in another
    // user's directory) lie files that were never passed through here.
    if ((entry.attributes & kAttrSymbolicLink) ||
        !IsRealDirectory(run.env, passThru + entry.name, true))
      continue;
    RemoveUnattached(run, names, entry.name + "/");
    (void)run.env.RemoveDirectory(passThru + entry.name);  // kept while it holds a file
  }
}

}  // namespace qv
