#include "archive/zorp_scan.h"

#include <set>
#include <string>

#include "archive/zrp_format.h"
#include "core/refused_symlink.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/areas/data_file.h"
#include "tic/control/send_record.h"
#include "tic/control/tic_writer.h"
#include "core/own_names.h"
#include "tic/intake/inbound_file.h"
#include "tic/intake/inbound_scan.h"
#include "tic/intake/intake_dirs.h"
#include "tic/intake/kept_pair.h"
#include "tic/sending/send_steps.h"

namespace qv {

namespace {

// How an archive ends once its entries are handled: deleted, or kept under
// its ".BAD" name when part of it could not be taken in (a damaged entry, one
// whose data are cut off, one without a file name, or one that cannot be kept
// in the inbound), so nothing of it is lost.
// kLeave: an entry could not begin its sending (a full disk); the archive
// stays as it is for a later run, which skips the entries taken in already.
enum class ArchiveEnd { kDelete, kKeep, kLeave };

// An entry that failed a check whose KillOnError flag is clear stays for the
// sysop as a ".BAD" control file and its data file, in a directory of their
// own (where no file of the inbound is ever replaced, and no control file
// can claim the data). Data that could not be written out (a full disk)
// exist only in the archive: false, and the entry stays in the archive
// instead. So it does when its control file cannot be written: a data file
// alone would be nobody's.
bool KeepEntry(RunContext& run, BufFile& archive, const TicInfo& tic, const std::string& name,
               uint32_t length) {
  const std::optional<std::string> dir = MakeKeptDirectory(run, StemOf(name));
  if (!dir) return false;
  const std::string dataPath = *dir + name;
  if (WriteKeptTic(run, tic, dataPath) &&
      CopyFileData(run, archive, length, dataPath, tic.date) == CopyStatus::kOk) {
    run.log.Message("  kept in %s", dir->c_str());
    return true;
  }
  RemoveKeptDirectory(run.env, *dir);
  return false;
}

// The archive entries a sending record names: taken in by a run that was
// killed before the archive was gone.
std::set<std::string> EntriesTakenIn(RunContext& run) {
  std::set<std::string> origins;
  for (const SendRecord& record : ReadSendRecords(run)) origins.insert(record.arrivedAs);
  return origins;
}

// Entries from a system that is no User, or with a password that is not the
// sender's, are never written out one by one: whoever sent them is nobody the
// node trusts to fill its inbound. They stay in the archive, counted.
struct RefusedEntries {
  uint32_t unknownSystem = 0;
  uint32_t wrongPassword = 0;
  uint32_t total() const { return unknownSystem + wrongPassword; }
};

// Counts an entry of a refused sender; true when the archive must keep it.
bool RefuseSender(RunContext& run, TicResult result, RefusedEntries& refused) {
  if (result == kTicUnknownSystem) {
    ++refused.unknownSystem;
    ++run.stats.unknownSystem;
  } else {
    ++refused.wrongPassword;
    ++run.stats.badPassword;
  }
  return !run.config.killOnError[result];
}

// One line for all of them, however many there are.
void LogRefusedEntries(Log& log, const std::string& path, const RefusedEntries& refused) {
  if (refused.total() == 0) return;
  log.Message(
      "Archive '%s': %u entries from unknown systems and %u with wrong passwords "
      "not taken in",
      path.c_str(), refused.unknownSystem, refused.wrongPassword);
}

ArchiveEnd TakeInEntries(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                         BufFile& archive, const std::string& path, RefusedEntries& refused) {
  const ZrpReport report = [&run](const std::string& message) { run.log.Line(message); };
  const std::set<std::string> takenIn = EntriesTakenIn(run);
  ArchiveEnd end = ArchiveEnd::kDelete;
  for (;;) {
    const int64_t entryStart = archive.Position();
    // A header cut off ends the archive like its end: the entries before it
    // are complete, the cut one holds no data. It is logged all the same, or
    // the files the archive should have held would vanish without a word. A
    // damaged header (an item of a length no writer makes) is not guessed at:
    // the entry and all after it stay in the archive.
    ZrpEntryHeader entry = ZrpReadEntry(archive, report);
    std::optional<uint32_t> length;
    if (entry.status == ZrpEntryStatus::kEntry) length = ZrpReadDataLength(archive);
    // A read error is no end of the archive: what follows it is kept.
    if (archive.ReadFailed()) {
      run.log.Message("Can't read archive '%s'", path.c_str());
      return ArchiveEnd::kKeep;
    }
    if (entry.status == ZrpEntryStatus::kDamaged) {
      run.log.Message("Damaged entry in archive '%s'", path.c_str());
      return ArchiveEnd::kKeep;
    }
    if (entry.status == ZrpEntryStatus::kCut)
      run.log.Message("Archive '%s' is cut off", path.c_str());
    if (entry.status != ZrpEntryStatus::kEntry) return end;
    if (!length) {
      run.log.Message("Archive '%s' is cut off", path.c_str());
      return ArchiveEnd::kKeep;
    }
    TicInfo& tic = entry.tic;
    std::string name;
    if (!tic.file || !SafeBaseName(*tic.file, name)) {
      run.log.Message("Entry without file name in archive '%s'", path.c_str());
      end = ArchiveEnd::kKeep;
    } else if (takenIn.count(ArchiveEntryOrigin(path, entryStart))) {
      run.log.Message("File '%s' of archive '%s' was taken in already", name.c_str(),
                      path.c_str());
    } else if (const TicResult sender = CheckSender(run.config, tic); sender != kTicOk) {
      if (RefuseSender(run, sender, refused)) end = ArchiveEnd::kKeep;
    } else {
      Arrival arrival;
      arrival.origin = ArchiveEntryOrigin(path, entryStart);
      arrival.shownAs = "archive " + BaseNameOf(path);
      const TicResult result =
          ProcessInboundFile(run, out, announcements, tic, archive, *length, arrival);
      if (result == kTicRetryLater) return ArchiveEnd::kLeave;
      if (!run.config.killOnError[result] && !KeepEntry(run, archive, tic, name, *length))
        end = ArchiveEnd::kKeep;
    }
    ZrpSkipData(archive, *length);
    // The entries taken in so far are on disk before more are: a batch of a
    // large archive stays small.
    if (run.batch.full() && CommitBatch(run, out) != BatchCommit::kCommitted)
      return ArchiveEnd::kLeave;
  }
}

// An archive kept for the sysop holds the passwords of its entries.
void KeepArchive(RunContext& run, const std::string& path) {
  if (RenameToBad(run.env, path)) CloseToOthers(run, BadName(path));
}

// False when what was taken in could not be put on disk: the archive stays
// as it came, and no more is taken in.
bool TakeInArchive(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                   const std::string& path) {
  BufFile archive = BufFile::Open(run.env, path, OpenMode::kRead);
  if (!archive.IsOpen()) {
    if (archive.status() == OpenStatus::kHeld) return true;  // still arriving
    RefusedSymlink(run.log, archive.status(), path);
    KeepArchive(run, path);
    run.log.Message("Couldn't access archive '%s'", path.c_str());
    return true;
  }
  switch (ZrpReadVersion(archive)) {
    case ZrpVersionCheck::kAccepted:
      break;
    case ZrpVersionCheck::kNewer:
      archive.Close();
      KeepArchive(run, path);
      run.log.Message("Archive '%s' has newer version than QUARVELT", path.c_str());
      run.status.Add("    Archive '%s' has newer version", path.c_str());
      return true;
    case ZrpVersionCheck::kMissing:
      // Too short to hold even the version word: no archive of ours.
      archive.Close();
      KeepArchive(run, path);
      run.log.Message("Couldn't access archive '%s'", path.c_str());
      return true;
  }
  RefusedEntries refused;
  const ArchiveEnd end = TakeInEntries(run, out, announcements, archive, path, refused);
  archive.Close();
  LogRefusedEntries(run.log, path, refused);
  // The archive goes only once what its entries wrote is on disk.
  if (end == ArchiveEnd::kLeave || CommitBatch(run, out) != BatchCommit::kCommitted) return false;
  if (end == ArchiveEnd::kKeep) {
    KeepArchive(run, path);
  } else if (!RemoveIfThere(run.env, path)) {
    // Taken in again by the next run, every entry would go out once more: the
    // archive is kept out of the way under its ".BAD" name.
    run.log.Message("Couldn't remove archive '%s'", path.c_str());
    KeepArchive(run, path);
  }
  // The records of its entries go once it is gone; until then they tell a
  // later run which entries it took in.
  if (!FileExists(run.env, path)) ForgetArchiveRecords(run, path);
  return true;
}

// Whether the archive at path holds an entry of the name (in any letter
// case) whose data are size bytes long; its headers are read, its data
// skipped.
bool ArchiveHolds(Env& env, const std::string& path, const std::string& name, uint64_t size) {
  BufFile archive = BufFile::Open(env, path, OpenMode::kRead);
  if (!archive.IsOpen() || ZrpReadVersion(archive) != ZrpVersionCheck::kAccepted) return false;
  for (;;) {
    const ZrpEntryHeader entry = ZrpReadEntry(archive, [](const std::string&) {});
    if (entry.status != ZrpEntryStatus::kEntry) return false;
    const std::optional<uint32_t> length = ZrpReadDataLength(archive);
    if (!length || archive.ReadFailed()) return false;
    std::string entryName;
    if (*length == size && entry.tic.file && SafeBaseName(*entry.tic.file, entryName) &&
        EqualsNoCase(entryName, name))
      return true;
    ZrpSkipData(archive, *length);
  }
}

// The hook a new area's directory asks while archives are taken in: an
// entry a stopped run stored there is no file of somebody else's.
class ArchivesWaiting {
 public:
  explicit ArchivesWaiting(RunContext& run) : run_(run) {
    run_.waitsInAnArchive = [&run](const std::string& name, uint64_t size) {
      for (const DirEntry& entry : ArrivedFiles(run.env, run.config.inbound, kZrpPattern))
        if (ArchiveHolds(run.env, run.config.inbound + entry.name, name, size)) return true;
      return false;
    };
  }
  ~ArchivesWaiting() { run_.waitsInAnArchive = nullptr; }
  ArchivesWaiting(const ArchivesWaiting&) = delete;
  ArchivesWaiting& operator=(const ArchivesWaiting&) = delete;

 private:
  RunContext& run_;
};

}  // namespace

void ZorpScan(RunContext& run, OutboundSession& out, AnnounceQueue& announcements) {
  if (!CheckIntakeDirs(run).ready) return;
  const ArchivesWaiting waiting(run);
  CompleteOpenSends(run, out);
  const std::string& inbound = run.config.inbound;
  for (const DirEntry& entry : ArrivedFiles(run.env, inbound, kZrpPattern))
    if (run.intakeStopped || !TakeInArchive(run, out, announcements, inbound + entry.name))
      return;
}

}  // namespace qv
