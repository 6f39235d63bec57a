#include "tic/intake/inbound_file.h"

#include <string>

#include "core/own_names.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/areas/data_file.h"
#include "tic/areas/dupe_list.h"
#include "tic/areas/files_bbs.h"
#include "tic/areas/files_bbs_lines.h"
#include "tic/areas/new_area.h"
#include "tic/areas/pass_through.h"
#include "tic/areas/stored_name.h"
#include "tic/descriptions/archive_description.h"
#include "tic/sending/send_steps.h"

namespace qv {

namespace {

// Each check logs its own line and counts; the first one that fails ends the
// procedure with its code.
TicResult Refuse(Log& log, TicResult code, uint16_t* counter, const std::string& line) {
  log.Line(line);
  if (counter) ++*counter;
  return code;
}

std::string AddressText(const NodeAddress& address) { return FormatAddress(address); }

bool PasswordMatches(const TicInfo& tic, const User& user) {
  return tic.pw && EqualsNoCase(*tic.pw, user.password);
}

bool CrcMatches(const Area& area, const TicInfo& tic, BufFile& data, uint32_t length) {
  if (!(area.options & kAreaCheckCrc) || tic.crc == kNoCrc) return true;
  return FileCrc32(data, length) == tic.crc;
}

TicResult StoreFailed(RunContext& run) {
  run.log.Line("  Couldn't move file (disk full?)");
  if (run.stats.diskFull == 0) run.status.AddLine("    Oops, disk full?");
  ++run.stats.diskFull;
  return kTicDiskFull;
}

// Names of the area's own files: an arriving file of that name would
// overwrite the list or a half-written copy; and those of control files,
// which a file stored and sent on would be taken for (a link's archive
// entry may name any file).
bool IsReservedName(const std::string& name) {
  const StoredNameFault fault = StoredNameFaultOf(name);
  return fault == StoredNameFault::kControlFile || fault == StoredNameFault::kReserved;
}

// Without its record nothing of the sending may begin: the file stays
// where it arrived, and a later run with room on the disk takes it in anew.
TicResult NoRecord(RunContext& run) {
  run.log.Line("  Couldn't begin sending it (disk full?); it waits for a later run");
  if (run.stats.diskFull == 0) run.status.AddLine("    Oops, disk full?");
  ++run.stats.diskFull;
  StopIntake(run);
  return kTicRetryLater;
}

// A copy that could not be written (a full disk, an I/O error) says
// nothing against the file: it stays as it came for a later run, and this
// run takes in nothing more. Only a sysop whose KillOnError names DiskFull
// has such a file dropped.
TicResult CopyFailed(RunContext& run) {
  if (run.config.killOnError[kTicDiskFull]) return StoreFailed(run);
  run.log.Line("  Couldn't move file (disk full?); it waits for a later run");
  if (run.stats.diskFull == 0) run.status.AddLine("    Oops, disk full?");
  ++run.stats.diskFull;
  StopIntake(run);
  return kTicRetryLater;
}

TicResult ReservedName(RunContext& run, const std::string& name) {
  run.log.Line("  Couldn't move file: " + StoredNameFaultText(StoredNameFaultOf(name), name));
  ++run.stats.diskFull;
  return kTicDiskFull;
}

// A name with a blank in it would be listed as a file of its first word
// (KILL would delete that file, SEND would send it), one that begins with
// '|' as part of the entry above it; a netmail attach names files by words
// between blanks.
TicResult UnlistableName(RunContext& run, const std::string& name) {
  run.log.Line("  Couldn't move file: " + StoredNameFaultText(StoredNameFault::kUnlistable, name));
  ++run.stats.diskFull;
  return kTicDiskFull;
}

// A stored file counts as error free only once it is listed and recorded;
// the sysop is told what is missing (its open sending record has a later
// run try again).
void CountStored(RunContext& run, const Area& area, const TicInfo& tic, const Arrival& arrival) {
  if (arrival.listed && arrival.recorded) {
    ++run.stats.errorFree;
    return;
  }
  ++run.stats.storedIncomplete;
  const char* missing = !arrival.listed && !arrival.recorded ? "FILES.BBS entry and dupe record"
                        : !arrival.listed                    ? "FILES.BBS entry"
                                                             : "dupe record";
  const std::string text = Format("  File '%s' in area '%s' stored without its %s",
                                  tic.file.value_or("").c_str(), area.tag.c_str(), missing);
  run.log.Line(text);
  run.status.AddLine(text);
}

}  // namespace

TicResult CheckSender(const Config& config, const TicInfo& tic) {
  const User* user = config.FindUser(tic.from);
  if (!user) return kTicUnknownSystem;
  return PasswordMatches(tic, *user) ? kTicOk : kTicWrongPassword;
}

TicResult ProcessInboundFile(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                             TicInfo& tic, BufFile& data, uint32_t length, Arrival& arrival) {
  RunStats& stats = run.stats;
  run.log.Message("Processing file '%s' in area '%s' (%s)", tic.file.value_or("").c_str(),
                  tic.area.value_or("").c_str(), arrival.shownAs.c_str());

  User* user = run.config.FindUser(tic.from);
  if (!user)
    return Refuse(run.log, kTicUnknownSystem, &stats.unknownSystem,
                  "  is from unknown system " + AddressText(tic.from));
  if (!PasswordMatches(tic, *user))
    return Refuse(run.log, kTicWrongPassword, &stats.badPassword,
                  "  passwords don't match (from " + AddressText(tic.from) + ")");

  Area* area = FindOrCreateArea(run, tic, *user);
  if (!area) return kTicUnknownArea;

  const Link* link = area->FindLink(*user);
  if (!link)
    return Refuse(run.log, kTicInactiveUser, &stats.inactiveUser,
                  "  User " + AddressText(user->address) + " is not active in area");
  if (!(link->flags & kLinkSends))
    return Refuse(run.log, kTicRcvOnlyUser, &stats.recvOnlyUser,
                  "  User " + AddressText(user->address) + " may not send in area");

  const bool crcMatches = CrcMatches(*area, tic, data, length);
  // Control files sent on carry the file's real CRC (downlinks that check
  // would refuse all bits set), and the duplicate list is keyed by it.
  if (crcMatches && tic.crc == kNoCrc) tic.crc = FileCrc32(data, length);
  // A read error leaves the CRC of what was read, which says nothing of the
  // file (that of nothing is 0, which a control file may well claim).
  if (data.ReadFailed()) {
    run.log.Line("  Can't read the file; it waits for a later run");
    return kTicRetryLater;
  }
  if (!crcMatches) return Refuse(run.log, kTicBadCrc, &stats.badCrc, "  File has bad CRC");

  const bool dupeCheck = area->options & kAreaDupeCheck;
  DupeBuffer dupes;
  if (dupeCheck && DupeLookup(run, *area, tic.crc, length, dupes))
    return Refuse(run.log, kTicDupeFile, &stats.duplicate, "  File is duplicate");

  if (area->passThrough() && run.config.passThru.empty())
    return Refuse(run.log, kTicNoPassThru, nullptr,
                  "  Area is pass-thru, but no PassThru-Dir defined???");

  // A file that came without a description takes the one its archive
  // carries, before the list, the records and the control files sent on
  // are made from the record.
  TakeArchiveDescription(run.log, tic, data, length);

  // Only the last part of the name is ever joined to a directory, and a name
  // that would leave the directory is never stored. A file of the area whose
  // name differs only in letter case is the same file to the senders: it is
  // replaced under its own name, so the list, earlier attaches and the new
  // one all name the one file. A waiting pass-through file may be another
  // area's and is never replaced.
  // A safe long name is the name the file is stored, listed and sent under.
  std::string name;
  std::optional<std::string> given = StoredFileName(tic);
  // A long name no list could name stands back for the file's own name.
  if (given && given == tic.longName && !IsListableName(*given)) given = tic.file;
  if (!given || !SafeBaseName(*given, name)) return StoreFailed(run);
  if (!IsListableName(name)) return UnlistableName(run, name);
  const std::optional<std::string> stored =
      area->path ? run.areaNames.ExistingPath(*area->path, name) : PassThroughTarget(run, name);
  if (!stored) return StoreFailed(run);
  const std::string& target = *stored;
  name = BaseNameOf(target);
  if (IsReservedName(name)) return ReservedName(run, name);
  // The list and the control files sent on name the file as it is stored,
  // never a path the sender wrote. A long name that was not used (it had a
  // directory part, or "..") is not sent on either.
  const bool longNameUsed = tic.longName && given == tic.longName;
  tic.file = name;
  if (longNameUsed)
    tic.longName = name;
  else
    tic.longName.reset();
  // A data file that leaves the inbound with its control file is stored as
  // it is, not copied; an entry of an archive always is.
  const bool arrivedAlone = !arrival.dataFile.empty() && run.config.killOnError[kTicOk];
  // A data file's copy is readable by nobody the file itself keeps out; an
  // archive's entry is a new file.
  const CopyBits bits =
      arrival.dataFile.empty() ? CopyBits::kNewFile : CopyBits::kNoWiderThanSource;
  const CopyStatus store = arrivedAlone ? StoreArrivedFile(run, data, length, target, tic.date)
                                        : CopyFileData(run, data, length, target, tic.date, bits);
  if (store != CopyStatus::kOk) return CopyFailed(run);
  if (area->path) run.areaNames.Added(*area->path, name);

  arrival.from = user->address;
  if (SendStoredFile(run, out, *area, tic, target, length, dupeCheck, arrival) !=
      SendStart::kStarted)
    return NoRecord(run);
  stats.totalBytes += length;
  CountStored(run, *area, tic, arrival);
  if (area->options & kAreaAnnounce)
    AnnounceFile(run, announcements, tic, *area, arrival.record);

  if (run.config.logFilesToSysop)
    run.status.Add("%-13s%-50s", name.c_str(), FileDescription(tic).c_str());
  return kTicOk;
}

}  // namespace qv
