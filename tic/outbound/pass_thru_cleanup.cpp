#include "tic/outbound/pass_thru_cleanup.h"

#include <string_view>

#include "core/own_names.h"
#include "platform/file_ops.h"
#include "tic/outbound/file_box.h"
#include "tic/outbound/passthru_names.h"

namespace qv {

namespace {

// What still has to be sent: the files attaches name, and those of the
// names that fileboxes hold.
struct StillSent {
  AttachedNames attached;
  AttachedNames inBoxes;
};

// Removes the files of passThru + sub (sub empty or "qv-N/") that nothing
// still sends.
void RemoveUnattached(RunContext& run, const StillSent& sent, const std::string& sub) {
  const std::string dir = run.config.passThru + sub;
  for (const DirEntry& entry : run.env.Search(dir, "*.*", SearchKind::kFilesOnly)) {
    if (IsBookkeepingName(entry.name) || IsAttached(sent.attached, sub + entry.name) ||
        IsAttached(sent.inBoxes, entry.name))
      continue;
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
  const StillSent sent{NamesIn(paths, passThru), NamesInFileBoxes(run)};
  RemoveUnattached(run, sent, "");
  const std::string waiting = std::string(kWaitingDirectoryStem) + "*";
  for (const DirEntry& entry : run.env.Search(passThru, waiting, SearchKind::kWithDirectories)) {
    if (!(entry.attributes & kAttrDirectory)) continue;
    // Only directories this program made: behind a link (or in another
    // user's directory) lie files that were never passed through here.
    if ((entry.attributes & kAttrSymbolicLink) ||
        !IsRealDirectory(run.env, passThru + entry.name, true))
      continue;
    RemoveUnattached(run, sent, entry.name + "/");
    (void)run.env.RemoveDirectory(passThru + entry.name);  // kept while it holds a file
  }
}

}  // namespace qv
