#include "tic/outbound/flow_attach.h"

#include "core/buf_file.h"
#include "core/refused_symlink.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "tic/outbound/busy_flag.h"
#include "tic/outbound/outbound_names.h"

namespace qv {

namespace {

void LogCannotWrite(RunContext& run, const std::string* busyFile) {
  run.log.Message("  couldn't write to FLO-File");
  if (busyFile) run.log.Message("    %s is busy", busyFile->c_str());
}

// The flow file's lines as they are; false (logged) when it cannot be read,
// or another program holds it.
bool ReadFlowFile(RunContext& run, const std::string& flowName, std::string& text) {
  OpenResult opened = OpenRetrying(run.env, flowName, OpenMode::kRead);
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
  char chunk[4096];
  for (int64_t got; opened.ok() && (got = opened.file->Read(chunk, sizeof chunk)) != 0;) {
    if (got < 0) {
      LogCannotWrite(run, nullptr);
      return false;
    }
    text.append(chunk, static_cast<size_t>(got));
  }
  return true;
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
  // In a batch the flow file is read once and its lines kept until the
  // batch's end, which writes it once; the node's flag stays held that long,
  // so no mailer takes lines out meanwhile.
  GroupCommit* batched = out.batch() ? run.groupCommit : nullptr;
  PendingRewrite* pending = FindPendingRewrite(batched, flowName);
  std::string text;
  if (pending)
    text = std::move(pending->text);
  else if (!ReadFlowFile(run, flowName, text))
    return false;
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
  if (batched) {
    PendingRewrite& rewrite = batched->rewrites[flowName];
    rewrite.text = std::move(text);
    if (killFile) rewrite.namedOnlyHere.push_back(*killFile);
    batched->directories.insert(DirectoryOf(flowName));
  } else if (!ReplaceFileAtomically(env, flowName, text, false)) {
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
