#include "core/buf_file.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "tic/busy_flag.h"
#include "tic/outbound.h"

namespace qv {

namespace {

void LogCannotWrite(RunContext& run, const std::string* busyFile) {
  run.log.Message("  couldn't write to FLO-File");
  if (busyFile) run.log.Message("    %s is busy", busyFile->c_str());
}

}  // namespace

bool FloAttach(RunContext& run, const User& user, const std::optional<std::string>& keepFile,
               const std::optional<std::string>& killFile) {
  Env& env = run.env;
  const Config& config = run.config;
  env.MakeDirectory(WithoutTrailingSlash(OutboundDirectory(config, user.via)));
  if (user.via.point != 0) env.MakeDirectory(WithoutTrailingSlash(FlowDirectory(config, user.via)));

  const std::string busyName = BusyFlagName(config, user);
  BusyStatus busy;
  const std::optional<BusyFlag> flag = BusyFlag::Acquire(env, busyName, busy);
  if (!flag) {
    LogCannotWrite(run, busy == BusyStatus::kBusy ? &busyName : nullptr);
    return false;
  }
  const std::string flowName = FlowFileName(config, user);
  OpenResult opened = OpenRetrying(env, flowName, OpenMode::kWriteAppend);
  if (!opened.ok()) {
    LogCannotWrite(run, opened.status == OpenStatus::kHeld ? &flowName : nullptr);
    return false;
  }
  BufFile flow(std::move(opened.file));
  run.log.Message("  attaching to %s", flowName.c_str());
  if (keepFile) {
    run.log.Message("    file %s", keepFile->c_str());
    flow.Write(*keepFile + "\r\n");
  }
  if (killFile) {
    run.log.Message("    file %s (kill/sent)", killFile->c_str());
    flow.Write("^" + *killFile + "\r\n");
  }
  if (flow.WriteFailed()) {
    LogCannotWrite(run, nullptr);
    return false;
  }
  return true;
}

}  // namespace qv
