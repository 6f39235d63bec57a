// The TICK and ZORP action words: each takes in what arrived in the inbound
// directory, forwarding to packed links through the run's ZRP writer.
#pragma once

#include "core/run_context.h"
#include "tic/announce_queue.h"

namespace qv {

void TickAction(RunContext& run, AnnounceQueue& announcements);
void ZorpAction(RunContext& run, AnnounceQueue& announcements);

}  // namespace qv
