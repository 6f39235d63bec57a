#include "platform/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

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

bool IsOwnPlainFile(const std::optional<FileInfo>& info) {
  return info && info->isRegular && !info->isSymbolicLink && info->ownedBySelf &&
         info->links == 1;
}

bool IsOwnSecretFile(const std::optional<FileInfo>& info, const FileAccess& access) {
  if (!IsOwnPlainFile(info)) return false;
  const uint32_t bits = info->mode & 07777;
  return bits == 0600 || (access.group && bits == 0640 && info->group == *access.group);
}

bool IsRealDirectory(Env& env, const std::string& path, bool ownedBySelf) {
  std::string name = path;
  // "dir/" would name what a link "dir" leads to.
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const std::optional<FileInfo> info = env.LinkStat(name);
  return info && info->isDirectory && !info->isSymbolicLink && (!ownedBySelf || info->ownedBySelf);
}

OwnDirectory MakeOwnDirectory(Env& env, const std::string& path) {
  if (env.MakeDirectory(path)) return OwnDirectory::kMade;
  if (IsRealDirectory(env, path, true)) return OwnDirectory::kThere;
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return env.LinkStat(name) ? OwnDirectory::kRefused : OwnDirectory::kFailed;
}

bool MakeSecret(Env& env, const std::string& path, const FileAccess& access) {
  if (!env.SetMode(path, 0600)) return false;
  // A group that cannot be given the file leaves it the owner's alone.
  if (access.group) (void)env.ShareWithGroup(path, *access.group);
  return true;
}

namespace {

// Names tried beside a file for its new version before the create fails.
constexpr int kNewVersionNames = 100;

// An exclusive create of temp, one of this program's own names. A leftover of
// a killed run under it is removed and the create tried once more; whatever
// else has the name (a link, a file of someone else's) was not made here and
// stays: the create fails.
OpenResult CreateReplacingLeftover(Env& env, const std::string& temp, OpenMode mode) {
  OpenResult created = env.Open(temp, mode);
  if (created.status != OpenStatus::kExists && created.status != OpenStatus::kSymlink)
    return created;
  if (!IsOwnPlainFile(env.LinkStat(temp)) || !env.Remove(temp)) {
    created.status = OpenStatus::kExists;
    created.error = EEXIST;
    return created;
  }
  return env.Open(temp, mode);
}

// Opens a secret file to the group once it is the owner's alone; a group
// that cannot be given the file leaves it so.
void ShareIfAsked(Env& env, FileHandle& file, const FileAccess& access) {
  if (access.secret && access.group) (void)env.ShareOpenFileWithGroup(file, *access.group);
}

}  // namespace

NewVersion NewVersion::Create(Env& env, const std::string& path, const FileAccess& access) {
  NewVersion made;
  made.env_ = &env;
  made.path_ = path;
  const OpenMode mode = access.secret ? OpenMode::kCreatePrivate : OpenMode::kCreateExclusive;
  OpenResult created;
  // A name someone else has put a file under is left to them: the next one
  // is tried.
  for (int variant = 0; variant < kNewVersionNames; ++variant) {
    made.name_ = variant == 0 ? NewVersionName(path)
                              : path + "." + std::to_string(variant) +
                                    std::string(kNewVersionSuffix);
    created = CreateReplacingLeftover(env, made.name_, mode);
    if (created.status != OpenStatus::kExists) break;
  }
  made.status_ = created.status;
  made.error_ = created.error;
  if (!created.ok()) return made;
  made.file_ = std::move(created.file);
  ShareIfAsked(env, *made.file_, access);
  return made;
}

NewVersion::NewVersion(NewVersion&& other) noexcept { *this = std::move(other); }

NewVersion& NewVersion::operator=(NewVersion&& other) noexcept {
  if (this == &other) return *this;
  Discard();
  env_ = other.env_;
  file_ = std::move(other.file_);
  closed_ = std::exchange(other.closed_, false);
  device_ = other.device_;
  inode_ = other.inode_;
  path_ = std::move(other.path_);
  name_ = std::move(other.name_);
  status_ = other.status_;
  error_ = other.error_;
  return *this;
}

void NewVersion::Discard() {
  if (!file_ && !closed_) return;
  // Only the file written goes; what others put under its name is theirs.
  if (NamedBeside()) (void)env_->Remove(name_);
  file_.reset();
  closed_ = false;
}

bool NewVersion::Close() {
  if (!file_) return closed_;
  const std::optional<FileInfo> info = file_->Info();
  if (!info) {
    Discard();
    return false;
  }
  device_ = info->device;
  inode_ = info->inode;
  file_.reset();
  closed_ = true;
  return true;
}

bool NewVersion::NamedBeside() {
  if (file_) return env_->NamesOpenFile(name_, *file_);
  const std::optional<FileInfo> named = closed_ ? env_->LinkStat(name_) : std::nullopt;
  return named && named->isRegular && named->device == device_ && named->inode == inode_;
}

bool NewVersion::Reopen() {
  if (file_) return true;
  if (!closed_) return false;
  OpenResult opened = env_->Open(name_, OpenMode::kRead);
  const std::optional<FileInfo> info = opened.ok() ? opened.file->Info() : std::nullopt;
  if (!info || info->device != device_ || info->inode != inode_) {
    Discard();
    return false;
  }
  file_ = std::move(opened.file);
  closed_ = false;
  return true;
}

bool NewVersion::TakeName() {
  if (!file_ && !closed_) return false;
  if (!NamedBeside() || !env_->Rename(name_, path_)) {
    Discard();
    return false;
  }
  file_.reset();
  closed_ = false;
  return true;
}

namespace {

// Where a file system cannot move a name without replacing: the name is
// claimed by creating it empty, and the whole file renamed over the claim.
NewFileStatus ClaimAndRename(Env& env, NewVersion& written) {
  OpenResult claim = env.Open(written.path(), OpenMode::kCreateExclusive);
  if (!claim.ok()) {
    written.Discard();
    return claim.status == OpenStatus::kExists ? NewFileStatus::kExists
                                               : NewFileStatus::kCreateFailed;
  }
  claim.file.reset();
  if (written.TakeName()) return NewFileStatus::kWritten;
  (void)env.Remove(written.path());  // the empty claim, which would pass for the file
  return NewFileStatus::kCreateFailed;
}

}  // namespace

NewFileStatus NewVersion::TakeFreeName() {
  // A closed one moves by its name once that still stands for it; where
  // that cannot be done, it is opened again for a link to the file itself.
  if (closed_ && NamedBeside()) {
    switch (env_->RenameNoReplace(name_, path_)) {
      case MoveStatus::kMoved:
        closed_ = false;
        return NewFileStatus::kWritten;
      case MoveStatus::kExists:
        Discard();
        return NewFileStatus::kExists;
      case MoveStatus::kUnsupported:
      case MoveStatus::kFailed:
        break;
    }
  }
  if (!Reopen()) return NewFileStatus::kCreateFailed;
  // A link to the open file itself can only ever be made to the file written.
  switch (env_->AddHardLink(*file_, path_)) {
    case HardLinkStatus::kLinked:
      Discard();  // its name beside
      return NewFileStatus::kWritten;
    case HardLinkStatus::kExists:
      Discard();
      return NewFileStatus::kExists;
    case HardLinkStatus::kFailed:
      break;
  }
  // A file system without links may still rename without replacing.
  if (!env_->NamesOpenFile(name_, *file_)) {
    Discard();
    return NewFileStatus::kCreateFailed;
  }
  switch (env_->RenameNoReplace(name_, path_)) {
    case MoveStatus::kMoved:
      file_.reset();
      return NewFileStatus::kWritten;
    case MoveStatus::kExists:
      Discard();
      return NewFileStatus::kExists;
    case MoveStatus::kUnsupported:
      return ClaimAndRename(*env_, *this);
    case MoveStatus::kFailed:
      break;
  }
  Discard();
  return NewFileStatus::kCreateFailed;
}

NewFile NewFile::Create(Env& env, const std::string& path, const FileAccess& access) {
  NewFile made;
  made.env_ = &env;
  made.path_ = path;
  made.access_ = access;
  OpenResult unnamed = env.CreateUnnamed(DirectoryOf(path), access.secret);
  if (unnamed.ok()) {
    made.unnamed_ = std::move(unnamed.file);
    ShareIfAsked(env, *made.unnamed_, access);
    return made;
  }
  made.status_ = unnamed.status;
  made.error_ = unnamed.error;
  if (unnamed.error != EOPNOTSUPP) return made;
  made.beside_ = NewVersion::Create(env, path, access);
  made.status_ = made.beside_.status();
  made.error_ = made.beside_.error();
  return made;
}

NewFileStatus NewFile::TakeName() {
  if (!unnamed_) return beside_.TakeFreeName();
  const HardLinkStatus linked = env_->AddHardLink(*unnamed_, path_);
  if (linked != HardLinkStatus::kFailed) {
    unnamed_.reset();  // without a name it is gone with its descriptor
    return linked == HardLinkStatus::kLinked ? NewFileStatus::kWritten : NewFileStatus::kExists;
  }
  // No link to it can be made here (no /proc): its contents go beside path
  // and take the name from there.
  std::unique_ptr<FileHandle> unnamed = std::move(unnamed_);
  beside_ = NewVersion::Create(*env_, path_, access_);
  const int64_t size = unnamed->Size();
  if (!beside_.ok() || size < 0 || unnamed->Seek(0, SeekOrigin::kStart) != 0 ||
      env_->CopyData(*unnamed, beside_.file(), size) != size) {
    beside_.Discard();
    return NewFileStatus::kCreateFailed;
  }
  return beside_.TakeFreeName();
}

namespace {

// Writes contents into an open new file and flushes it when durable; false,
// with ENOSPC in error, when not all of it got there.
bool WriteAll(FileHandle& file, std::string_view contents, bool durable, int* error) {
  const bool written =
      file.Write(contents.data(), contents.size()) == static_cast<int64_t>(contents.size()) &&
      (!durable || file.Sync());
  if (!written && error) *error = ENOSPC;
  return written;
}

// WriteNewVersion, given what is at path now (none: nothing).
NewFileStatus WriteBeside(Env& env, const std::string& path, std::string_view contents,
                          bool durable, NewVersion& written, int* error,
                          const FileAccess& access, const std::optional<FileInfo>& old) {
  written = NewVersion::Create(env, path, access);
  if (error) *error = written.error();
  if (!written.ok()) return NewFileStatus::kCreateFailed;
  // The old file's bits go on before any of the contents do: a
  // configuration holds passwords and must not be readable on the way.
  if (old && !env.SetOpenFileMode(written.file(), old->mode)) {
    // Where the bits cannot be set (a file system without them), the new
    // file may have them already; otherwise it would not keep them.
    const auto made = written.file().Info();
    if (!made || made->mode != old->mode) {
      written.Discard();
      if (error) *error = EPERM;
      return NewFileStatus::kCreateFailed;
    }
  }
  if (WriteAll(written.file(), contents, durable, error)) return NewFileStatus::kWritten;
  // A new version that failed never takes the name.
  written.Discard();
  return NewFileStatus::kWriteFailed;
}

}  // namespace

NewFileStatus WriteNewVersion(Env& env, const std::string& path, std::string_view contents,
                              bool durable, NewVersion& written, int* error,
                              const FileAccess& access) {
  return WriteBeside(env, path, contents, durable, written, error, access, env.Stat(path));
}

NewFileStatus WriteNewFile(Env& env, const std::string& path, std::string_view contents,
                           const FileAccess& access) {
  if (env.LinkStat(path)) return NewFileStatus::kExists;
  NewFile created = NewFile::Create(env, path, access);
  if (!created.ok()) return NewFileStatus::kCreateFailed;
  if (!WriteAll(created.file(), contents, false, nullptr)) return NewFileStatus::kWriteFailed;
  return created.TakeName();
}

NewFileStatus WriteUnnamedNewFile(Env& env, const std::string& path, std::string_view contents,
                                  const FileAccess& access) {
  OpenResult created =
      env.Open(path, access.secret ? OpenMode::kCreatePrivate : OpenMode::kCreateExclusive);
  if (created.status == OpenStatus::kExists) return NewFileStatus::kExists;
  if (!created.ok()) return NewFileStatus::kCreateFailed;
  ShareIfAsked(env, *created.file, access);
  const bool written = WriteAll(*created.file, contents, false, nullptr);
  if (written) return NewFileStatus::kWritten;
  // Made exclusively just now: the file at path is the one written, unless
  // someone has put something else there since.
  if (env.NamesOpenFile(path, *created.file)) (void)env.Remove(path);
  return NewFileStatus::kWriteFailed;
}

NewFileStatus CreateEmptyFile(Env& env, const std::string& path, const FileAccess& access,
                              std::unique_ptr<FileHandle>& file) {
  OpenResult created =
      env.Open(path, access.secret ? OpenMode::kCreatePrivate : OpenMode::kCreateExclusive);
  if (created.status == OpenStatus::kExists || created.status == OpenStatus::kSymlink)
    return NewFileStatus::kExists;
  if (!created.ok()) return NewFileStatus::kCreateFailed;
  ShareIfAsked(env, *created.file, access);
  file = std::move(created.file);
  return NewFileStatus::kWritten;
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

SwapStatus PutNewVersionInPlace(Env& env, NewVersion& written, const std::string& backup,
                                const std::optional<std::string>& textBefore, bool durable) {
  const bool backedUp = textBefore ? ReplaceFileAtomically(env, backup, *textBefore, durable)
                                   : RemoveIfThere(env, backup);
  if (!backedUp) {
    written.Discard();
    return SwapStatus::kBackupFailed;
  }
  return written.TakeName() ? SwapStatus::kDone : SwapStatus::kRenameFailed;
}

bool ReplaceFileAtomically(Env& env, const std::string& path, std::string_view contents,
                           bool durable) {
  NewVersion written;
  return WriteNewVersion(env, path, contents, durable, written) == NewFileStatus::kWritten &&
         written.TakeName();
}

}  // namespace qv
