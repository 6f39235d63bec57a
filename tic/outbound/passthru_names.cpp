#include "tic/outbound/passthru_names.h"

#include <algorithm>

#include "core/own_names.h"
#include "core/text.h"
#include "platform/wildcard.h"
#include "tic/control/send_record.h"
#include "tic/outbound/attach_messages.h"
#include "tic/outbound/busy_flag.h"
#include "tic/outbound/flow_file.h"
#include "tic/outbound/outbound_dirs.h"

namespace qv {

namespace {

NamesRead Both(NamesRead a, NamesRead b) {
  return a == NamesRead::kComplete && b == NamesRead::kComplete ? NamesRead::kComplete
                                                                : NamesRead::kIncomplete;
}

NamesRead Unread(Log& log, const char* why, const std::string& path) {
  log.Message("  %s %s", why, path.c_str());
  return NamesRead::kIncomplete;
}

bool WaitsForALink(const SendRecord& record) {
  return std::any_of(record.sendTo.begin(), record.sendTo.end(),
                     [&](const NodeAddress& a) { return !record.IsDone(LinkStep(a)); });
}

// A file stored for links that a killed run, a full disk or a busy mailer
// kept from getting it is named by no flow file yet, only by its record.
NamesRead CollectRecordNames(RunContext& run, AttachedPaths& paths) {
  std::vector<SendRecord> records;
  const RecordsRead read = ReadEverySendRecord(run, records);
  for (const SendRecord& record : records)
    if (WaitsForALink(record)) paths.push_back(record.stored);
  return read == RecordsRead::kAll ? NamesRead::kComplete : NamesRead::kIncomplete;
}

NamesRead CollectFlowFileNames(RunContext& run, OutboundSession& out, const std::string& path,
                               AttachedPaths& paths) {
  const std::string flagPath = BusyFlagBeside(path);
  const BusyClaim flag = ClaimBusyFlag(run.env, out, flagPath);
  if (flag.status() == BusyStatus::kBusy)
    return Unread(run.log, "Busy node, flow file unread:", path);
  if (!flag.ok()) return Unread(run.log, "Can't take busy flag", flagPath);
  const FlowFile flow = ReadFlowFile(run.env, path);
  if (!flow.NamesKnown()) {
    LogUnreadFlowFile(run.log, flow.status, path);
    return NamesRead::kIncomplete;
  }
  for (const FlowLine& line : flow.lines)
    if (line.mark != FlowMark::kSent) paths.push_back(line.path);
  return NamesRead::kComplete;
}

NamesRead CollectOutboundNames(RunContext& run, OutboundSession& out, AttachedPaths& paths) {
  // A directory of the outbound that is not there holds nothing to send; the
  // place of the whole outbound gone (a disk not mounted, a wrong path) says
  // nothing about what waits there.
  const auto base = run.env.Stat(run.config.mailerBase);
  if (!base || !base->isDirectory)
    return Unread(run.log, "Can't read outbound in", run.config.mailerBase);
  NamesRead read = NamesRead::kComplete;
  for (const std::string& dir : OutboundDirectories(run.env, run.config))
    for (const DirEntry& entry : run.env.Search(dir, FlowFilePattern(), SearchKind::kFilesOnly))
      read = Both(read, CollectFlowFileNames(run, out, dir + entry.name, paths));
  return read;
}

NamesRead CollectNetmailNames(RunContext& run, AttachedPaths& paths) {
  MsgArea* area = run.config.netmail.empty() ? nullptr : NetmailArea(run);
  if (!area) {
    run.log.Message("Oops, illegal netmail path specified");
    return NamesRead::kIncomplete;
  }
  const NodeAddress& main = run.config.address;
  const AttachesRead read = ForEachAttachMessage(*area, run.log, [&](const AttachMessage& message) {
    if (!SameSystem(message.header.origin, main, main.zone)) return;
    paths.insert(paths.end(), message.files.begin(), message.files.end());
  });
  return read == AttachesRead::kAll ? NamesRead::kComplete : NamesRead::kIncomplete;
}

}  // namespace

bool SameDirectory(std::string_view dirPart, std::string_view dir) {
  if (dirPart.size() != dir.size()) return false;
  return FoldedCase(SwapChar(dirPart, '\\', '/')) == FoldedCase(SwapChar(dir, '\\', '/'));
}

namespace {

// When text (a path as a flow file or a subject holds it) names a file
// directly in dir, appends that file's name to names; for one in a
// directory of waiting files there, "qv-N/name".
void NoteAttachedName(std::string_view text, const std::string& dir, AttachedNames& names) {
  const size_t lastSeparator = text.find_last_of("/\\:");
  if (lastSeparator == std::string_view::npos) return;
  const std::string_view dirPart = text.substr(0, lastSeparator + 1);
  const std::string_view name = text.substr(lastSeparator + 1);
  if (SameDirectory(dirPart, dir)) {
    names.emplace_back(name);
    return;
  }
  // A file whose name was taken waits one directory further down.
  if (dirPart.size() <= dir.size() || !SameDirectory(dirPart.substr(0, dir.size()), dir))
    return;
  const std::string_view sub = dirPart.substr(dir.size(), dirPart.size() - dir.size() - 1);
  if (!sub.starts_with(kWaitingDirectoryStem) || sub.find_first_of("/\\:") != std::string_view::npos)
    return;
  names.push_back(std::string(sub) + "/" + std::string(name));
}

}  // namespace

AttachedNames NamesIn(const AttachedPaths& paths, const std::string& dir) {
  AttachedNames names;
  for (const std::string& path : paths) NoteAttachedName(path, dir, names);
  return names;
}

bool IsAttached(const AttachedNames& names, std::string_view name) {
  for (const std::string& attached : names)
    if (EqualsNoCase(attached, name)) return true;
  return false;
}

NamesRead CollectAttachedPaths(RunContext& run, OutboundSession& out, AttachedPaths& paths) {
  // The records come too, since this runs before the open ones are taken up.
  NamesRead read = CollectRecordNames(run, paths);
  if (!run.config.mailerBase.empty()) read = Both(read, CollectOutboundNames(run, out, paths));
  return Both(read, CollectNetmailNames(run, paths));
}

}  // namespace qv
