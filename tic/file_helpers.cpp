#include "tic/file_helpers.h"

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
                         int64_t date, bool durable) {
  const int64_t start = source.Position();
  // The copy lies beside the target until it is complete.
  const std::string partial = NewVersionName(target);
  OpenResult created = CreateNewVersion(env, target);
  if (!created.ok()) return CopyStatus::kCreateFailed;
  source.Seek(start, SeekOrigin::kStart);
  const bool copied = CopyInto(env, source, length, *created.file, durable);
  created.file.reset();
  source.Seek(start, SeekOrigin::kStart);
  // The date is the sender's word on the file; the copy is complete without it.
  if (copied && date != kUnknownDate) (void)env.SetFileTime(partial, date);
  if (!copied || !env.Rename(partial, target)) {
    (void)env.Remove(partial);  // never takes the target's name
    return copied ? CopyStatus::kCreateFailed : CopyStatus::kWriteFailed;
  }
  // The caller may remove the source once the copy is done, on a file system
  // of its own: only the flushed directory keeps the name of the copy (the
  // copy stays under it either way; the source is kept).
  if (durable && !env.SyncDirectory(DirectoryOf(target))) return CopyStatus::kWriteFailed;
  return CopyStatus::kOk;
}

CopyStatus CopyFileData(RunContext& run, BufFile& source, uint32_t length,
                        const std::string& target, int64_t date) {
  const int64_t applied = run.config.touchFiles ? kUnknownDate : date;
  // In a batch the flush comes once for all of it (GroupCommit).
  if (run.groupCommit) run.groupCommit->directories.insert(DirectoryOf(target));
  const CopyStatus status =
      CopyFileBytes(run.env, source, length, target, applied, run.groupCommit == nullptr);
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
