#include "tic/sending/send_steps.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "core/buf_file.h"
#include "core/own_names.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/areas/dupe_list.h"
#include "tic/areas/files_bbs.h"
#include "tic/areas/new_area.h"
#include "tic/control/path_line.h"
#include "tic/control/tic_reader.h"
#include "tic/outbound/archive_packer.h"
#include "tic/outbound/attached_files.h"
#include "tic/outbound/busy_flag.h"
#include "tic/outbound/file_box.h"
#include "tic/outbound/flow_attach.h"
#include "tic/outbound/forward.h"
#include "tic/outbound/outbound_names.h"
#include "tic/sending/leftovers.h"

namespace qv {

namespace {

bool InSeenBy(const TicInfo& tic, const NodeAddress& address) {
  return std::find(tic.seenBy.begin(), tic.seenBy.end(), address) != tic.seenBy.end();
}

// A control file may name a system in its seen-by list more than once (a
// million times, even): sent on, it names each once.
void DropRepeatedSeenBys(std::vector<NodeAddress>& seenBy) {
  std::set<std::tuple<int16_t, int16_t, int16_t, int16_t>> seen;
  std::erase_if(seenBy, [&](const NodeAddress& a) {
    return !seen.insert({a.zone, a.net, a.node, a.point}).second;
  });
}

void AddThisSystem(Env& env, const Area& area, TicInfo& tic) {
  DropRepeatedSeenBys(tic.seenBy);
  tic.from = area.aka;
  tic.pathLines.push_back(PathLineFor(area.aka, env.UtcNow()));
  if (!InSeenBy(tic, area.aka)) tic.seenBy.push_back(area.aka);
}

// Every receiving link not yet in the seen-by list gets the file; all of
// them enter the list before any copy is made. The sender needs no rule of
// its own: its address is normally in the list already, or its link does
// not receive.
std::vector<NodeAddress> MarkReceivers(const Area& area, TicInfo& tic) {
  std::vector<NodeAddress> receivers;
  for (const Link& link : area.links) {
    if (link.user->inactive() || !(link.flags & kLinkReceives)) continue;
    if (InSeenBy(tic, link.user->address)) continue;
    tic.seenBy.push_back(link.user->address);
    receivers.push_back(link.user->address);
  }
  return receivers;
}

void DupeStep(RunContext& run, const Area& area, SendRecord& record) {
  if (!record.dupeEntry || record.IsDone(kDupeStep)) return;
  DupeBuffer buffer;
  // Found there already: a killed run made the entry and could not note it.
  if (DupeLookup(run, area, record.tic.crc, record.length, buffer) ||
      DupeRecord(run, area, record.tic.crc, record.length, buffer))
    MarkStepDone(run, record, kDupeStep);
}

void ListStep(RunContext& run, const Area& area, SendRecord& record) {
  if (!record.listEntry || record.IsDone(kListStep)) return;
  // The list names the file once however often it is added. A file HATCH
  // took into the area (its record names no arrival) is listed with its
  // long description; one that arrived, with its description alone.
  if (FilesBbsAdd(run, area, record.tic, record.arrivedAs.empty()))
    MarkStepDone(run, record, kListStep);
}

// Links that get the file by netmail even where there is a mailer outbound.
bool GoesByNetmailOnly(uint16_t flags) {
  return !(flags & (kLinkPacked | kLinkWithTic | kLinkShortTic)) && (flags & kLinkNetmailAttach);
}

bool NeedsControlFile(uint16_t flags) {
  return flags & (kLinkPacked | kLinkWithTic | kLinkShortTic);
}

// A control file of ours in the hold directory that travels with the
// record's file.
bool IsControlFileFor(RunContext& run, const std::string& path, const SendRecord& record) {
  const std::string& hold = run.config.holdDir;
  if (path.rfind(hold, 0) != 0 || path.find('/', hold.size()) != std::string::npos) return false;
  if (!IsOwnControlFileName(BaseNameOf(path))) return false;
  const std::optional<TicInfo> tic = ReadTicFile(run, path);
  return tic && ForwardsFileOf(*tic, record);
}

enum class OnItsWay { kYes, kNo, kCannotTell };

// Whether a killed run sent the file to the link already: it is attached,
// with its control file where the link takes one. The file attached by
// netmail without the control file's message is taken back and sent anew.
// Where a flow file or a message could not be read, the file may be on its
// way unseen: sent again, the link would get it twice.
OnItsWay AlreadyOnItsWay(RunContext& run, OutboundSession& out, const User& user,
                         const Link& link, const SendRecord& record) {
  // What is in the box is on its way; the file alone there, where its
  // control file should have followed, is taken back and sent anew.
  if (SendsIntoFileBox(user, link.flags)) {
    const InFileBox inBox = WhatFileBoxHolds(run, user, record);
    if (inBox == InFileBox::kFileAndControlFile) return OnItsWay::kYes;
    if (inBox == InFileBox::kFileAlone && !NeedsControlFile(link.flags)) return OnItsWay::kYes;
    if (inBox == InFileBox::kFileAlone) TakeBackFromFileBox(run, out, user, record);
  }
  if ((link.flags & kLinkPacked) && out.packer() &&
      out.packer()->HoldsFile(run, out, user, record.tic))
    return OnItsWay::kYes;
  std::vector<std::string> attached;
  bool allRead = FlowFileEntries(run, user, attached) == AttachedRead::kAll;
  if (!run.config.netmail.empty())
    allRead = NetmailAttachEntries(run, user, attached) == AttachedRead::kAll && allRead;
  const bool named = std::find(attached.begin(), attached.end(), record.stored) != attached.end();
  if (named && !NeedsControlFile(link.flags)) return OnItsWay::kYes;
  if (named)
    for (const std::string& file : attached)
      if (IsControlFileFor(run, file, record)) return OnItsWay::kYes;
  if (!allRead) return OnItsWay::kCannotTell;
  if (named) KillNetmailAttaches(run, user, record.stored);
  return OnItsWay::kNo;
}

void LogBusy(Log& log, OutboundSession& out, const BusyClaim& claim, const std::string& flag,
             bool intoBox) {
  log.Message(intoBox ? "  couldn't put files into filebox" : "  couldn't write to FLO-File");
  if (claim.status() == BusyStatus::kBusy && FirstReportOfBusy(out, flag))
    log.Message("    %s is busy", flag.c_str());
}

// The forward and the note that it is done happen under the node's busy
// flag: the mailer cannot send the file (and take its line out of the flow
// file) before the record says so.
bool ForwardUnderFlag(RunContext& run, OutboundSession& out, Area& area, Link& link,
                      SendRecord& record, BufFile& data, const std::string& attachText) {
  const User& user = *link.user;
  const bool viaFlow = !run.config.mailerBase.empty() && !GoesByNetmailOnly(link.flags);
  std::string flag;
  if (viaFlow) {
    flag = BusyFlagName(run.config, user);
    BusyClaim claim = ClaimNodeFlag(run, out, user);
    if (!claim.ok()) {
      LogBusy(run.log, out, claim, flag, SendsIntoFileBox(user, link.flags));
      return false;
    }
    KeepBusyFlag(out, claim, record.path);
  }
  const bool sent = ForwardToLink(run, out, area, record.tic, link, record.stored,
                                  attachText, data, record.length);
  if (sent) MarkStepDone(run, record, LinkStep(user.address));
  if (viaFlow) ReleaseBusyFlag(out, flag, record.path);
  return sent;
}

// How a pass over a record's steps goes: a later run's take-up looks first
// whether a killed run sent the file already; the status mail counts only
// the forwards of files that arrived (the file actions count in no run
// statistics); each link is logged unless the action names it itself.
struct StepPass {
  bool takingUp = false;
  bool counted = true;
  LinkLog links = LinkLog::kEachLink;
};

void LinkSteps(RunContext& run, OutboundSession& out, Area& area, SendRecord& record,
               const StepPass& pass) {
  const bool takingUp = pass.takingUp;
  const bool open = std::any_of(record.sendTo.begin(), record.sendTo.end(),
                                [&](const NodeAddress& a) { return !record.IsDone(LinkStep(a)); });
  if (!open) return;
  BufFile data = BufFile::Open(run.env, record.stored, OpenMode::kRead);
  if (!data.IsOpen()) {
    run.log.Message("Can't open %s to send it", record.stored.c_str());
    return;
  }
  // The text of a netmail attach, for the link's sysop to read.
  const std::string attachText =
      ShownText(BaseNameOf(record.stored) + " " + FileDescription(record.tic)) + "\r\n";
  for (const NodeAddress& address : record.sendTo) {
    if (record.IsDone(LinkStep(address))) continue;
    User* user = run.config.FindUser(address);
    Link* link = user ? area.FindLink(*user) : nullptr;
    // The first pass sends to whom its caller chose (SEND may name a link
    // that does not otherwise receive); a later run drops a link that has
    // since stopped receiving.
    if (!link || (takingUp && (user->inactive() || !(link->flags & kLinkReceives)))) {
      run.log.Message("  %s no longer receives the area; not sent", FormatAddress(address).c_str());
      MarkStepDone(run, record, LinkStep(address));
      continue;
    }
    if (pass.links == LinkLog::kEachLink)
      run.log.Line("  Sending file to " + FormatAddress(address));
    if (takingUp) {
      const OnItsWay onItsWay = AlreadyOnItsWay(run, out, *user, *link, record);
      if (onItsWay == OnItsWay::kYes) MarkStepDone(run, record, LinkStep(address));
      if (onItsWay == OnItsWay::kCannotTell)
        run.log.Message("  Can't tell whether it is on its way already; left for a later run");
      if (onItsWay != OnItsWay::kNo) continue;
    }
    // The status mail counts only what is on its way; a failure is logged.
    if (ForwardUnderFlag(run, out, area, *link, record, data, attachText) && pass.counted)
      ++run.stats.sentToDownlinks;
  }
}

void CarryOut(RunContext& run, OutboundSession& out, Area& area, SendRecord& record,
              const StepPass& pass) {
  DupeStep(run, area, record);
  ListStep(run, area, record);
  LinkSteps(run, out, area, record, pass);
}

// The archive an entry came from; empty for a control file.
std::string OriginArchive(const SendRecord& record) {
  if (!record.arrivedData.empty()) return {};
  const size_t at = record.arrivedAs.rfind('@');
  return at == std::string::npos ? std::string() : record.arrivedAs.substr(0, at);
}

// What goes once the take-up of record is on disk: a control file still
// there (it would be taken in again and sent twice) with its data file.
std::vector<std::string> TakenUpDepartures(Env& env, const SendRecord& record) {
  if (!record.arrivedData.empty() && FileExists(env, record.arrivedAs))
    return {record.arrivedData, record.arrivedAs};
  return {};
}

// Whether the record is over once the batch's removals are done: every step
// done, and no archive it came in is still there (its records tell a later
// run which entries were taken in).
bool OverOnceRemoved(Env& env, const SendRecord& record) {
  const std::string archive = OriginArchive(record);
  return record.Complete() && (archive.empty() || !FileExists(env, archive));
}

// Whether what the record's file arrived as is still there to be taken in:
// the control file and data file, or the archive it is an entry of.
bool ArrivalStillThere(Env& env, const SendRecord& record);

// A record whose area the configuration does not know, while what arrived
// is still there: the batch that made the area for it never reached the
// configuration, so nothing of it is in place. The node is as before it:
// the file stored in the area's directory (which no area names) goes, and
// the arrival is taken in anew, making the area again in the same
// directory.
bool AreaNeverRecorded(RunContext& run, const SendRecord& record) {
  if (!record.tic.area || run.config.FindArea(*record.tic.area) || run.config.newAreas.empty())
    return false;
  if (!ArrivalStillThere(run.env, record)) return false;
  const std::string dir = DirectoryOf(record.stored);
  if (dir.rfind(run.config.newAreas, 0) != 0) return false;
  for (const auto& area : run.config.areas)
    if (area->path && *area->path == dir) return false;
  run.log.Message("Area %s of %s was never written into the configuration; taken in anew",
                  record.tic.area->c_str(), record.stored.c_str());
  if (!RemoveIfThere(run.env, record.stored))
    run.log.Message("Couldn't remove %s", record.stored.c_str());
  return true;
}

// The record's area; one that a killed run made and could not yet write
// into the configuration is made again, as taking the file in made it.
Area* RecordArea(RunContext& run, const SendRecord& record) {
  if (!record.tic.area) return nullptr;
  if (Area* area = run.config.FindArea(*record.tic.area)) return area;
  User* sender = run.config.FindUser(record.arrivedFrom);
  return sender ? FindOrCreateArea(run, record.tic, *sender) : nullptr;
}

// Whether what the record's file arrived as is still in the inbound, control
// file and data file both.
bool ArrivalWaits(Env& env, const SendRecord& record) {
  return !record.arrivedData.empty() && FileExists(env, record.arrivedAs) &&
         FileExists(env, record.arrivedData);
}

bool ArrivalStillThere(Env& env, const SendRecord& record) {
  const std::string archive = OriginArchive(record);
  return ArrivalWaits(env, record) || (!archive.empty() && FileExists(env, archive));
}

// What became of a record taken up.
enum class TakenUp {
  kDropped,  // let go of (see DropRecord): nothing more is done for it
  kOver,     // done, and what arrived goes with the batch
  kOpen,     // a step is left for a later run, or its archive is there
};

TakenUp TakeUp(RunContext& run, OutboundSession& out, SendRecord& record) {
  // A stored name lost while its arrival waits (a power loss kept the record
  // but not the name): the arrival is taken in anew. The files that arriving
  // files replace go only after what arrived, so this is no such file.
  if (!FileExists(run.env, record.stored) && ArrivalWaits(run.env, record)) {
    run.log.Message("Stored file %s is gone; taken in anew from the inbound",
                    record.stored.c_str());
    DropRecord(run, record);
    return TakenUp::kDropped;
  }
  if (AreaNeverRecorded(run, record)) {
    DropRecord(run, record);
    return TakenUp::kDropped;
  }
  Area* area = RecordArea(run, record);
  if (!area) {
    run.log.Message("Sending record %s names area %s, which is gone", record.path.c_str(),
                    record.tic.area.value_or("").c_str());
    DropRecord(run, record);
    return TakenUp::kDropped;
  }
  if (!record.Complete()) {
    if (!FileExists(run.env, record.stored)) {
      run.log.Message("Sending record %s names %s, which is gone", record.path.c_str(),
                      record.stored.c_str());
      DropRecord(run, record);
      return TakenUp::kDropped;
    }
    run.log.Message("Completing the sending of '%s' in area '%s'",
                    BaseNameOf(record.stored).c_str(), area->tag.c_str());
    CarryOut(run, out, *area, record, {true, !record.arrivedAs.empty(), LinkLog::kEachLink});
    ++run.batch.files;
  }
  // The announcement a killed run (or a packet not written) never made is
  // made by this run, at its end.
  if (record.announce && !record.IsDone(kAnnounceStep) && out.announcer())
    out.announcer()->Announce(run, record.tic, *area, RefOf(record));
  std::vector<std::string> departures = TakenUpDepartures(run.env, record);
  if (!departures.empty()) run.batch.removals.push_back(std::move(departures));
  return OverOnceRemoved(run.env, record) ? TakenUp::kOver : TakenUp::kOpen;
}

// Takes up every record of the file; the file goes with the batch once none
// of them is left open. One with none left at all (every record dropped, or
// none ever written whole) goes at once.
void TakeUpFile(RunContext& run, OutboundSession& out, RecordFile& file) {
  bool open = false, over = false;
  for (SendRecord& record : file.records) {
    const TakenUp taken = TakeUp(run, out, record);
    open = open || taken == TakenUp::kOpen;
    over = over || taken == TakenUp::kOver;
  }
  if (over && !open)
    run.batch.removedLast.push_back(file.path);
  else if (!open && !RemoveIfThere(run.env, file.path))
    run.log.Message("Couldn't remove the sending record %s", file.path.c_str());
}

}  // namespace

SendStart SendStoredFile(RunContext& run, OutboundSession& out, Area& area, TicInfo& tic,
                         const std::string& stored, uint32_t length, bool dupeEntry,
                         Arrival& arrival) {
  AddThisSystem(run.env, area, tic);
  SendRecord record;
  record.stored = stored;
  record.length = length;
  record.arrivedAs = arrival.origin;
  record.arrivedData = arrival.dataFile;
  record.arrivedFrom = arrival.from;
  record.dupeEntry = dupeEntry && !DupeListPath(run.config, area).empty();
  record.listEntry = area.path.has_value();
  record.announce = area.options & kAreaAnnounce;
  record.sendTo = MarkReceivers(area, tic);
  record.tic = tic;
  if (WriteSendRecord(run, record) != RecordWrite::kWritten) return SendStart::kNoRecord;
  // Only what arrived counts in the run statistics; a file HATCH took into
  // the area does not.
  CarryOut(run, out, area, record, {false, !arrival.origin.empty(), LinkLog::kEachLink});
  ++run.batch.files;
  // An archive's entries are told taken in by their records until the
  // archive is gone (see ForgetArchiveRecords); a file HATCH took in came
  // in nothing.
  const bool archiveEntry = arrival.dataFile.empty() && !arrival.origin.empty();
  if (!record.Complete() || archiveEntry) run.batch.records.stays = true;
  arrival.record = RefOf(record);
  arrival.listed = !record.listEntry || record.IsDone(kListStep);
  arrival.recorded = !record.dupeEntry || record.IsDone(kDupeStep);
  return SendStart::kStarted;
}

SendStart SendAreaFile(RunContext& run, OutboundSession& out, Area& area, const TicInfo& tic,
                       const std::string& stored, uint32_t length,
                       const std::vector<NodeAddress>& receivers, LinkLog links, bool announce,
                       RecordRef* recordRef) {
  SendRecord record;
  record.stored = stored;
  record.length = length;
  record.announce = announce;
  record.sendTo = receivers;
  record.tic = tic;
  if (WriteSendRecord(run, record) != RecordWrite::kWritten) {
    run.log.Message("  %s not sent", stored.c_str());
    return SendStart::kNoRecord;
  }
  CarryOut(run, out, area, record, {false, false, links});
  ++run.batch.files;
  // Once what the steps wrote is on disk, nothing is left to do.
  if (!record.Complete()) run.batch.records.stays = true;
  if (recordRef) *recordRef = RefOf(record);
  return SendStart::kStarted;
}

void CompleteOpenSends(RunContext& run, OutboundSession& out) {
  if (!out.FirstTakeUp() || run.config.holdDir.empty()) return;
  if (out.packer()) out.packer()->RepairArchives(run);
  ClearLeftovers(run, out);
  std::vector<RecordFile> files = ReadRecordFiles(run);
  for (RecordFile& file : files) {
    TakeUpFile(run, out, file);
    if (run.batch.full()) (void)CommitBatch(run, out);  // a failure is logged; the rest waits too
  }
  (void)CommitBatch(run, out);  // a failure is logged; what is left waits for a later run
}

void NoteAnnounced(RunContext& run, const std::vector<RecordRef>& records) {
  // The note goes into every one, without reading it: one noted and kept
  // (the next run's take-up removes a record with every step done) is never
  // announced twice by a record that was to go and stayed.
  std::set<std::pair<std::string, uint32_t>> announced;
  for (const RecordRef& ref : records) {
    if (!announced.insert({ref.path, ref.number}).second) continue;
    SendRecord record;
    record.path = ref.path;
    record.number = ref.number;
    MarkStepDone(run, record, kAnnounceStep);
  }
}

void ForgetArchiveRecords(RunContext& run, const std::string& archive) {
  for (const RecordFile& file : ReadRecordFiles(run)) {
    const auto fromArchive = [&](const SendRecord& r) { return OriginArchive(r) == archive; };
    if (std::none_of(file.records.begin(), file.records.end(), fromArchive)) continue;
    // Each of its records done, and none waiting for what it arrived as.
    const bool over = std::all_of(file.records.begin(), file.records.end(), [&](const SendRecord& r) {
      return r.Complete() && !ArrivalStillThere(run.env, r);
    });
    if (over && !RemoveIfThere(run.env, file.path))
      run.log.Message("Couldn't remove the sending record %s", file.path.c_str());
  }
}

void ReportWaitingSends(RunContext& run) {
  uint32_t files = 0;
  std::set<std::string> links;
  for (SendRecord record : ReadSendRecords(run)) {
    // An announcement waits only for the end of the run.
    record.announce = false;
    bool waits = false;
    for (const NodeAddress& address : record.sendTo) {
      if (record.IsDone(LinkStep(address))) continue;
      links.insert(FormatAddress(address));
      waits = true;
    }
    if (waits || !record.Complete()) ++files;
  }
  std::string names;
  for (const std::string& link : links) names += (names.empty() ? "" : ", ") + link;
  run.stats.waitingToBeSent = files;
  run.stats.waitingLinks = names;
}

}  // namespace qv
