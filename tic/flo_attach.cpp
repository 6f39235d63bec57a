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

// FloAttach under a claim of the node's busy flag; with holder the claim is
// kept for it once the lines are written.
bool AttachUnderFlag(RunContext& run, OutboundSession& out, const User& user,
                     const std::optional<std::string>& keepFile,
                     const std::optional<std::string>& killFile, const std::string* holder) {
  Env& env = run.env;
  const Config& config = run.config;
  out.MakeDirectoryOnce(env, WithoutTrailingSlash(OutboundDirectory(config, user.via)));
  if (user.via.point != 0)
    out.MakeDirectoryOnce(env, WithoutTrailingSlash(FlowDirectory(config, user.via)));

  const std::string busyName = BusyFlagName(config, user);
  BusyClaim flag = ClaimBusyFlag(run, out, busyName);
  if (!flag.ok()) {
    const bool nameIt = flag.status() == BusyStatus::kBusy && FirstReportOfBusy(out, busyName);
    LogCannotWrite(run, nameIt ? &busyName : nullptr);
    return false;
  }
  const std::string flowName = FlowFileName(config, user);
  OpenResult opened = OpenRetrying(env, flowName, OpenMode::kRead);
  if (!opened.ok() && opened.status != OpenStatus::kMissing) {
    RefusedLink(run, opened.status, flowName);
    LogCannotWrite(run, opened.status == OpenStatus::kHeld ? &flowName : nullptr);
    return false;
  }
  // Lines written into a pipe in its place would never reach the mailer.
  if (opened.ok() && !opened.file->IsRegularFile()) {
    LogCannotWrite(run, nullptr);
    return false;
  }
  // The flow file is written anew beside itself and takes its name whole,
  // so a run killed on the way leaves the old lines or all of the new ones,
  // never half a name for the mailer to go after.
  std::string text;
  char chunk[4096];
  for (int64_t got; opened.ok() && (got = opened.file->Read(chunk, sizeof chunk)) != 0;) {
    if (got < 0) {
      LogCannotWrite(run, nullptr);
      return false;
    }
    text.append(chunk, static_cast<size_t>(got));
  }
  opened.file.reset();
  run.log.Message("  attaching to %s", flowName.c_str());
  // A last line without its line end (written by hand) must not run on.
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  if (keepFile) {
    run.log.Message("    file %s", keepFile->c_str());
    text += *keepFile + "\r\n";
  }
  if (killFile) {
    run.log.Message("    file %s (kill/sent)", killFile->c_str());
    text += "^" + *killFile + "\r\n";
  }
  if (!ReplaceFileAtomically(env, flowName, text, false)) {
    LogCannotWrite(run, nullptr);
    return false;
  }
  if (holder)
    KeepBusyFlag(out, std::move(flag), *holder);
  else if (out.batch())
    KeepBusyFlag(out, std::move(flag), *out.batch());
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
