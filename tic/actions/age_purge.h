// The KILL action: files older than their area's maximum age go, together
// with their FILES.BBS entries. Only listed files are ever deleted.
#pragma once

#include <cstdint>

#include "core/run_context.h"

namespace qv {

// The day (clock value / 86400) before which a file counts as too old for
// an area of maxAge days: maxAge days before today. Only dates count, not
// times.
int64_t PurgeCutOffDay(int64_t now, uint16_t maxAge);

// Purges every area with a maximum age and a FILES.BBS, in configuration
// order, and rewrites each such list in the one entry layout (also when
// nothing went).
void KillOldFiles(RunContext& run);

}  // namespace qv
