#include "tic/inbound_scan.h"

#include <optional>
#include <string>

#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/bad_name.h"
#include "tic/inbound_file.h"
#include "tic/kept_pair.h"
#include "tic/refused_link.h"
#include "tic/tic_reader.h"

namespace qv {

namespace {

struct DataFile {
  std::string path;
  BufFile stream;
  uint32_t length = 0;
  int64_t modified = 0;
};

enum class DataOpen { kOpen, kHeld, kMissing };

// The data file named by the control file, found without regard to letter
// case. A file that is no regular file or too long for the 32-bit length of
// the record counts as missing.
DataOpen OpenDataFile(RunContext& run, const std::string& name, DataFile& data) {
  Env& env = run.env;
  data.path = ExistingPathNoCase(env, run.config.inbound, name);
  const auto info = env.Stat(data.path);
  if (info && (info->isDirectory || info->size > UINT32_MAX)) return DataOpen::kMissing;
  data.stream = BufFile::Open(env, data.path, OpenMode::kRead);
  if (!data.stream.IsOpen()) {
    RefusedLink(run, data.stream.status(), data.path);
    return data.stream.status() == OpenStatus::kHeld ? DataOpen::kHeld : DataOpen::kMissing;
  }
  // A pipe or device in the inbound has no length of its own to store, check
  // or send on; what it reads is up to whoever holds its other end.
  if (!data.stream.handle()->IsRegularFile()) return DataOpen::kMissing;
  const auto opened = env.Stat(data.path);
  if (!opened) return DataOpen::kMissing;
  data.length = static_cast<uint32_t>(data.stream.Size());
  data.modified = opened->modified;
  return DataOpen::kOpen;
}

// Control files (waiting, kept or of an archive) hold the passwords of links:
// a control file naming one as its data would have it stored and sent on.
bool IsControlFileName(const std::string& name) {
  return WildcardMatch("*.TIC", name) || WildcardMatch("*.BAD", name) ||
         WildcardMatch("*.ZR?", name);
}

// The end of a control file after its result: both files deleted when the
// result's KillOnError flag is set (the data file first: a run killed in
// between leaves a control file without data, never data without its control
// file), else the control file kept as ".BAD" with its data file.
void Finish(RunContext& run, TicResult result, const std::string& ticPath,
            const std::string& dataPath) {
  if (run.config.killOnError[result]) {
    // A file left behind is told of: the sysop finds it without its partner
    // (a control file the next run keeps as ".BAD" for want of its data).
    for (const std::string& path : {dataPath, ticPath})
      if (!path.empty() && !RemoveIfThere(run.env, path))
        run.log.Message("Couldn't remove %s", path.c_str());
  } else {
    KeepBadPair(run, ticPath, dataPath);
  }
}

void TickOne(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
             const std::string& ticPath) {
  std::optional<TicInfo> tic = ReadTicFile(run, ticPath);
  if (!tic) return;  // unreadable: left for a later run

  std::string name;
  if (!tic->file || !SafeBaseName(*tic->file, name)) {
    KeepBadPair(run, ticPath, "");
    return;
  }

  if (IsControlFileName(name)) {
    run.log.Message("  File '%s' is a control file or an archive of them, not data", name.c_str());
    Finish(run, kTicNoData, ticPath, "");
    return;
  }

  DataFile data;
  switch (OpenDataFile(run, name, data)) {
    case DataOpen::kHeld:
      return;  // still arriving: a later run sees it again
    case DataOpen::kMissing:
      run.log.Message("Control file %s names no file of the inbound: '%s'", ticPath.c_str(),
                      name.c_str());
      Finish(run, kTicNoData, ticPath, "");
      return;
    case DataOpen::kOpen:
      break;
  }

  // The real file wins over what the control file says.
  tic->size = data.length;
  tic->date = data.modified;
  Arrival arrival;
  arrival.origin = ticPath;
  arrival.dataFile = data.path;
  const TicResult result =
      ProcessInboundFile(run, out, announcements, *tic, data.stream, data.length, arrival);
  data.stream.Close();
  if (result == kTicRetryLater) return;
  Finish(run, result, ticPath, data.path);
  // The record goes only after what arrived: the other way round, a run
  // killed in between would take the file in and send it once more.
  if (arrival.complete && !FileExists(run.env, ticPath) &&
      !RemoveIfThere(run.env, arrival.recordPath))
    run.log.Message("Couldn't remove the sending record %s", arrival.recordPath.c_str());
}

}  // namespace

void TickScan(RunContext& run, OutboundSession& out, AnnounceQueue& announcements) {
  CompleteOpenSends(run, out);
  const std::string& inbound = run.config.inbound;
  // Each node's flag is made once for the whole pass.
  OutboundBatch batch(out, "TICK");
  for (const DirEntry& entry : run.env.Search(inbound, "*.TIC", SearchKind::kFilesOnly))
    TickOne(run, out, announcements, inbound + entry.name);
}

}  // namespace qv
