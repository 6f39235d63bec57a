#include "tic/flo_attach.h"

#include "core/buf_file.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "tic/busy_flag.h"
#include "tic/outbound_names.h"
#include "tic/refused_link.h"

namespace qv {

namespace {

void LogCannotWrite(RunContext& run, const std::string* busyFile) {
  run.log.Message("  couldn't write to FLO-File");
  if (busyFile) run.log.Message("    %s is busy", busyFile->c_str());
}

// Whether the flow file's last line has no line end (written by hand, or by a
// program stopped part way): lines appended to it must start on a line of
// their own, or the first would run on from that one.
bool EndsInsideALine(Env& env, const std::string& path, int64_t size) {
  if (size <= 0) return false;
  OpenResult opened = env.Open(path, OpenMode::kRead);
  if (!opened.ok() || opened.file->Seek(size - 1, SeekOrigin::kStart) < 0) return false;
  char last = '\n';
  return opened.file->Read(&last, 1) == 1 && last != '\n';
}

// FloAttach under a claim of the node's busy flag; with holder the claim is
// kept for it once the lines are written.
bool AttachUnderFlag(RunContext& run, OutboundSession& out, const User& user, const std::optional<std::string>& keepFile,
                     const std::optional<std::string>& killFile, const std::string* holder) {
  Env& env = run.env;
  const Config& config = run.config;
  // Usually there already; a directory that cannot be made fails the open of
  // the flow file below, which is logged.
  (void)env.MakeDirectory(WithoutTrailingSlash(OutboundDirectory(config, user.via)));
  if (user.via.point != 0)
    (void)env.MakeDirectory(WithoutTrailingSlash(FlowDirectory(config, user.via)));

  const std::string busyName = BusyFlagName(config, user);
  BusyClaim flag = ClaimBusyFlag(run, out, busyName);
  if (!flag.ok()) {
    const bool nameIt = flag.status() == BusyStatus::kBusy && FirstReportOfBusy(out, busyName);
    LogCannotWrite(run, nameIt ? &busyName : nullptr);
    return false;
  }
  const std::string flowName = FlowFileName(config, user);
  OpenResult opened = OpenRetrying(env, flowName, OpenMode::kWriteAppend);
  if (!opened.ok()) {
    RefusedLink(run, opened.status, flowName);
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
  const int64_t start = flow.Size();
  std::string lines = EndsInsideALine(env, flowName, start) ? "\r\n" : "";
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
  flow.Write(lines);
  if (flow.WriteFailed()) {
    if (flow.handle()) (void)flow.handle()->Truncate(start);
    LogCannotWrite(run, nullptr);
    return false;
  }
  if (holder) KeepBusyFlag(out, std::move(flag), *holder);
  return true;
}

}  // namespace

bool FloAttach(RunContext& run, OutboundSession& out, const User& user,
               const std::optional<std::string>& keepFile,
               const std::optional<std::string>& killFile) {
  return AttachUnderFlag(run, out, user, keepFile, killFile, nullptr);
}

bool FloAttachGrowing(RunContext& run, OutboundSession& out, const User& user,
                      const std::string& file) {
  return AttachUnderFlag(run, out, user, std::nullopt, file, &file);
}

}  // namespace qv
