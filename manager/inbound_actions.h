// The TICK and ZORP action words: each takes in what arrived in the inbound
// directory, forwarding to packed links through the run's ZRP writer.
#pragma once

#include "core/run_context.h"

namespace qv {

void TickAction(RunContext& run);
void ZorpAction(RunContext& run);

}  // namespace qv
