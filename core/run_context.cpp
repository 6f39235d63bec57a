#include "core/run_context.h"

#include <utility>

namespace qv {

MsgArea* NetmailArea(RunContext& run) {
  if (!run.netmailArea && !run.config.netmail.empty())
    run.netmailArea = MsgArea::Open(run.env, run.config.netmail);
  return run.netmailArea.get();
}

MsgArea* ReopenNetmailArea(RunContext& run) {
  CloseNetmailArea(run);
  return NetmailArea(run);
}

void CloseNetmailArea(RunContext& run) { run.netmailArea.reset(); }

void StopIntake(RunContext& run) {
  if (std::exchange(run.intakeStopped, true)) return;
  run.log.Message("Nothing more is taken in by this run: what arrived waits for a later one");
}

}  // namespace qv
