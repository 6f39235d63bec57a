// What a killed run leaves behind besides its open sending records: new
// versions of files that never took their names, and control files and
// archives in the hold directory that it wrote for a link and was killed
// before it attached (no flow file and no file-attach message names them,
// and the open record of their file still has that link to send to).
// Nothing sends or deletes those, so the next run clears them away; the
// records still open send their files anew. A control file or archive that
// was attached stays, also when the mailer lost the flow file naming it.
#pragma once

#include <string>

#include "core/log.h"
#include "core/run_context.h"
#include "platform/env.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// Removes the "*.qv-new" files of the node's directories (the inbound's
// only for its kept control files, the fileboxes' too), the control files
// of its own in the fileboxes that are not whole, the stale busy flags of
// the outbound and
// the hold directory's control files and archives that a killed run never
// attached, logging each.
void ClearLeftovers(RunContext& run, OutboundSession& out);

// Removes the "*.qv-new" files of dir (none when dir is empty), logging each.
void ClearNewVersionsIn(Env& env, Log& log, const std::string& dir);

}  // namespace qv
