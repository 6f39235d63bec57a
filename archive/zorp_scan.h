// The ZORP command word: takes in the ZRP archives that arrived in the
// inbound directory, every entry like a file with its own control file.
#pragma once

#include "core/run_context.h"
#include "tic/announce/announce_queue.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// Every *.ZR? archive of the inbound directory ends deleted after all its
// entries were handled, renamed to its ".BAD" name (cannot be opened, or a
// newer version), or untouched (held by another program). Entries that fail
// a check whose KillOnError flag is clear are kept in the inbound directory as
// a ".BAD" control file and a data file. Accepted entries of areas that
// announce are queued in announcements; files go out through out.
void ZorpScan(RunContext& run, OutboundSession& out, AnnounceQueue& announcements);

}  // namespace qv
