// HATCH of a file the area does not list yet, or anew: taken into the area
// from wherever it is, listed with its description and sent, in one durable
// step (the sending record names the list entry, the dupe entry, every link
// and the announcement).
#include <cstdint>

#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/actions/hatch_steps.h"
#include "tic/actions/listed_file.h"
#include "tic/areas/data_file.h"
#include "tic/areas/pass_through.h"
#include "tic/areas/stored_name.h"
#include "tic/descriptions/archive_description.h"
#include "tic/sending/send_steps.h"

namespace qv {

namespace {

constexpr uint64_t kMaxFileLength = 0xFFFFFFFF;

// A file as HATCH sends it: where it lies in the area (or PassThru), its
// bytes, and the path it was taken from (empty when the area had it).
struct HatchedFile {
  std::string stored;
  BufFile& data;
  uint32_t length = 0;
  uint32_t crc = 0;
  int64_t date = 0;  // its modification time, clock value
  std::string takenFrom;
};

HatchResult NotHatched(Log& log, const std::string& why) {
  log.ErrorLine(why);
  return HatchResult::kNotHatched;
}

HatchResult SendHatched(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                        Area& area, const HatchRequest& request, const HatchedFile& file) {
  TicInfo tic;
  tic.area = area.tag;
  tic.file = BaseNameOf(file.stored);
  if (request.desc) {
    tic.desc = *request.desc;
    tic.descLines = {*request.desc};
  }
  tic.ldesc = request.longDesc;
  tic.replaces = request.replaces;
  tic.crc = file.crc;
  tic.size = file.length;
  tic.date = file.date;
  tic.origin = area.aka;
  if (file.takenFrom.empty())
    run.log.Message("Hatching file %s", tic.file->c_str());
  else
    run.log.Message("Hatching file %s from %s", tic.file->c_str(), file.takenFrom.c_str());
  // Without a description of the sysop's the archive's own is the one.
  if (!request.described()) TakeArchiveDescription(run.log, tic, file.data, file.length);
  // Nothing arrived: the record names no arrival, and the sending counts in
  // no run statistics.
  Arrival arrival;
  if (SendStoredFile(run, out, area, tic, file.stored, file.length,
                     area.options & kAreaDupeCheck, arrival) != SendStart::kStarted)
    return NotHatched(run.log, "Couldn't hatch file " + *tic.file +
                                   ": no sending record could be written");
  if (area.options & kAreaAnnounce)
    AnnounceFile(run, announcements, tic, area, arrival.record);
  // A command file of many hatches goes out in batches (a failure is logged,
  // and what the batch did not finish waits in its records).
  if (run.batch.full()) (void)CommitBatch(run, out);
  return HatchResult::kHatched;
}

// What the area holds under the name a file would be stored under.
enum class AreaHolds { kNothing, kThisFile, kSameBytes, kAnotherFile };

AreaHolds WhatTheAreaHolds(Env& env, FileHandle& source, uint32_t length, uint32_t crc,
                           const std::string& target) {
  const std::optional<FileInfo> there = env.LinkStat(target);
  if (!there) return AreaHolds::kNothing;
  // A link or a directory under the name is no file of the area.
  if (!there->isRegular || there->isSymbolicLink) return AreaHolds::kAnotherFile;
  const std::optional<FileInfo> self = source.Info();
  if (self && self->device == there->device && self->inode == there->inode)
    return AreaHolds::kThisFile;
  if (there->size != length) return AreaHolds::kAnotherFile;
  BufFile held = BufFile::Open(env, target, OpenMode::kRead);
  return held.IsOpen() && FileCrc32(held, length) == crc ? AreaHolds::kSameBytes
                                                          : AreaHolds::kAnotherFile;
}

// Why name cannot be the name of the file in the area, if it cannot: it is
// checked as the name of an arriving file is.
std::optional<std::string> NameFault(const std::string& name) {
  std::string safe;
  if (!SafeBaseName(name, safe) || safe != name) return "'" + name + "' is no file name";
  const StoredNameFault fault = StoredNameFaultOf(name);
  if (fault != StoredNameFault::kNone) return StoredNameFaultText(fault, name);
  return std::nullopt;
}

}  // namespace

HatchResult HatchListedAnew(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                            Area& area, const HatchRequest& request, const ListEntry& entry) {
  ListedFile file = OpenListedFile(run.env, run.log, area, entry, Unsendable::kFailure);
  if (!file.ok()) return HatchResult::kNotHatched;
  TicInfo sized;
  if (!AddListedFileCrc(run.log, sized, file, Unsendable::kFailure))
    return HatchResult::kNotHatched;
  return SendHatched(run, out, announcements, area, request,
                     {file.file.path, file.data, static_cast<uint32_t>(file.size), sized.crc,
                      file.date, {}});
}

HatchResult HatchFromPath(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                          Area& area, const HatchRequest& request,
                          const std::vector<ListEntry>* entries) {
  const std::string& path = request.file;
  // The sysop's own path: a symbolic link on it is followed, as he asks.
  BufFile source = BufFile::Open(run.env, path, OpenMode::kReadFollowingLinks);
  const auto directory = [&] {
    const std::optional<FileInfo> info = run.env.Stat(path);
    return info && info->isDirectory;
  };
  if (!source.IsOpen() && directory())
    return NotHatched(run.log, "Can't hatch " + path + ": it is no plain file");
  if (!source.IsOpen())
    return NotHatched(run.log, source.status() == OpenStatus::kMissing
                                   ? "Can't hatch " + path + ": there is no such file"
                                   : "Can't open file " + path + " (" +
                                         OpenFailureText(source.status(), source.error()) + ")");
  const std::optional<FileInfo> info = source.handle()->Info();
  if (!info || !info->isRegular)
    return NotHatched(run.log, "Can't hatch " + path + ": it is no plain file");
  if (info->size > kMaxFileLength)
    return NotHatched(run.log, "File " + path + " is too large to be sent");
  const std::string name = BaseNameOf(path);
  if (const auto fault = NameFault(name))
    return NotHatched(run.log, "Can't hatch " + path + ": " + *fault);
  if (area.passThrough() && run.config.passThru.empty())
    return NotHatched(run.log, "Can't hatch into area " + area.tag +
                                   ": it is pass-thru, but no PassThru-Dir is defined");
  const std::optional<std::string> target =
      area.path ? run.areaNames.ExistingPath(*area.path, name) : PassThroughTarget(run, name);
  if (!target) return NotHatched(run.log, "Can't store " + path + " in area " + area.tag);
  const auto length = static_cast<uint32_t>(info->size);
  HatchedFile file{*target, source, length, FileCrc32(source, length), info->modified, path};
  // A CRC of part of the file would have every receiver refuse it.
  if (source.ReadFailed()) return NotHatched(run.log, "Can't read file " + path);
  const std::string storedName = BaseNameOf(*target);

  const AreaHolds holds = area.path
                              ? WhatTheAreaHolds(run.env, *source.handle(), length, file.crc, *target)
                              : AreaHolds::kNothing;
  if (holds == AreaHolds::kThisFile || holds == AreaHolds::kSameBytes) {
    // The area has the file already: listed and without a description of
    // the sysop's, it goes as the list has it.
    const ListEntry* entry = entries ? FirstListed(*entries, storedName) : nullptr;
    if (entry && !request.described())
      return HatchListed(run, out, announcements, area, request.replaces, *entry);
    file.takenFrom.clear();
    return SendHatched(run, out, announcements, area, request, file);
  }
  if (holds == AreaHolds::kAnotherFile &&
      !(request.replaces && EqualsNoCase(*request.replaces, storedName)))
    return NotHatched(run.log, "Can't hatch " + storedName + ": area " + area.tag +
                                   " has another file of that name (/R:" + storedName +
                                   " replaces it)");
  // The sysop's file stays the sysop's: a second name never changes who may
  // read it.
  if (StoreArrivedFile(run, source, length, *target, info->modified, Adoption::kTimesOnly) !=
      CopyStatus::kOk)
    return NotHatched(run.log, "Couldn't store " + path + " as " + *target + " (disk full?)");
  if (area.path) run.areaNames.Added(*area.path, storedName);
  return SendHatched(run, out, announcements, area, request, file);
}

}  // namespace qv
