#include "platform/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/wildcard.h"

namespace qv {

std::string OpenFailureText(OpenStatus status, int error) {
  switch (status) {
    case OpenStatus::kHeld:
      return "held by another program";
    case OpenStatus::kMissing:
      return "missing";
    case OpenStatus::kSymlink:
      return "a symbolic link";
    case OpenStatus::kExists:
      return "already there";
    case OpenStatus::kOk:
    case OpenStatus::kFailed:
      break;
  }
  return error != 0 ? std::strerror(error) : "failed";
}

OpenResult OpenRetrying(Env& env, const std::string& path, OpenMode mode, RetryBound bound) {
  // A pause of zero would never use up the bound.
  const std::chrono::milliseconds pause = std::max(bound.pause, std::chrono::milliseconds(1));
  OpenResult result = env.Open(path, mode);
  std::chrono::milliseconds waited{0};
  while (result.status == OpenStatus::kHeld && waited < bound.total) {
    env.Sleep(pause);
    waited += pause;
    result = env.Open(path, mode);
  }
  return result;
}

std::optional<std::string> FindNameNoCase(Env& env, const std::string& dir,
                                          const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (env.Stat(dir + name)) return name;
  // The name as its own pattern matches every spelling of it (and, with
  // wildcard characters in it, a few more names), so only those few entries
  // are looked at closely, not the whole directory.
  for (const DirEntry& e : env.Search(dir, name, SearchKind::kWithDirectories))
    if (EqualsNoCase(e.name, name)) return e.name;
  return std::nullopt;
}

std::string ExistingPathNoCase(Env& env, const std::string& dir, const std::string& name) {
  const auto found = FindNameNoCase(env, dir, name);
  return dir + (found ? *found : name);
}

bool FileExists(Env& env, const std::string& path) {
  const auto info = env.Stat(path);
  return info && !info->isDirectory;
}

bool RemoveIfThere(Env& env, const std::string& path) {
  return env.Remove(path) || !env.Stat(path);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> ReadWholeFile(Env& env, const std::string& path) {
  OpenResult r = env.Open(path, OpenMode::kRead);
  // A pipe or device has no whole to read: it may never end.
  if (!r.ok() || !r.file->IsRegularFile()) return std::nullopt;
  std::string data;
  char buffer[65536];
  for (;;) {
    const int64_t n = r.file->Read(buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

std::string NewVersionName(const std::string& path) {
  return path + std::string(kNewVersionSuffix);
}

namespace {

// An exclusive create of temp. The name is ours: a leftover of a killed run
// under it (or a link planted there) is removed, and the create tried once
// more.
OpenResult CreateReplacingLeftover(Env& env, const std::string& temp, OpenMode mode) {
  OpenResult created = env.Open(temp, mode);
  if (created.status != OpenStatus::kExists && created.status != OpenStatus::kSymlink)
    return created;
  (void)env.Remove(temp);
  return env.Open(temp, mode);
}

}  // namespace

OpenResult CreateNewVersion(Env& env, const std::string& path, const FileAccess& access) {
  const std::string temp = NewVersionName(path);
  if (!access.secret) return CreateReplacingLeftover(env, temp, OpenMode::kCreateExclusive);
  OpenResult created = CreateReplacingLeftover(env, temp, OpenMode::kCreatePrivate);
  // A group that cannot be given the file leaves it the owner's alone.
  if (created.ok() && access.group) (void)env.ShareWithGroup(temp, *access.group);
  return created;
}

bool MakeSecret(Env& env, const std::string& path, const FileAccess& access) {
  if (!env.SetMode(path, 0600)) return false;
  // As above: without the group the file stays the owner's alone.
  if (access.group) (void)env.ShareWithGroup(path, *access.group);
  return true;
}

namespace {

// WriteNewVersion, given what is at path now (none: nothing).
NewFileStatus WriteBeside(Env& env, const std::string& path, std::string_view contents,
                          bool durable, int* error, const FileAccess& access,
                          const std::optional<FileInfo>& old) {
  const std::string temp = NewVersionName(path);
  OpenResult r = CreateNewVersion(env, path, access);
  if (error) *error = r.error;
  if (!r.ok()) return NewFileStatus::kCreateFailed;
  // The old file's bits go on before any of the contents do: a
  // configuration holds passwords and must not be readable on the way.
  if (old && !env.SetMode(temp, old->mode)) {
    // Where the bits cannot be set (a file system without them), the new
    // file may have them already; otherwise it would not keep them.
    const auto made = env.Stat(temp);
    if (!made || made->mode != old->mode) {
      r.file.reset();
      (void)env.Remove(temp);
      if (error) *error = EPERM;
      return NewFileStatus::kCreateFailed;
    }
  }
  const bool written =
      r.file->Write(contents.data(), contents.size()) == static_cast<int64_t>(contents.size()) &&
      (!durable || r.file->Sync());
  r.file.reset();
  if (written) return NewFileStatus::kWritten;
  // A new version that failed never takes the name; left over, the next
  // write replaces it.
  (void)env.Remove(temp);
  if (error) *error = ENOSPC;
  return NewFileStatus::kWriteFailed;
}

}  // namespace

NewFileStatus WriteNewVersion(Env& env, const std::string& path, std::string_view contents,
                              bool durable, int* error, const FileAccess& access) {
  return WriteBeside(env, path, contents, durable, error, access, env.Stat(path));
}

namespace {

// Where a file system cannot move a name without replacing: the name is
// claimed by creating it empty, and the whole file renamed over the claim.
NewFileStatus ClaimAndRename(Env& env, const std::string& temp, const std::string& path) {
  OpenResult claim = env.Open(path, OpenMode::kCreateExclusive);
  if (!claim.ok()) {
    (void)env.Remove(temp);
    return claim.status == OpenStatus::kExists ? NewFileStatus::kExists
                                               : NewFileStatus::kCreateFailed;
  }
  claim.file.reset();
  if (env.Rename(temp, path)) return NewFileStatus::kWritten;
  (void)env.Remove(temp);
  (void)env.Remove(path);  // the empty claim, which would pass for the file
  return NewFileStatus::kCreateFailed;
}

}  // namespace

NewFileStatus WriteNewFile(Env& env, const std::string& path, std::string_view contents,
                           const FileAccess& access) {
  if (env.Stat(path)) return NewFileStatus::kExists;
  // Nothing there whose bits the new file would keep.
  const NewFileStatus written =
      WriteBeside(env, path, contents, false, nullptr, access, std::nullopt);
  if (written != NewFileStatus::kWritten) return written;
  const std::string temp = NewVersionName(path);
  switch (env.RenameNoReplace(temp, path)) {
    case MoveStatus::kMoved:
      return NewFileStatus::kWritten;
    case MoveStatus::kExists:
      (void)env.Remove(temp);
      return NewFileStatus::kExists;
    case MoveStatus::kUnsupported:
      return ClaimAndRename(env, temp, path);
    case MoveStatus::kFailed:
      break;
  }
  (void)env.Remove(temp);
  return NewFileStatus::kCreateFailed;
}

NewFileStatus WriteUnnamedNewFile(Env& env, const std::string& path, std::string_view contents,
                                  const FileAccess& access) {
  OpenResult created =
      env.Open(path, access.secret ? OpenMode::kCreatePrivate : OpenMode::kCreateExclusive);
  if (created.status == OpenStatus::kExists) return NewFileStatus::kExists;
  if (!created.ok()) return NewFileStatus::kCreateFailed;
  // A group that cannot be given the file leaves it the owner's alone.
  if (access.secret && access.group) (void)env.ShareWithGroup(path, *access.group);
  const bool written = created.file->Write(contents.data(), contents.size()) ==
                       static_cast<int64_t>(contents.size());
  created.file.reset();
  if (written) return NewFileStatus::kWritten;
  (void)env.Remove(path);
  return NewFileStatus::kWriteFailed;
}

std::optional<std::string> SyncFileSystemsOf(Env& env, const std::set<std::string>& dirs) {
  std::set<uint64_t> flushed;
  for (const std::string& dir : dirs) {
    const std::optional<FileInfo> info = env.Stat(dir);
    if (info && !flushed.insert(info->device).second) continue;
    if (!env.SyncFileSystem(dir)) return dir;
  }
  return std::nullopt;
}

SwapStatus PutNewVersionInPlace(Env& env, const std::string& path, const std::string& backup,
                                const std::optional<std::string>& textBefore, bool durable) {
  const std::string written = NewVersionName(path);
  const bool backedUp = textBefore ? ReplaceFileAtomically(env, backup, *textBefore, durable)
                                   : RemoveIfThere(env, backup);
  const SwapStatus result = !backedUp                      ? SwapStatus::kBackupFailed
                            : !env.Rename(written, path)   ? SwapStatus::kRenameFailed
                                                           : SwapStatus::kDone;
  if (result != SwapStatus::kDone) (void)env.Remove(written);
  return result;
}

bool ReplaceFileAtomically(Env& env, const std::string& path, std::string_view contents,
                           bool durable) {
  if (WriteNewVersion(env, path, contents, durable) != NewFileStatus::kWritten) return false;
  const std::string temp = NewVersionName(path);
  if (env.Rename(temp, path)) return true;
  (void)env.Remove(temp);
  return false;
}

}  // namespace qv
