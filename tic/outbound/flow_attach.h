// Flow-file attaches: files handed to the mailer by a line in the node's
// flow file, also files that keep growing after they were attached.
#pragma once

#include <optional>
#include <string>

#include "core/config.h"
#include "core/run_context.h"
#include "tic/outbound/busy_flag.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// The claim of the busy flag of user's via node, its outbound directory (and
// point directory) made first where they are not there yet.
BusyClaim ClaimNodeFlag(RunContext& run, OutboundSession& out, const User& user);

// Whether the file to send and delete was made for this attach (nothing
// else names it, so it goes when the flow file cannot be written) or waits
// to be sent already (PATCH attaches it once more; it stays either way).
enum class KillFile { kMadeForIt, kWaiting };

// Appends to user's flow file in the run's batch: the file to send and keep,
// then "^" and the file to send and delete (either may be absent). The
// node's busy flag is held until the batch has written the flow file, so a
// mailer never reads a half-written flow file nor takes out a line the batch
// has not written yet. True when the lines are in the batch; a failure is
// logged.
bool FloAttach(RunContext& run, OutboundSession& out, const User& user,
               const std::optional<std::string>& keepFile,
               const std::optional<std::string>& killFile,
               KillFile kill = KillFile::kMadeForIt);

// FloAttach of file as a file to send and delete, for a file that is still
// being written (a ZRP archive): on success the run goes on holding the
// node's busy flag for file, so the mailer sends nothing of the node until
// ReleaseBusyFlag(out, BusyFlagName(...), file) or the session closes.
bool FloAttachGrowing(RunContext& run, OutboundSession& out, const User& user,
                      const std::string& file);

}  // namespace qv
