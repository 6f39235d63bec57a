#include "manager/inbound_actions.h"

#include "archive/zorp_scan.h"
#include "archive/zrp_writer.h"
#include "tic/inbound.h"

namespace qv {

void TickAction(RunContext& run) {
  ZrpWriter writer;
  TickScan(run, &writer);
}

void ZorpAction(RunContext& run) { ZorpScan(run); }

}  // namespace qv
