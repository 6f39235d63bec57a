#include "archive/zrp_writer.h"

#include <algorithm>
#include <cctype>

#include "archive/zrp_format.h"
#include "core/own_names.h"
#include "core/text.h"
#include "platform/clock_names.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/control/tic_writer.h"
#include "tic/outbound/attached_files.h"
#include "tic/outbound/attach_messages.h"
#include "tic/outbound/busy_flag.h"
#include "tic/outbound/flow_file.h"
#include "tic/outbound/flow_attach.h"
#include "tic/outbound/netmail_attach.h"
#include "tic/outbound/outbound_names.h"

namespace qv {

namespace {

// archiveSize is 32 bits and decides when an archive is full: it must stop
// at the top rather than wrap round to a small count.
void Count(uint32_t& archiveSize, uint64_t bytes) {
  archiveSize = static_cast<uint32_t>(std::min<uint64_t>(archiveSize + bytes, 0xFFFFFFFFu));
}

// Archives this writer makes lie in the hold directory under a name from the
// clock (see own_names.h). A flow file or an attach also names other files
// ending in ".ZRP" (a stored file of an area, sent as it is): entries
// appended to one of those would corrupt it.
bool IsOwnArchive(const Config& config, const std::string& path) {
  return DirectoryOf(path) == config.holdDir && IsOwnArchiveName(BaseNameOf(path));
}

// Others may write into the hold directory too: entries (and the passwords
// of their control records) go only into an archive as this program makes
// them, and only such a one is cut back.
bool IsTrustedArchive(RunContext& run, const std::string& path) {
  return IsOwnArchive(run.config, path) &&
         IsOwnSecretFile(run.env.LinkStat(path), run.secretAccess);
}

// An entry a killed run left cut off at the end is cut away, so the next
// entry starts where a reader looks for it; its file is sent anew, as its
// sending record is still open. False when the archive cannot be read or
// cut back: nothing may be added to it then.
bool CutUnfinishedEntry(Env& env, Log& log, const std::string& path) {
  BufFile archive = BufFile::Open(env, path, OpenMode::kRead);
  if (!archive.IsOpen()) return false;
  const std::optional<int64_t> whole = ZrpWholeLength(archive);
  const int64_t size = archive.Size();
  archive.Close();
  if (!whole) return false;
  if (*whole == size) return true;
  OpenResult opened = env.Open(path, OpenMode::kWriteAppend);
  if (!opened.ok() || !opened.file->Truncate(*whole)) {
    log.Message("Can't cut the unfinished entry off ZRP-Archive %s", path.c_str());
    return false;
  }
  log.Message("Cut the unfinished entry off ZRP-Archive %s", path.c_str());
  return true;
}

// A waiting archive of ours may take more entries while it is below the limit.
BufFile OpenIfBelowLimit(RunContext& run, const std::string& path) {
  if (!IsTrustedArchive(run, path)) return {};
  const auto info = run.env.Stat(path);
  if (!info || info->isDirectory || info->size >= run.config.maxArchiveSize) return {};
  if (!CutUnfinishedEntry(run.env, run.log, path)) return {};
  return BufFile::Open(run.env, path, OpenMode::kWriteAppend);
}

// The own archives attached to user, by flow file or by netmail.
std::vector<std::string> AttachedArchives(RunContext& run, const User& user) {
  // Whatever could not be read is looked for again by the caller, which
  // tells a file it cannot see on its way from one that is not.
  std::vector<std::string> files;
  (void)AttachedFiles(run, user, files);
  std::erase_if(files, [&](const std::string& file) { return !IsOwnArchive(run.config, file); });
  return files;
}

constexpr int64_t kVersionWordLength = 2;

// The records of an archive's entries up to the first that cannot be read,
// and whether that was its end.
struct ArchivedEntries {
  std::vector<TicInfo> records;
  bool whole = false;
};

ArchivedEntries ReadArchivedEntries(Env& env, const std::string& path) {
  ArchivedEntries read;
  BufFile archive = BufFile::Open(env, path, OpenMode::kRead);
  if (!archive.IsOpen()) return read;
  // A run killed while it wrote the version word leaves no more of it: no
  // entry, and nothing that could be damaged.
  const int64_t size = archive.Size();
  if (size >= 0 && size <= kVersionWordLength) {
    read.whole = true;
    return read;
  }
  if (ZrpReadVersion(archive) != ZrpVersionCheck::kAccepted) return read;
  const ZrpReport quiet = [](const std::string&) {};
  for (;;) {
    ZrpEntryHeader entry = ZrpReadEntry(archive, quiet);
    if (entry.status == ZrpEntryStatus::kEnd) {
      read.whole = !archive.ReadFailed();
      return read;
    }
    if (entry.status != ZrpEntryStatus::kEntry) return read;
    const std::optional<uint32_t> length = ZrpReadDataLength(archive);
    if (!length) return read;
    read.records.push_back(std::move(entry.tic));
    if (archive.Position() + *length > size) return read;  // its data cut off
    ZrpSkipData(archive, *length);
  }
}

bool ArchiveHolds(Env& env, const std::string& path, const TicInfo& tic) {
  const ArchivedEntries read = ReadArchivedEntries(env, path);
  return std::any_of(read.records.begin(), read.records.end(), [&](const TicInfo& entry) {
    return entry.file && tic.file && EqualsNoCase(*entry.file, *tic.file) && entry.crc == tic.crc;
  });
}

bool ReopenFromFlowFile(RunContext& run, OutboundSession& out, User& user) {
  const std::string flowName = FlowFileName(run.config, user);
  // A mailer working on the node may be about to send (and delete) what the
  // flow file names; once reopened, the archive grows on under our flag.
  BusyClaim flag = ClaimNodeFlag(run, out, user);
  if (!flag.ok()) return false;
  const FlowFile flow = ReadFlowFile(run.env, flowName);
  LogUnreadFlowFile(run.log, flow.status, flowName);
  for (const FlowLine& line : flow.lines) {
    // An archive the mailer sent already is gone, or about to go.
    if (line.mark == FlowMark::kSent || !HasArchiveExtension(line.path)) continue;
    BufFile archive = OpenIfBelowLimit(run, line.path);
    if (archive.IsOpen()) {
      OpenArchive& open = out.ArchiveOf(user);
      open.file = std::move(archive);
      open.path = line.path;
      KeepBusyFlag(out, flag, line.path);
      return true;
    }
  }
  return false;
}

// Ten words or more are no subject of this node's attaches, which name one
// file each: such a message is left alone.
constexpr size_t kMaxReopenedSubjectWords = 9;

// An attach this node wrote to the user and that the tosser has not yet sent
// (once sent, the tosser has taken its own copy).
bool IsUnsentAttachTo(const AttachMessage& message, const Config& config, const User& user) {
  const int16_t mainZone = config.address.zone;
  return !message.sent() && message.files.size() <= kMaxReopenedSubjectWords &&
         SameSystem(message.header.origin, config.address, mainZone) &&
         SameSystem(message.header.destination, user.via, mainZone);
}

bool ReopenFromNetmail(RunContext& run, OutboundSession& out, User& user) {
  MsgArea* area = run.config.netmail.empty() ? nullptr : ReopenNetmailArea(run);
  if (!area) {
    run.log.Message("Oops, illegal netmail path specified");
    return false;
  }
  bool reopened = false;
  (void)ForEachAttachMessage(*area, run.log, [&](const AttachMessage& message) {
    if (reopened || !IsUnsentAttachTo(message, run.config, user)) return;
    for (const std::string& file : message.files) {
      if (!HasArchiveExtension(file)) continue;
      BufFile archive = OpenIfBelowLimit(run, file);
      if (!archive.IsOpen()) continue;
      OpenArchive& open = out.ArchiveOf(user);
      open.file = std::move(archive);
      open.path = file;
      reopened = true;
      return;
    }
  });
  return reopened;
}

// Through the flow file the mailer could send the archive while it still
// grows, so the node's flag stays held until it is closed. The tosser copies
// a netmail attach only when it scans, after the run.
bool AttachArchive(RunContext& run, OutboundSession& out, const Area& area, const User& user,
                   const std::string& name) {
  if (!run.config.mailerBase.empty()) return FloAttachGrowing(run, out, user, name);
  return NetmailAttach(run, area.aka, user, name, std::nullopt, true);
}

// Makes a new archive under a name from the clock that no file has yet, and
// only then attaches it, so the mailer never finds an attach of a file that
// is not there (binkd drops such a line for good).
bool CreateArchive(RunContext& run, OutboundSession& out, const Area& area, User& user) {
  Env& env = run.env;
  const std::string& holdDir = run.config.holdDir;
  run.log.Message("Creating archive for user %s", FormatAddress(user.via).c_str());
  OpenResult created;
  std::string name;
  for (uint64_t value = NextClockName(env, holdDir, kArchiveNameCounter, env.Now());;
       value = NextClockName(env, holdDir, kArchiveNameCounter, value + 1)) {
    name = holdDir + ArchiveFileName(value);
    if (env.Stat(name)) continue;
    created = env.Open(name, OpenMode::kCreatePrivate);
    if (created.status != OpenStatus::kExists && created.status != OpenStatus::kSymlink) break;
  }
  // A group that cannot be given the archive leaves it the owner's alone.
  if (created.ok() && run.secretAccess.group)
    (void)env.ShareOpenFileWithGroup(*created.file, *run.secretAccess.group);
  BufFile archive(std::move(created.file));
  const unsigned char version[2] = {kZrpVersion & 0xFF, kZrpVersion >> 8};
  if (!archive.IsOpen() || archive.Write(version, sizeof version) != sizeof version) {
    if (archive.IsOpen()) (void)env.Remove(name);  // an empty file nothing names
    run.log.Message("FATAL ERROR: Can't create ZRP-Archive??");
    return false;
  }
  // Without its attach the archive would never leave this node.
  if (!AttachArchive(run, out, area, user, name)) {
    archive.Close();
    (void)env.Remove(name);  // nothing names it: it would never be sent
    return false;
  }
  OpenArchive& open = out.ArchiveOf(user);
  open.file = std::move(archive);
  open.path = name;
  open.size = 0;
  return true;
}

// The record as the receiver is to see it: this node's address in the area
// as sender, the receiver's password, this program's banner, and with
// StripSeenBys only the seen-bys of the area's zone.
TicInfo ArchivedRecord(const Config& config, const TicInfo& tic, const Area& area,
                       const User& user) {
  TicInfo record = tic;
  record.from = area.aka;
  record.pw = user.password.empty() ? std::nullopt : std::optional<std::string>(user.password);
  record.created = kCreatedBanner;
  if (config.stripSeenBys)
    std::erase_if(record.seenBy, [&](const NodeAddress& a) { return a.zone != area.aka.zone; });
  return record;
}

// Appends one entry; on any failure the archive is cut back to where the
// entry began, so later entries (also of a later run) stay readable.
bool AppendEntry(Env& env, Log& log, OpenArchive& open, const TicInfo& record, BufFile& data,
                 uint32_t length) {
  BufFile& archive = open.file;
  const int64_t entryStart = archive.Size();
  uint32_t size = ZrpPutHeaderItems(archive, record);
  size += ZrpPutEndOfHeader(archive, length);
  const int64_t dataStart = data.Position();
  data.Seek(dataStart, SeekOrigin::kStart);  // empties the read buffer: the copy uses the handle
  int64_t copied = 0;
  if (data.handle() && archive.handle() && !archive.WriteFailed())
    copied = env.CopyData(*data.handle(), *archive.handle(), length);
  data.Seek(dataStart, SeekOrigin::kStart);
  if (archive.WriteFailed() || copied != length) {
    // The archive is closed after this; an entry that cannot be cut away
    // reads as one cut off, and the entries before it stay whole.
    if (archive.handle()) (void)archive.handle()->Truncate(entryStart);
    log.Message("Can't write to ZRP-Archive %s", open.path.c_str());
    return false;
  }
  Count(open.size, size);
  Count(open.size, length);
  return true;
}

void CloseArchive(RunContext& run, OutboundSession& out, const User& user) {
  OpenArchive& open = out.ArchiveOf(user);
  open.file.Close();
  ReleaseBusyFlag(out, BusyFlagName(run.config, user), open.path);
}

}  // namespace

std::optional<int64_t> ZrpWholeLength(BufFile& archive) {
  archive.Seek(0, SeekOrigin::kStart);
  if (ZrpReadVersion(archive) != ZrpVersionCheck::kAccepted) return std::nullopt;
  const ZrpReport quiet = [](const std::string&) {};
  for (;;) {
    const int64_t entryStart = archive.Position();
    ZrpEntryHeader entry = ZrpReadEntry(archive, quiet);
    std::optional<uint32_t> length;
    if (entry.status == ZrpEntryStatus::kEntry) length = ZrpReadDataLength(archive);
    if (archive.ReadFailed()) return std::nullopt;
    // Our own writer made every entry: one that reads as damaged is the
    // last one, cut where a length had begun.
    if (entry.status != ZrpEntryStatus::kEntry || !length) return entryStart;
    ZrpSkipData(archive, *length);
  }
}

bool ZrpReopen(RunContext& run, OutboundSession& out, User& user) {
  out.ArchiveOf(user).size = 0;
  if (!run.config.mailerBase.empty()) return ReopenFromFlowFile(run, out, user);
  return ReopenFromNetmail(run, out, user);
}

PackResult ZrpWriter::ZrpAddFile(RunContext& run, OutboundSession& out, TicInfo& tic, Area& area,
                                 User& user, BufFile& data, uint32_t length) {
  const uint32_t maxSize = run.config.maxArchiveSize;
  if (!out.HasOpenArchive(user) && maxSize != 0) ZrpReopen(run, out, user);
  if (!out.HasOpenArchive(user) && !CreateArchive(run, out, area, user))
    return PackResult::kNotPacked;
  OpenArchive& open = out.ArchiveOf(user);
  if (!AppendEntry(run.env, run.log, open, ArchivedRecord(run.config, tic, area, user), data,
                   length)) {
    CloseArchive(run, out, user);
    return PackResult::kNotPacked;
  }
  if (maxSize != 0 && open.size >= maxSize) CloseArchive(run, out, user);
  return PackResult::kPacked;
}

bool ZrpWriter::HoldsFile(RunContext& run, OutboundSession& out, const User& user,
                          const TicInfo& tic) {
  (void)out;
  for (const std::string& archive : AttachedArchives(run, user))
    if (ArchiveHolds(run.env, archive, tic)) return true;
  return false;
}

std::optional<std::vector<TicInfo>> ZrpWriter::ArchivedRecords(RunContext& run,
                                                                const std::string& path) {
  ArchivedEntries read = ReadArchivedEntries(run.env, path);
  if (!read.whole) return std::nullopt;
  return std::move(read.records);
}

void ZrpWriter::RepairArchives(RunContext& run) {
  const std::string& holdDir = run.config.holdDir;
  for (const DirEntry& entry :
       run.env.Search(holdDir, "*" + std::string(kArchiveExtension), SearchKind::kFilesOnly))
    if (IsTrustedArchive(run, holdDir + entry.name))
      CutUnfinishedEntry(run.env, run.log, holdDir + entry.name);
}

}  // namespace qv
