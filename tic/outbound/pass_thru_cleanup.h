// Removing the files of pass-through areas once nothing waits to send them.
// Files of such areas lie in the PassThru directory only until the mailer has
// sent them; run before the files of a new session are taken in.
#pragma once

#include "core/run_context.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// Deletes every file of the PassThru directory that no flow file (with a
// mailer outbound), no file-attach netmail and no sending record with a link
// still to get it names any more, and whose name no filebox holds (a file
// still in a box is still being sent), each with "Removed passthru file %s". When
// any of those could not be read whole, the list of waiting files is too
// short to go by: nothing is deleted, and the log says why. Directories inside
// PassThru and this program's own bookkeeping files are left alone, but for
// the directories of waiting files this program made (never one under a link,
// nor another user's).
void PassThruCleanup(RunContext& run, OutboundSession& out);

}  // namespace qv
