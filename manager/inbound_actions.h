// The TICK and ZORP action words: each takes in what arrived in the inbound
// directory, sending through the run's outbound session.
#pragma once

#include "core/run_context.h"
#include "tic/announce_queue.h"
#include "tic/outbound_session.h"

namespace qv {

void TickAction(RunContext& run, OutboundSession& out, AnnounceQueue& announcements);
void ZorpAction(RunContext& run, OutboundSession& out, AnnounceQueue& announcements);

}  // namespace qv
