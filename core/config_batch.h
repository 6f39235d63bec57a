// The configuration as part of the run's batch. A batch of an action that
// created an area or changed links (run.configChanged) writes the new
// configuration, and the area list made from it, with the rest of what it
// wrote: both are flushed and in place before the batch lets go of the
// arrivals or requests that caused the change. After a kill the node is in
// the old state, and the next run does it all again, or in the new one.
#pragma once

#include "core/run_context.h"
#include "core/write_batch.h"

namespace qv {

// Commits the run's batch (see CommitWrites) with the configuration in it
// when it changed; once committed, the file holds what the run has in
// memory. A configuration that cannot be written (a line too long for the
// reader) fails the whole batch, logged: nothing of it is put in place.
BatchCommit CommitRun(RunContext& run);

}  // namespace qv
