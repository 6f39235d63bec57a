#include "tic/sending/leftovers.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/own_names.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/control/send_record.h"
#include "tic/control/tic_reader.h"
#include "tic/control/tic_writer.h"
#include "tic/outbound/archive_packer.h"
#include "tic/outbound/attach_messages.h"
#include "tic/outbound/busy_flag.h"
#include "tic/outbound/file_box.h"
#include "tic/outbound/flow_file.h"
#include "tic/outbound/outbound_dirs.h"

namespace qv {

namespace {

void AddDirectory(std::set<std::string>& dirs, const std::string& dir) {
  if (dir.empty()) return;
  dirs.insert(dir.back() == '/' ? dir : dir + "/");
}

// Every file some flow file or file-attach message names; none when one of
// them cannot be read (that is logged), since then nothing can be told
// unnamed.
std::optional<std::set<std::string>> NamedFiles(RunContext& run,
                                                const std::vector<std::string>& outbounds) {
  std::set<std::string> named;
  for (const std::string& dir : outbounds) {
    for (const DirEntry& entry : run.env.Search(dir, FlowFilePattern(), SearchKind::kFilesOnly)) {
      const FlowFile flow = ReadFlowFile(run.env, dir + entry.name);
      if (!flow.NamesKnown()) {
        LogUnreadFlowFile(run.log, flow.status, dir + entry.name);
        return std::nullopt;
      }
      for (const FlowLine& line : flow.lines) named.insert(line.path);
    }
  }
  if (run.config.netmail.empty()) return named;
  MsgArea* area = ReopenNetmailArea(run);
  if (!area) return std::nullopt;
  const AttachesRead read = ForEachAttachMessage(*area, run.log, [&](const AttachMessage& message) {
    named.insert(message.files.begin(), message.files.end());
  });
  if (read != AttachesRead::kAll) return std::nullopt;
  return named;
}

bool SamePassword(const User& user, const TicInfo& tic) {
  return tic.pw ? EqualsNoCase(*tic.pw, user.password) : user.password.empty();
}

// Whether an archive entry is one an open record has still to send to the
// link whose password it carries.
bool EntryStillToSend(RunContext& run, const TicInfo& entry,
                      const std::vector<SendRecord>& records) {
  for (const SendRecord& record : records)
    for (const NodeAddress& address : record.sendTo) {
      const User* user = run.config.FindUser(address);
      if (user && SamePassword(*user, entry) && StillToSendAs(record, entry, address)) return true;
    }
  return false;
}

// Whether a control file or archive of ours that nothing names was made by
// a run killed before it attached it: it is not whole, or the open record of
// its file still has to send the file to the link it was made for (a
// control file's To line, the password of every entry of an archive). One that was attached once
// stays, whatever became of its flow file, until the mailer or the sysop
// removes it; PATCH sends its control files again.
bool NeverAttached(RunContext& run, OutboundSession& out, const std::string& path,
                   const std::vector<SendRecord>& records) {
  const std::string name = BaseNameOf(path);
  if (IsOwnControlFileName(name)) {
    const std::optional<std::string> text = ReadWholeFile(run.env, path);
    if (!text) return false;
    // One a killed run did not finish writing was never attached.
    if (!IsWholeForwardTic(*text)) return true;
    const TicInfo tic = ParseTicText(*text);
    return std::any_of(records.begin(), records.end(), [&](const SendRecord& record) {
      return StillToSendAs(record, tic, tic.to);
    });
  }
  if (!IsOwnArchiveName(name) || !out.packer()) return false;
  const std::optional<std::vector<TicInfo>> entries = out.packer()->ArchivedRecords(run, path);
  return entries && std::all_of(entries->begin(), entries->end(), [&](const TicInfo& entry) {
           return EntryStillToSend(run, entry, records);
         });
}

void RemoveLeftover(Env& env, Log& log, const std::string& path, const char* what) {
  if (RemoveIfThere(env, path))
    log.Message("Removed %s %s", what, path.c_str());
  else
    log.Message("Couldn't remove %s %s", what, path.c_str());
}

}  // namespace

void ClearLeftovers(RunContext& run, OutboundSession& out) {
  const Config& config = run.config;
  const std::vector<std::string> outbounds = OutboundDirectories(run.env, config);
  std::set<std::string> dirs(outbounds.begin(), outbounds.end());
  // Not the inbound: what arrives there is named by others, ".qv-new" too.
  for (const std::string& dir :
       {config.holdDir, config.netmail, config.passThru, config.dupeDir, config.packetDir})
    AddDirectory(dirs, dir);
  for (const auto& area : config.areas)
    if (area->path) AddDirectory(dirs, *area->path);
  const std::vector<std::string> boxes = FileBoxDirectories(run.env, config);
  dirs.insert(boxes.begin(), boxes.end());
  for (const std::string& dir : dirs) ClearNewVersionsIn(run.env, run.log, dir);
  // Before the stale flags go, which keep the mailer out of the boxes.
  for (const std::string& path : UnfinishedInFileBoxes(run))
    RemoveLeftover(run.env, run.log, path, "the unfinished file");
  // In the inbound only the control files this program keeps there for the
  // sysop are its own.
  const std::string badTic = OwnControlFilePattern(kKeptExtension) + std::string(kNewVersionSuffix);
  if (!config.inbound.empty())
    for (const DirEntry& entry : run.env.Search(config.inbound, badTic, SearchKind::kFilesOnly))
      if (IsNewVersionName(entry.name) && WildcardMatch(badTic, entry.name))
        RemoveLeftover(run.env, run.log, config.inbound + entry.name, "the unfinished file");

  // A killed run's flag would keep the mailer away from the node for good.
  for (const std::string& dir : outbounds)
    for (const DirEntry& entry : run.env.Search(dir, kBusyFlagPattern, SearchKind::kFilesOnly))
      if (IsStaleBusyFlag(run.env, dir + entry.name))
        RemoveLeftover(run.env, run.log, dir + entry.name, "the stale busy flag");

  // Without an outbound and a netmail area nothing can name a file at all.
  if (config.holdDir.empty() || (outbounds.empty() && config.netmail.empty())) return;
  const std::optional<std::set<std::string>> named = NamedFiles(run, outbounds);
  if (!named) return;
  // Without every open record, what a killed run made cannot be told.
  std::vector<SendRecord> records;
  if (ReadEverySendRecord(run, records) != RecordsRead::kAll) return;
  for (const DirEntry& entry : run.env.Search(config.holdDir, "*.*", SearchKind::kFilesOnly)) {
    const std::string path = config.holdDir + entry.name;
    if (!named->count(path) && NeverAttached(run, out, path, records))
      RemoveLeftover(run.env, run.log, path, "the file a killed run never attached,");
  }
}

void ClearNewVersionsIn(Env& env, Log& log, const std::string& dir) {
  if (dir.empty()) return;
  const std::string pattern = "*" + std::string(kNewVersionSuffix);
  for (const DirEntry& entry : env.Search(dir, pattern, SearchKind::kFilesOnly))
    if (IsNewVersionName(entry.name))
      RemoveLeftover(env, log, dir + entry.name, "the unfinished file");
}

}  // namespace qv
