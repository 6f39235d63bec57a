#include "manager/inbound_actions.h"

#include "archive/zorp_scan.h"
#include "tic/inbound_scan.h"

namespace qv {

void TickAction(RunContext& run, OutboundSession& out, AnnounceQueue& announcements) {
  TickScan(run, out, announcements);
}

void ZorpAction(RunContext& run, OutboundSession& out, AnnounceQueue& announcements) {
  ZorpScan(run, out, announcements);
}

}  // namespace qv
