// The sysop's status mail: what the run did with the files that arrived.
#pragma once

#include "core/run_context.h"
#include "core/run_stats.h"

namespace qv {

// Adds one summary line for every counter that is not 0, in their fixed
// order; the byte total follows the errorfree line and never stands alone.
void AddStatsSummary(const RunStats& stats, StatusText& status);

// End of run: adds the summary and, when the status text then holds
// anything, puts it with a tear line into a netmail from this program to the
// sysop at the node's own address.
void WriteStatusMail(RunContext& run);

}  // namespace qv
