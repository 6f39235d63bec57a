// What a killed run leaves behind besides its open sending records: new
// versions of files that never took their names, and control files and
// archives in the hold directory that no flow file and no file-attach
// message names (written, but killed before they were attached). Nothing
// sends or deletes those, so the next run clears them away; the records
// still open send their files anew.
#pragma once

#include <string>

#include "core/log.h"
#include "core/run_context.h"
#include "platform/env.h"

namespace qv {

// Removes the "*.qv-new" files of the node's directories (the inbound's
// only for its kept control files), the stale busy flags of the outbound and
// the hold directory's unnamed control files and archives, logging each.
void ClearLeftovers(RunContext& run);

// Removes the "*.qv-new" files of dir (none when dir is empty), logging each.
void ClearNewVersionsIn(Env& env, Log& log, const std::string& dir);

}  // namespace qv
