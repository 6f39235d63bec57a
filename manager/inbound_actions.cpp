#include "manager/inbound_actions.h"

#include "archive/zorp_scan.h"
#include "tic/inbound.h"

namespace qv {

void TickAction(RunContext& run, OutboundSession& out) { TickScan(run, out); }

void ZorpAction(RunContext& run, OutboundSession& out) { ZorpScan(run, out); }

}  // namespace qv
