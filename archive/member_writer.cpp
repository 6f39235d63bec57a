#include "archive/member_writer.h"

#include <cstring>
#include <vector>

#include "core/own_names.h"
#include "core/text.h"
#include "platform/file_ops.h"

namespace qv {

namespace {

constexpr size_t kChunkSize = 16384;

// Reads count bytes unless the file ends or fails first; the bytes read.
size_t ReadFull(FileHandle& file, unsigned char* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const int64_t n = file.Read(buffer + done, count - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

enum class Comparison { kSame, kDifferent, kReadError };

// Whether the file at path holds exactly the member's data; the archive is
// read from its position and put back there.
Comparison CompareWithFile(Env& env, FileHandle& archive, uint32_t length,
                           const std::string& path) {
  const auto info = env.Stat(path);
  if (!info || info->isDirectory || info->size != length) return Comparison::kDifferent;
  OpenResult existing = env.Open(path, OpenMode::kRead);
  if (!existing.ok()) return Comparison::kDifferent;
  const int64_t start = archive.Position();
  std::vector<unsigned char> ours(kChunkSize), theirs(kChunkSize);
  Comparison result = Comparison::kSame;
  for (uint32_t left = length; left > 0 && result == Comparison::kSame;) {
    const size_t wanted = std::min<size_t>(left, kChunkSize);
    if (ReadFull(archive, ours.data(), wanted) != wanted) {
      result = Comparison::kReadError;
    } else if (ReadFull(*existing.file, theirs.data(), wanted) != wanted ||
               std::memcmp(ours.data(), theirs.data(), wanted) != 0) {
      result = Comparison::kDifferent;
    }
    left -= static_cast<uint32_t>(wanted);
  }
  if (archive.Seek(start, SeekOrigin::kStart) != start) return Comparison::kReadError;
  return result;
}

enum class CopyEnd { kCopied, kWriteFailed, kReadFailed };

CopyEnd CopyMemberData(FileHandle& archive, uint32_t length, FileHandle& target) {
  std::vector<unsigned char> chunk(std::min<size_t>(std::max<uint32_t>(length, 1), kChunkSize));
  for (uint32_t left = length; left > 0;) {
    const size_t wanted = std::min<size_t>(left, chunk.size());
    if (ReadFull(archive, chunk.data(), wanted) != wanted) return CopyEnd::kReadFailed;
    if (target.Write(chunk.data(), wanted) != static_cast<int64_t>(wanted))
      return CopyEnd::kWriteFailed;
    left -= static_cast<uint32_t>(wanted);
  }
  return CopyEnd::kCopied;
}

// Gives the whole copy the target's name, unless a file took it meanwhile.
MemberResult MoveIntoPlace(NewFile& copy) {
  switch (copy.TakeName()) {
    case NewFileStatus::kWritten:
      return MemberResult::kUnpacked;
    case NewFileStatus::kExists:
      return MemberResult::kNameTaken;
    default:
      return MemberResult::kCreateFailed;
  }
}

// The copy has no name of the directory until it is whole (see NewFile), so
// none of the mailer's files, nor another member, is ever in its way.
MemberResult WriteMember(Env& env, FileHandle& archive, uint32_t length,
                         const std::string& target) {
  NewFile created = NewFile::Create(env, target);
  if (!created.ok()) return MemberResult::kCreateFailed;
  switch (CopyMemberData(archive, length, created.file())) {
    case CopyEnd::kCopied:
      return MoveIntoPlace(created);
    case CopyEnd::kWriteFailed:
      return MemberResult::kDiskFull;
    case CopyEnd::kReadFailed:
      break;
  }
  return MemberResult::kReadError;
}

}  // namespace

MemberResult UnpackMember(Env& env, FileHandle& archive, uint64_t archiveSize,
                          const std::string& dir, const Member& member, std::string& target) {
  target.clear();
  const int64_t start = archive.Position();
  if (start < 0) return MemberResult::kReadError;
  const int64_t end = start + static_cast<int64_t>(member.length);
  if (static_cast<uint64_t>(end) > archiveSize) return MemberResult::kCutOff;
  const auto skipToEnd = [&](MemberResult result) {
    return archive.Seek(end, SeekOrigin::kStart) == end ? result : MemberResult::kReadError;
  };

  std::string name;
  if (!SafeBaseName(member.name, name) || IsOwnWorkingName(name))
    return skipToEnd(MemberResult::kBadName);
  target = dir + name;
  if (const auto existing = FindNameNoCase(env, dir, name)) {
    switch (CompareWithFile(env, archive, member.length, dir + *existing)) {
      case Comparison::kSame: return skipToEnd(MemberResult::kAlreadyThere);
      case Comparison::kDifferent: return skipToEnd(MemberResult::kNameTaken);
      case Comparison::kReadError: return MemberResult::kReadError;
    }
  }
  const MemberResult result = WriteMember(env, archive, member.length, target);
  return ArchiveGoesOn(result) ? skipToEnd(result) : result;
}

}  // namespace qv
