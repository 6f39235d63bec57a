#include "tic/outbound/flow_attach.h"

#include "core/refused_symlink.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "tic/outbound/flow_file.h"
#include "tic/outbound/outbound_names.h"

namespace qv {

namespace {

void LogCannotWrite(Log& log, const std::string* busyFile) {
  log.Message("  couldn't write to FLO-File");
  if (busyFile) log.Message("    %s is busy", busyFile->c_str());
}

// The flow file's text as it is; false (logged) when it cannot be read, or
// another program holds it. Lines written into a pipe in its place would
// never reach the mailer.
bool ReadFlowText(Env& env, Log& log, const std::string& flowName, std::string& text) {
  FlowFile flow = ReadFlowFile(env, flowName);
  switch (flow.status) {
    case FlowRead::kRead:
    case FlowRead::kLineTooLong:  // the lines added stand on their own
      text = std::move(flow.text);
      return true;
    case FlowRead::kMissing:
      return true;
    case FlowRead::kHeld:
      LogCannotWrite(log, &flowName);
      return false;
    case FlowRead::kSymlink:
      LogRefusedSymlink(log, flowName);
      break;
    case FlowRead::kUnreadable:
      break;
  }
  LogCannotWrite(log, nullptr);
  return false;
}

// FloAttach under a claim of the node's busy flag, kept for the batch once
// the lines are written and, with holder, for that holder too.
bool AttachUnderFlag(RunContext& run, OutboundSession& out, const User& user,
                     const std::optional<std::string>& keepFile,
                     const std::optional<std::string>& killFile, KillFile kill,
                     const std::string* holder) {
  const std::string busyName = BusyFlagName(run.config, user);
  BusyClaim flag = ClaimNodeFlag(run, out, user);
  if (!flag.ok()) {
    const bool nameIt = flag.status() == BusyStatus::kBusy && FirstReportOfBusy(out, busyName);
    LogCannotWrite(run.log, nameIt ? &busyName : nullptr);
    return false;
  }
  const std::string flowName = FlowFileName(run.config, user);
  // The flow file is read once per batch and its lines kept until the
  // batch's end, which writes it once; the node's flag stays held that long,
  // so no mailer takes lines out meanwhile.
  PendingRewrite* pending = FindPendingRewrite(run.batch, flowName);
  std::string text;
  if (pending)
    text = std::move(pending->text);
  else if (!ReadFlowText(run.env, run.log, flowName, text))
    return false;
  run.log.Message("  attaching to %s", flowName.c_str());
  // A last line without its line end (written by hand) must not run on.
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  if (keepFile) {
    run.log.Message("    file %s", keepFile->c_str());
    text += FormatFlowLine(FlowMark::kKeep, *keepFile);
  }
  if (killFile) {
    run.log.Message("    file %s (kill/sent)", killFile->c_str());
    text += FormatFlowLine(FlowMark::kDelete, *killFile);
  }
  PendingRewrite& rewrite = run.batch.rewrites[flowName];
  rewrite.text = std::move(text);
  if (killFile && kill == KillFile::kMadeForIt) rewrite.namedOnlyHere.push_back(*killFile);
  run.batch.directories.insert(DirectoryOf(flowName));
  KeepBusyFlag(out, flag, OutboundSession::kBatchHolder);
  if (holder) KeepBusyFlag(out, flag, *holder);
  return true;
}

}  // namespace

BusyClaim ClaimNodeFlag(RunContext& run, OutboundSession& out, const User& user) {
  // Usually there already; one that cannot be made fails the claim, and so
  // does a link under the name of one this program makes: the flag and the
  // flow file would be written wherever it leads.
  const std::string outbound = OutboundDirectory(run.config, user.via);
  const bool configured = outbound == WithTrailingSlash(run.config.mailerBase +
                                                        run.config.outboundName);
  const std::string flowDir = FlowDirectory(run.config, user.via);
  for (const std::string& dir : {outbound, flowDir}) {
    if (out.MakeDirectoryOnce(run.env, WithoutTrailingSlash(dir), configured && dir == outbound))
      continue;
    if (run.env.LinkStat(WithoutTrailingSlash(dir)))
      run.log.Message("  Refused %s: no directory of the outbound's own", dir.c_str());
    return BusyClaim{};
  }
  return ClaimBusyFlag(run.env, out, BusyFlagName(run.config, user));
}

bool FloAttach(RunContext& run, OutboundSession& out, const User& user,
               const std::optional<std::string>& keepFile,
               const std::optional<std::string>& killFile, KillFile kill) {
  return AttachUnderFlag(run, out, user, keepFile, killFile, kill, nullptr);
}

bool FloAttachGrowing(RunContext& run, OutboundSession& out, const User& user,
                      const std::string& file) {
  return AttachUnderFlag(run, out, user, std::nullopt, file, KillFile::kMadeForIt, &file);
}

}  // namespace qv
