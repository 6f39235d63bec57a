#include "core/run_context.h"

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

}  // namespace qv
