#include "tic/flo_attach.h"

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

// FloAttach under a claim of the node's busy flag; with holder the claim is
// kept for it once the lines are written.
bool AttachUnderFlag(RunContext& run, const User& user, const std::optional<std::string>& keepFile,
                     const std::optional<std::string>& killFile, const std::string* holder) {
  Env& env = run.env;
  const Config& config = run.config;
  env.MakeDirectory(WithoutTrailingSlash(OutboundDirectory(config, user.via)));
  if (user.via.point != 0) env.MakeDirectory(WithoutTrailingSlash(FlowDirectory(config, user.via)));

  const std::string busyName = BusyFlagName(config, user);
  BusyClaim flag = ClaimBusyFlag(run, busyName);
  if (!flag.ok()) {
    const bool nameIt = flag.status() == BusyStatus::kBusy && FirstReportOfBusy(run, busyName);
    LogCannotWrite(run, nameIt ? &busyName : nullptr);
    return false;
  }
  const std::string flowName = FlowFileName(config, user);
  OpenResult opened = OpenRetrying(env, flowName, OpenMode::kWriteAppend);
  if (!opened.ok()) {
    LogCannotWrite(run, opened.status == OpenStatus::kHeld ? &flowName : nullptr);
    return false;
  }
  // Lines written into a pipe in its place would never reach the mailer.
  if (!opened.file->IsRegularFile()) {
    LogCannotWrite(run, nullptr);
    return false;
  }
  BufFile flow(std::move(opened.file));
  run.log.Message("  attaching to %s", flowName.c_str());
  std::string lines;
  if (keepFile) {
    run.log.Message("    file %s", keepFile->c_str());
    lines += *keepFile + "\r\n";
  }
  if (killFile) {
    run.log.Message("    file %s (kill/sent)", killFile->c_str());
    lines += "^" + *killFile + "\r\n";
  }
  // A write cut short (a full disk) is taken back: the mailer would go after
  // a file of half a name, and the next line appended would run on from it.
  const int64_t start = flow.Size();
  flow.Write(lines);
  if (flow.WriteFailed()) {
    if (flow.handle()) flow.handle()->Truncate(start);
    LogCannotWrite(run, nullptr);
    return false;
  }
  if (holder) KeepBusyFlag(run, std::move(flag), *holder);
  return true;
}

}  // namespace

bool FloAttach(RunContext& run, const User& user, const std::optional<std::string>& keepFile,
               const std::optional<std::string>& killFile) {
  return AttachUnderFlag(run, user, keepFile, killFile, nullptr);
}

bool FloAttachGrowing(RunContext& run, const User& user, const std::string& file) {
  return AttachUnderFlag(run, user, std::nullopt, file, &file);
}

}  // namespace qv
