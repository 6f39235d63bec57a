#include "tic/intake/inbound_scan.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/refused_symlink.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/name_index.h"
#include "platform/wildcard.h"
#include "tic/control/tic_reader.h"
#include "core/own_names.h"
#include "tic/intake/inbound_file.h"
#include "tic/intake/intake_dirs.h"
#include "tic/intake/kept_pair.h"
#include "tic/outbound/attach_messages.h"

namespace qv {

namespace {

struct DataFile {
  std::string path;
  BufFile stream;
  uint32_t length = 0;
  int64_t modified = 0;
};

// kAbsent: nothing of that name (yet); kMissing: something that is no file
// of data stands there.
enum class DataOpen { kOpen, kHeld, kAbsent, kMissing };

// The data file named by the control file, found without regard to letter
// case. A file that is no regular file or too long for the 32-bit length of
// the record counts as missing. What is checked is the file that was opened,
// not whatever its name stood for a moment before.
DataOpen OpenDataFile(Env& env, Log& log, const std::string& path, DataFile& data) {
  data.path = path;
  data.stream = BufFile::Open(env, data.path, OpenMode::kRead);
  if (!data.stream.IsOpen()) {
    switch (data.stream.status()) {
      case OpenStatus::kHeld:
        return DataOpen::kHeld;
      case OpenStatus::kMissing:
        return DataOpen::kAbsent;
      case OpenStatus::kSymlink:
        // A link that leads nowhere is no file yet: its control file waits.
        if (!env.Stat(data.path)) return DataOpen::kAbsent;
        RefusedSymlink(log, OpenStatus::kSymlink, data.path);
        return DataOpen::kMissing;
      default:
        return DataOpen::kMissing;  // a directory, or no right to read it
    }
  }
  // A pipe or device in the inbound has no length of its own to store, check
  // or send on; what it reads is up to whoever holds its other end.
  const std::optional<FileInfo> info = data.stream.handle()->Info();
  if (!data.stream.handle()->IsRegularFile() || !info || info->size > UINT32_MAX)
    return DataOpen::kMissing;
  data.length = static_cast<uint32_t>(info->size);
  data.modified = info->modified;
  return DataOpen::kOpen;
}

// What one pass over the inbound knows of it: the directories taking files
// in, the inbound's names (read once for the whole pass, so that a control
// file costs the same however many others wait beside it), and the data
// files kept for the sysop that could not be given a name of their own:
// no other control file of the pass may claim them.
struct InboundPass {
  explicit InboundPass(RunContext& run) : dirs(CheckIntakeDirs(run)), names(run.env) {}

  bool Withheld(const std::string& path) const { return withheld.count(FoldedCase(path)) != 0; }

  const IntakeDirs dirs;
  DirectoryNameIndex names;
  std::unordered_set<std::string> withheld;  // case folded
};

// The end of a control file after its result: both files deleted when the
// result's KillOnError flag is set (the data file first: a run killed in
// between leaves a control file without data, never data without its control
// file), else the control file kept as ".BAD" with its data file.
void Finish(RunContext& run, InboundPass& pass, TicResult result, const std::string& ticPath,
            const std::string& dataPath) {
  if (run.config.killOnError[result]) {
    // A file left behind is told of: the sysop finds it without its partner
    // (a control file the next run keeps as ".BAD" for want of its data).
    for (const std::string& path : {dataPath, ticPath})
      if (!path.empty() && !RemoveIfThere(run.env, path))
        run.log.Message("Couldn't remove %s", path.c_str());
  } else if (!KeepBadPair(run, ticPath, dataPath)) {
    pass.withheld.insert(FoldedCase(dataPath));
  }
}

constexpr int64_t kSecondsPerDay = 86400;

// A session cut short leaves a control file whose data file comes with the
// next one; files also arrive in any order. The control file waits for it
// up to MaxDataWait days, counted from its own arrival.
bool StillWaitsForData(RunContext& run, int64_t arrived) {
  return run.env.Now() - arrived < int64_t{run.config.maxDataWait} * kSecondsPerDay;
}

void NoDataFile(RunContext& run, InboundPass& pass, const std::string& ticPath, int64_t arrived,
                const std::string& name, DataOpen state) {
  if (state == DataOpen::kAbsent && StillWaitsForData(run, arrived)) {
    run.log.Message("Control file %s waiting for '%s'", BaseNameOf(ticPath).c_str(),
                    name.c_str());
    return;
  }
  run.log.Message("Control file %s names no file of the inbound: '%s'", ticPath.c_str(),
                  name.c_str());
  if (state == DataOpen::kAbsent)
    run.log.Message("  waited longer than %u days (MaxDataWait) for it",
                    static_cast<unsigned>(run.config.maxDataWait));
  Finish(run, pass, kTicNoData, ticPath, "");
}

// An area whose directories are not there takes no file now; the pair
// waits in the inbound for a run that can finish it.
bool AreaTakesFiles(RunContext& run, const IntakeDirs& dirs, const TicInfo& tic,
                    const std::string& ticPath) {
  const Area* area = tic.area ? run.config.FindArea(*tic.area) : nullptr;
  if (!area || dirs.Takes(area)) return true;
  run.log.Message("Control file %s for area '%s' left in the inbound",
                  BaseNameOf(ticPath).c_str(), area->tag.c_str());
  return false;
}

// Files taken in whose control files wait for the batch's flush before they
// go. Until then a kill leaves them with their open sending records, as one
// between the record and the removal always could: the next run completes
// the records and clears what arrived.
struct TakenIn {
  TicResult result;
  std::string ticPath;
  std::string dataPath;
  Arrival arrival;
};

// The end of one file taken in without a record: nothing it wrote needs to
// be on disk first.
void FinishTakenIn(RunContext& run, InboundPass& pass, const TakenIn& file) {
  Finish(run, pass, file.result, file.ticPath, file.dataPath);
}

// What goes once a taken-in file's copy and record are on disk: the data
// file, then the control file (a run stopped in between leaves a control
// file without data, never data without its control file). The batch's
// records go after every arrival (see WriteBatch::removedLast).
std::vector<std::string> Departures(const TakenIn& file) { return {file.dataPath, file.ticPath}; }

// The files of the run's batch that TICK took in, so that a second control
// file naming a data file of the batch waits until it is gone.
class Batch {
 public:
  Batch(RunContext& run, OutboundSession& out) : run_(run), out_(out) {}
  ~Batch() { Commit(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  void Add(TakenIn file) {
    dataFiles_.insert(FoldedCase(file.dataPath));
    run_.batch.removals.push_back(Departures(file));
    if (run_.batch.full()) Commit();
  }
  // Whether a file of the batch waiting for its flush is path (in any
  // letter case): a second control file naming it must find it gone.
  bool Holds(const std::string& path) const { return dataFiles_.count(FoldedCase(path)) != 0; }

  // Commits the run's batch: the lists it changed are written and what it
  // wrote is flushed before what arrived goes. A write or flush that fails
  // leaves everything as a kill would, and the run takes in no more files
  // (the disk is full or failing): the next run completes it.
  void Commit() {
    // A batch that failed stops the intake (see StopIntake).
    (void)CommitBatch(run_, out_);
    dataFiles_.clear();
  }

 private:
  RunContext& run_;
  OutboundSession& out_;
  std::unordered_set<std::string> dataFiles_;  // of the batch, case folded
};

// Whether address is one of this system's: its main address or the address
// of one of its areas.
bool IsThisSystem(const Config& config, const NodeAddress& address) {
  const int16_t mainZone = config.address.zone;
  if (SameSystem(address, config.address, mainZone)) return true;
  return std::any_of(config.areas.begin(), config.areas.end(), [&](const auto& area) {
    return SameSystem(address, area->aka, mainZone);
  });
}

// A control file whose To line names another system is not for this one:
// its password is no link's with this system, and its data file may be the
// one a control file for this system names. It is kept aside as ".BAD",
// where no later run takes it again, and its data file stays where it is.
bool LeftForAnotherSystem(RunContext& run, const TicInfo& tic, const PairToTakeIn& pair) {
  if (tic.to == kNoAddress || IsThisSystem(run.config, tic.to)) return false;
  const std::string& ticPath = pair.ticPath;
  run.log.Message("Control file %s is for %s, not for this system; kept as %s",
                  BaseNameOf(ticPath).c_str(), FormatAddress(tic.to).c_str(),
                  BaseNameOf(pair.kept ? ticPath : BadName(ticPath)).c_str());
  if (!pair.kept) KeepBadPair(run, ticPath, "");
  return true;
}

// Whether the pair that cannot be taken in is a kept one, which stays as it
// is (logged): nothing of it is renamed, moved or written again.
bool StaysKept(RunContext& run, const PairToTakeIn& pair) {
  if (pair.kept) run.log.Message("  still kept in %s", pair.dataDir.c_str());
  return pair.kept;
}

void TickOne(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
             InboundPass& pass, Batch& batch, const PairToTakeIn& pair) {
  const std::string& ticPath = pair.ticPath;
  // Size and Date come from the data file itself, below.
  std::optional<TicInfo> tic = ReadControlFile(run, ticPath);
  if (!tic) return;  // unreadable: left for a later run
  if (LeftForAnotherSystem(run, *tic, pair)) return;

  std::string name;
  if (!tic->file || !SafeBaseName(*tic->file, name)) {
    run.log.Message("Control file %s names no file a list could name: '%s'",
                    BaseNameOf(ticPath).c_str(), tic->file.value_or("").c_str());
    if (!StaysKept(run, pair)) KeepBadPair(run, ticPath, "");
    return;
  }

  if (IsControlFileName(name)) {
    run.log.Message("  File '%s' is a control file or an archive of them, not data", name.c_str());
    if (!StaysKept(run, pair)) Finish(run, pass, kTicNoData, ticPath, "");
    return;
  }

  const std::string dataPath = pass.names.ExistingPath(pair.dataDir, name);
  if (pass.Withheld(dataPath)) {
    run.log.Message("  File '%s' is kept for the sysop, not data of %s", name.c_str(),
                    BaseNameOf(ticPath).c_str());
    Finish(run, pass, kTicNoData, ticPath, "");
    return;
  }
  if (batch.Holds(dataPath)) batch.Commit();
  DataFile data;
  const DataOpen state = OpenDataFile(run.env, run.log, dataPath, data);
  switch (state) {
    case DataOpen::kHeld:
      // Still arriving: a later run sees it again.
      run.log.Message("Control file %s left for a later run: %s is held by another program",
                      BaseNameOf(ticPath).c_str(), BaseNameOf(data.path).c_str());
      return;
    case DataOpen::kAbsent:
    case DataOpen::kMissing:
      if (pair.kept)
        run.log.Message("Control file %s names no file kept with it: '%s'", ticPath.c_str(),
                        name.c_str());
      if (!StaysKept(run, pair)) NoDataFile(run, pass, ticPath, pair.arrived, name, state);
      return;
    case DataOpen::kOpen:
      break;
  }
  if (!AreaTakesFiles(run, pass.dirs, *tic, ticPath)) return;

  // The real file wins over what the control file says.
  tic->size = data.length;
  tic->date = data.modified;
  Arrival arrival;
  arrival.origin = ticPath;
  arrival.dataFile = data.path;
  arrival.shownAs = (pair.kept ? "kept control file " : "control file ") + BaseNameOf(ticPath);
  const TicResult result =
      ProcessInboundFile(run, out, announcements, *tic, data.stream, data.length, arrival);
  data.stream.Close();
  if (result == kTicRetryLater) return;
  TakenIn file{result, ticPath, data.path, std::move(arrival)};
  // Only a file with a sending record waits for the flush; the end of any
  // other needs nothing on disk first.
  if (!file.arrival.record.empty())
    batch.Add(std::move(file));
  else if (!StaysKept(run, pair))
    FinishTakenIn(run, pass, file);
}

std::vector<DirEntry> InArrivalOrder(std::vector<DirEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
    return a.written != b.written ? a.written < b.written : a.name < b.name;
  });
  return entries;
}

}  // namespace

std::vector<DirEntry> ArrivedFiles(Env& env, const std::string& dir, const std::string& pattern) {
  return InArrivalOrder(env.Search(dir, pattern, SearchKind::kFilesOnly));
}

void TakeInPairs(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                 const std::function<std::vector<PairToTakeIn>()>& pairsToTake) {
  InboundPass pass(run);
  if (!pass.dirs.ready) return;
  CompleteOpenSends(run, out);
  Batch batch(run, out);
  for (const PairToTakeIn& pair : pairsToTake()) {
    if (run.intakeStopped) break;
    TickOne(run, out, announcements, pass, batch, pair);
  }
  batch.Commit();
}

void TickScan(RunContext& run, OutboundSession& out, AnnounceQueue& announcements) {
  const std::string& inbound = run.config.inbound;
  TakeInPairs(run, out, announcements, [&] {
    std::vector<PairToTakeIn> pairs;
    for (const DirEntry& entry : ArrivedFiles(run.env, inbound, "*.TIC"))
      pairs.push_back({inbound + entry.name, inbound, entry.written});
    return pairs;
  });
}

}  // namespace qv
