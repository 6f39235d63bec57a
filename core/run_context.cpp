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

void ReportError(RunContext& run, const std::string& line) {
  if (!run.errors) return;
  std::fwrite(line.data(), 1, line.size(), run.errors);
  std::fputc('\n', run.errors);
  std::fflush(run.errors);
  // A closed stream loses the line, never the run.
  std::clearerr(run.errors);
}

}  // namespace qv
