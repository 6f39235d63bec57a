// Flow-file attaches of files that keep growing after they were attached.
#pragma once

#include <string>

#include "core/config.h"
#include "core/run_context.h"
#include "tic/outbound_session.h"

namespace qv {

// FloAttach of file as a file to send and delete, for a file that is still
// being written (a ZRP archive): on success the run goes on holding the
// node's busy flag for file, so the mailer sends nothing of the node until
// ReleaseBusyFlag(out, BusyFlagName(...), file) or the session closes.
bool FloAttachGrowing(RunContext& run, OutboundSession& out, const User& user,
                      const std::string& file);

}  // namespace qv
