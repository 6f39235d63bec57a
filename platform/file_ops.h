// File helpers built on Env that every subsystem shares: bounded retries of
// held files, the case-insensitive lookup of existing names, and joining.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace qv {

// How long an open of a held file is repeated before it counts as held for
// good. Seconds, never minutes: one stale lock must not hang every later run.
struct RetryBound {
  std::chrono::milliseconds total{3000};
  std::chrono::milliseconds pause{50};
};

// Opens path, repeating the open while another program holds the file, up to
// the bound. The result's status stays kHeld when the bound ran out.
[[nodiscard]] OpenResult OpenRetrying(Env& env, const std::string& path, OpenMode mode,
                                      RetryBound bound = {});

// The name of an existing entry of dir that equals name without regard to
// letter case; the exact name wins when it exists. None when there is none.
std::optional<std::string> FindNameNoCase(Env& env, const std::string& dir,
                                          const std::string& name);

// dir + name, where dir is empty or ends with '/'; when no file has exactly
// that name but one differs only in letter case, that one's path.
std::string ExistingPathNoCase(Env& env, const std::string& dir, const std::string& name);

bool FileExists(Env& env, const std::string& path);

// Why an open failed, in words for the log: "held by another program",
// "missing", "a symbolic link", or the system's text for error.
std::string OpenFailureText(OpenStatus status, int error);

// Removes path; true when nothing is left under its name, also when there
// was nothing to remove (a failed removal of a file that is gone is none).
[[nodiscard]] bool RemoveIfThere(Env& env, const std::string& path);

// Directory part of a path, up to and including its last '/'; empty when the
// path has none.
std::string DirectoryOf(const std::string& path);
// Name after the last '/'.
std::string BaseNameOf(const std::string& path);

// Reads a whole file; none when it cannot be opened or read, or is a pipe or
// device rather than a file.
[[nodiscard]] std::optional<std::string> ReadWholeFile(Env& env, const std::string& path);

// What this program keeps beside the files of a directory it writes into
// (the counters of names, see clock_names.h) starts with this prefix.
inline constexpr std::string_view kBookkeepingPrefix = ".qv-";
// A new version of a file is written beside it, under its name with this
// suffix, and takes the file's name only once whole.
inline constexpr std::string_view kNewVersionSuffix = ".qv-new";
std::string NewVersionName(const std::string& path);

// Whether info (from LinkStat) is a plain file of this user's own with no
// other name: the only kind of file under one of this program's own names
// that it takes for one it left there itself. Others may put anything under
// such a name in a directory they can write into.
bool IsOwnPlainFile(const std::optional<FileInfo>& info);

// Whether path is a directory itself, not a link to one (nor a file): the
// only kind of entry this program ever goes into below a directory others
// may write into. With ownedBySelf it must be this user's own as well, as a
// directory this program made is.
bool IsRealDirectory(Env& env, const std::string& path, bool ownedBySelf = false);

enum class OwnDirectory {
  kMade,     // made just now
  kThere,    // there already, a directory of this user's own
  kRefused,  // something else has the name: a link, a file, another's directory
  kFailed,   // nothing has the name, and none could be made
};
// A directory of this program's own at path (a trailing '/' aside), made
// when there is none yet.
OwnDirectory MakeOwnDirectory(Env& env, const std::string& path);

// Who besides the owner may read a new file: whoever the umask lets, or, for
// a file that holds passwords, nobody (0600) or the members of one group
// (0640), whatever the umask.
struct FileAccess {
  bool secret = false;
  std::optional<uint32_t> group;  // with secret: the group that may read it
};

// Whether info (from LinkStat, or of an open file) is a file as this program
// makes those that hold passwords: a plain file of this user's own with one
// name, the owner's alone (0600), or open to access's group (0640, of that
// group). Whoever may write into a directory may put any file there, or
// rename one of this program's others there: only such a file is taken for
// one this program wrote.
bool IsOwnSecretFile(const std::optional<FileInfo>& info, const FileAccess& access);

// Closes an existing file that holds passwords to others as access says;
// false when its bits could not be set.
[[nodiscard]] bool MakeSecret(Env& env, const std::string& path, const FileAccess& access);

enum class NewFileStatus {
  kWritten,
  kExists,        // a file of that name is there already; nothing was done
  kCreateFailed,  // the file could not be created
  kWriteFailed,   // not all of the contents could be written (a full disk)
};

// A new version of the file at path, written beside it under the name
// NewVersionName(path) (when that is taken by a file not this program's,
// path.1.qv-new, path.2.qv-new ...) and kept open until it takes path's name. The
// directory may be one others write into: whatever they put under the name
// beside meanwhile (a link to a secret file) never has its bits changed and
// never takes path's name; only the very file written does. One that never
// took the name is removed with the object, as long as its name beside still
// stands for it.
class NewVersion {
 public:
  NewVersion() = default;
  // Creates it afresh, exclusively, so that no link under the name is ever
  // followed: a leftover of an earlier run under the name (a plain file of
  // this user's own) goes first; anything else there stays, and the next
  // name is tried. A secret one is open to others (the group) only once it
  // is the owner's alone.
  static NewVersion Create(Env& env, const std::string& path, const FileAccess& access = {});
  NewVersion(NewVersion&& other) noexcept;
  NewVersion& operator=(NewVersion&& other) noexcept;
  ~NewVersion() { Discard(); }

  bool ok() const { return file_ != nullptr; }
  OpenStatus status() const { return status_; }
  int error() const { return error_; }
  FileHandle& file() { return *file_; }
  const std::string& path() const { return path_; }
  const std::string& name() const { return name_; }

  // Gives it path's name, replacing a file there. False when its name beside
  // no longer stands for it, or the rename failed; it is gone then.
  [[nodiscard]] bool TakeName();
  // The same, but never over a file of that name: kExists then.
  [[nodiscard]] NewFileStatus TakeFreeName();
  // Closes it; removes it unless it took its name.
  void Discard();

 private:
  Env* env_ = nullptr;
  std::unique_ptr<FileHandle> file_;
  std::string path_;
  std::string name_;
  OpenStatus status_ = OpenStatus::kFailed;
  int error_ = 0;
};

// A new file written without a name and given its name once whole, never
// over a file there, so that nobody reading path (a tosser, a mailer) ever
// finds it empty or in part, and no other name of the directory is ever
// taken or in the way meanwhile. Where the file system has no files without
// a name, it is written as a NewVersion beside path instead.
class NewFile {
 public:
  static NewFile Create(Env& env, const std::string& path, const FileAccess& access = {});

  bool ok() const { return unnamed_ || beside_.ok(); }
  OpenStatus status() const { return unnamed_ ? OpenStatus::kOk : status_; }
  int error() const { return unnamed_ ? 0 : error_; }
  FileHandle& file() { return unnamed_ ? *unnamed_ : beside_.file(); }

  // kWritten, kExists (a file has the name by now; this one is gone) or
  // kCreateFailed.
  [[nodiscard]] NewFileStatus TakeName();

 private:
  Env* env_ = nullptr;
  std::string path_;
  FileAccess access_;
  std::unique_ptr<FileHandle> unnamed_;
  NewVersion beside_;
  OpenStatus status_ = OpenStatus::kFailed;
  int error_ = 0;
};

// Writes contents as path's new version into written, with the permission
// bits of the file at path (when there is one) set on it before any contents
// go in, flushed to stable storage when durable. kWritten leaves it for the
// caller to move into place; on failure nothing is left beside path. error,
// when given, tells why: the open's error, or ENOSPC for contents not written
// whole.
[[nodiscard]] NewFileStatus WriteNewVersion(Env& env, const std::string& path,
                                            std::string_view contents, bool durable,
                                            NewVersion& written, int* error = nullptr,
                                            const FileAccess& access = {});

// Writes contents to a new file beside path, flushes it and renames it over
// path, keeping the old file's permission bits. On any failure (a new file
// that cannot be given those bits among them) the old file stays untouched
// and the new one is removed. durable=false skips the flush to
// stable storage, for small bookkeeping files rewritten very often.
[[nodiscard]] bool ReplaceFileAtomically(Env& env, const std::string& path,
                                         std::string_view contents, bool durable = true);

// Moves the new version that WriteNewVersion wrote into place after the
// backup got the text its file had before (textBefore; none: the backup is
// removed), flushed when durable. On failure the new version is removed and
// the file is as it was.
enum class SwapStatus { kDone, kBackupFailed, kRenameFailed };
[[nodiscard]] SwapStatus PutNewVersionInPlace(Env& env, NewVersion& written,
                                              const std::string& backup,
                                              const std::optional<std::string>& textBefore,
                                              bool durable);

// Flushes the file systems of dirs to stable storage, each once however many
// of the directories lie on it: a flush of one already flushed would still
// wait for the disk to empty its cache. The directory whose flush failed;
// none when all were flushed.
[[nodiscard]] std::optional<std::string> SyncFileSystemsOf(Env& env,
                                                           const std::set<std::string>& dirs);

// Writes contents as the new file path (see NewFile), never replacing a file
// of that name. Where the file system can neither give a name without
// replacing nor make links, the name is claimed empty first and the claim is
// removed again on failure.
[[nodiscard]] NewFileStatus WriteNewFile(Env& env, const std::string& path,
                                         std::string_view contents, const FileAccess& access = {});

// As WriteNewFile, but the contents go straight in under path, which is
// made exclusively: for files nobody looks for before the caller names them
// somewhere else, once they are whole. A failed write removes the file.
[[nodiscard]] NewFileStatus WriteUnnamedNewFile(Env& env, const std::string& path,
                                                std::string_view contents,
                                                const FileAccess& access = {});

// Makes path afresh, exclusively and empty, and hands it over open for
// writing (kWritten): for a file nobody reads before the caller is done
// with it. kExists when something has the name; nothing is made then.
[[nodiscard]] NewFileStatus CreateEmptyFile(Env& env, const std::string& path,
                                            const FileAccess& access,
                                            std::unique_ptr<FileHandle>& file);

}  // namespace qv
