// The KILL action: files older than their area's maximum age go, together
// with their FILES.BBS entries. Only listed files are ever deleted, and none
// that a flow file, a file-attach message or an open sending record still
// names.
#pragma once

#include <cstdint>

#include "core/run_context.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// The day (clock value / 86400) before which a file counts as too old for
// an area of maxAge days: maxAge days before today. Only dates count, not
// times.
int64_t PurgeCutOffDay(int64_t now, uint16_t maxAge);

// Purges every area with a maximum age and a FILES.BBS, in configuration
// order: an entry whose file goes leaves the list with its continuation
// lines; every other line stays as it was, and a list nothing went from is
// not written at all. When not everything that could name a file can be
// read, nothing goes (that is logged).
void KillOldFiles(RunContext& run, OutboundSession& out);

}  // namespace qv
