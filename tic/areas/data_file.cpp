#include "tic/areas/data_file.h"

#include <optional>
#include <vector>

#include "core/crc32.h"
#include "platform/file_ops.h"

namespace qv {

namespace {

constexpr size_t kChunkSize = 65536;

// Copies into an open new file and makes it durable; false on any shortfall.
bool CopyInto(Env& env, BufFile& source, uint32_t length, FileHandle& target, bool durable) {
  FileHandle* in = source.handle();
  if (!in) return false;
  return env.CopyData(*in, target, length) == static_cast<int64_t>(length) &&
         (!durable || target.Sync());
}

// The date rule of a stored file: the sender's date only with NoTouch.
int64_t AppliedDate(const RunContext& run, int64_t date) {
  return run.config.touchFiles ? kUnknownDate : date;
}

// Gives the open file the name target as CopyFileBytes gives a copy: a file
// of that name is replaced in one step, the new name lying beside it first.
bool HardLinkIntoPlace(Env& env, FileHandle& file, const std::string& target) {
  const HardLinkStatus linked = env.AddHardLink(file, target);
  if (linked != HardLinkStatus::kExists) return linked == HardLinkStatus::kLinked;
  const std::string partial = NewVersionName(target);
  HardLinkStatus beside = env.AddHardLink(file, partial);
  // A leftover of a killed run goes; what others put there stays.
  if (beside == HardLinkStatus::kExists && IsOwnPlainFile(env.LinkStat(partial)) &&
      env.Remove(partial))
    beside = env.AddHardLink(file, partial);
  if (beside != HardLinkStatus::kLinked) return false;
  if (env.NamesOpenFile(partial, file) && env.Rename(partial, target)) return true;
  if (env.NamesOpenFile(partial, file)) (void)env.Remove(partial);
  return false;
}

// A copy of a whole file is readable by nobody the file itself keeps out.
bool NarrowToSource(Env& env, BufFile& source, FileHandle& copy) {
  FileHandle* in = source.handle();
  const std::optional<FileInfo> from = in ? in->Info() : std::nullopt;
  const std::optional<FileInfo> made = copy.Info();
  if (!from || !made) return false;
  const uint32_t narrowed = made->mode & from->mode;
  return narrowed == made->mode || env.SetOpenFileMode(copy, narrowed);
}

// Stores source as target without a copy; none where that cannot be done
// (nothing stored then, the source whole as it was). As for a copy, a
// failure to flush the new name leaves the file stored and says kWriteFailed.
std::optional<CopyStatus> StoreByHardLink(RunContext& run, BufFile& source, uint32_t length,
                                          const std::string& target, int64_t date,
                                          Adoption adoption) {
  FileHandle* file = source.handle();
  if (!file || source.Position() != 0 || source.Size() != int64_t{length}) return std::nullopt;
  const int64_t applied = AppliedDate(run, date);
  const std::string dir = DirectoryOf(target);
  const std::optional<int64_t> time =
      applied == kUnknownDate ? std::nullopt : std::optional<int64_t>(applied);
  if (!run.env.AdoptAsNewFile(*file, dir, time, adoption) ||
      !HardLinkIntoPlace(run.env, *file, target))
    return std::nullopt;
  // The data came from another program, which may not have flushed them:
  // the batch's end flushes them with the new name.
  run.batch.directories.insert(dir);
  return CopyStatus::kOk;
}

}  // namespace

std::string ShortFileName(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::string(name.substr(0, 8));
  std::string shortName(name.substr(0, std::min<size_t>(dot, 8)));
  shortName += '.';
  shortName.append(name.substr(dot + 1, 3));
  return shortName;
}

CopyStatus CopyFileBytes(Env& env, BufFile& source, uint32_t length, const std::string& target,
                         int64_t date, bool durable, CopyBits bits) {
  const int64_t start = source.Position();
  // The copy lies beside the target until it is complete.
  NewVersion created = NewVersion::Create(env, target);
  if (!created.ok()) return CopyStatus::kCreateFailed;
  if (bits == CopyBits::kNoWiderThanSource && !NarrowToSource(env, source, created.file()))
    return CopyStatus::kCreateFailed;
  source.Seek(start, SeekOrigin::kStart);
  const bool copied = CopyInto(env, source, length, created.file(), durable);
  source.Seek(start, SeekOrigin::kStart);
  if (!copied) return CopyStatus::kWriteFailed;  // never takes the target's name
  // The date is the sender's word on the file; the copy is complete without it.
  if (date != kUnknownDate) (void)env.SetFileTime(created.name(), date);
  if (!created.TakeName()) return CopyStatus::kCreateFailed;
  // The caller may remove the source once the copy is done, on a file system
  // of its own: only the flushed directory keeps the name of the copy (the
  // copy stays under it either way; the source is kept).
  if (durable && !env.SyncDirectory(DirectoryOf(target))) return CopyStatus::kWriteFailed;
  return CopyStatus::kOk;
}

CopyStatus CopyFileData(RunContext& run, BufFile& source, uint32_t length,
                        const std::string& target, int64_t date, CopyBits bits) {
  const int64_t applied = AppliedDate(run, date);
  // The flush comes once for the whole batch (see write_batch.h).
  run.batch.directories.insert(DirectoryOf(target));
  const CopyStatus status = CopyFileBytes(run.env, source, length, target, applied, false, bits);
  switch (status) {
    case CopyStatus::kOk:
      break;
    case CopyStatus::kCreateFailed:
      run.log.Message("Can't create file '%s'", target.c_str());
      break;
    case CopyStatus::kWriteFailed:
      run.log.Message("Disk full writing file '%s'", target.c_str());
      break;
  }
  return status;
}

CopyStatus StoreArrivedFile(RunContext& run, BufFile& source, uint32_t length,
                            const std::string& target, int64_t date, Adoption adoption) {
  if (const auto linked = StoreByHardLink(run, source, length, target, date, adoption))
    return *linked;
  return CopyFileData(run, source, length, target, date, CopyBits::kNoWiderThanSource);
}

uint32_t FileCrc32(BufFile& source, uint32_t length) {
  const int64_t start = source.Position();
  source.Seek(start, SeekOrigin::kStart);
  std::vector<unsigned char> chunk(std::min<size_t>(length, kChunkSize));
  uint32_t crc = 0xFFFFFFFFu;
  uint32_t left = length;
  while (left > 0) {
    const size_t wanted = std::min<size_t>(left, chunk.size());
    const size_t got = source.Read(chunk.data(), wanted);
    crc = Crc32Update(crc, chunk.data(), got);
    if (got < wanted) break;
    left -= static_cast<uint32_t>(got);
  }
  source.Seek(start, SeekOrigin::kStart);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace qv
