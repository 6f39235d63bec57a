#include "manager/inbound_actions.h"

#include "archive/zorp_scan.h"
#include "archive/zrp_writer.h"
#include "tic/inbound.h"

namespace qv {

void TickAction(RunContext& run, AnnounceQueue& announcements) {
  ZrpWriter writer;
  TickScan(run, &writer, announcements);
}

void ZorpAction(RunContext& run, AnnounceQueue& announcements) { ZorpScan(run, announcements); }

}  // namespace qv
