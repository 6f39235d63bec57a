#include "tic/areas/files_bbs.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/refused_symlink.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/areas/batched_list.h"

namespace qv {

namespace {

std::string BackupOfList(const std::string& list) { return DirectoryOf(list) + "FILES.BAK"; }

// The old list. An area without one starts a list of its own (the backup of
// the last update has nothing to give then). None when the list exists but
// cannot be read, or another program holds it: rewriting it would lose it.
std::optional<OldFilesBbs> ReadOldList(Env& env, Log& log, const std::string& list) {
  ListText read = ReadFilesBbs(env, list);
  switch (read.status) {
    case ListReadStatus::kRead:
      return OldFilesBbs{true, std::move(read.text)};
    case ListReadStatus::kMissing:
      log.Message("Couldn't open FILES.BAK for read (%d)", read.error);
      return OldFilesBbs{};
    case ListReadStatus::kHeld:
      log.Message("Couldn't rename %s to FILES.BAK", list.c_str());
      return std::nullopt;
    case ListReadStatus::kSymlink:
      LogRefusedSymlink(log, list);
      return std::nullopt;
    case ListReadStatus::kFailed:
      break;
  }
  log.Message("Couldn't open %s for read (%d)", list.c_str(), read.error);
  return std::nullopt;
}

// Kept entries and lines plus the new entry: an entry that goes takes its
// continuation lines with it. The names of replaced files that were listed
// (and are not the arriving file itself) are collected for deletion.
std::string BuildList(const std::string& old, const std::string& file,
                      const std::optional<std::string>& replaces, std::string_view entry,
                      std::vector<std::string>& toDelete) {
  std::vector<ListBlock> kept;
  for (ListBlock& block : SplitListBlocks(old)) {
    const bool entryBlock = block.IsEntry();
    const std::string& line = block.lines.front();
    if (entryBlock && FilesBbsLineBelongsTo(line, file)) continue;
    if (entryBlock && replaces && FilesBbsLineBelongsTo(line, *replaces)) {
      if (!EqualsNoCase(*replaces, file)) toDelete.push_back(*replaces);
      continue;
    }
    kept.push_back(std::move(block));
  }
  std::string out = JoinListBlocks(kept);
  out += entry;
  return out;
}

// The list, its backup and the replaced files live in the area directory;
// neither list may be deleted as a replaced file.
std::vector<std::string> ReplacedPaths(Env& env, const std::string& dir,
                                       const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names)
    if (!IsListOrBackupName(name)) paths.push_back(ExistingPathNoCase(env, dir, name));
  return paths;
}

}  // namespace

std::string FilesBbsEntry(std::string_view name, std::string_view fileCount,
                          std::string_view desc) {
  // A line end inside the description would plant an entry of its own.
  return NameColumnLine(name, std::string(fileCount) + OnOneLine(desc)) + "\r\n";
}

bool WriteFilesBbsBeside(Env& env, const std::string& list, std::string_view text,
                         NewVersion& written, int* error) {
  return WriteNewVersion(env, list, text, true, written, error) == NewFileStatus::kWritten;
}

// FILES.BAK holds the list as it was before this update. It is written from
// the old text rather than renamed from the list, which keeps its name.
SwapStatus PutFilesBbsInPlace(Env& env, NewVersion& written, const OldFilesBbs& old) {
  return PutNewVersionInPlace(env, written, BackupOfList(written.path()),
                              old.exists ? std::optional<std::string>(old.text) : std::nullopt,
                              true);
}

namespace {

// In a batch the list is read once and changed in memory; the batch writes
// it once at its end (see GroupCommit). FILES.BAK then holds the list as it
// was before the batch. None when the list cannot be read.
BatchedList* BatchedListOf(RunContext& run, const std::string& list) {
  if (PendingRewrite* pending = FindPendingRewrite(run.groupCommit, list))
    return dynamic_cast<BatchedList*>(pending->contents.get());
  const std::optional<OldFilesBbs> old = ReadOldList(run.env, run.log, list);
  if (!old) return nullptr;
  PendingRewrite& pending = run.groupCommit->rewrites[list];
  pending.backupPath = BackupOfList(list);
  if (old->exists) pending.textBefore = old->text;
  pending.contents = std::make_unique<BatchedList>(old->text);
  run.groupCommit->directories.insert(DirectoryOf(list));
  return dynamic_cast<BatchedList*>(pending.contents.get());
}

// The new list is written beside the list and takes its name once whole;
// the list never leaves its name. No part of a list that could not be
// written (a full disk) is ever found under it, nor is the area ever
// without its list, and a bulletin-board program reading it meanwhile sees
// no part of one either.
bool WriteList(Env& env, Log& log, const std::string& list, const std::string& text,
               const OldFilesBbs& old) {
  int error = 0;
  NewVersion written;
  if (!WriteFilesBbsBeside(env, list, text, written, &error)) {
    log.Message("Huh, can't create %s (%d)", list.c_str(), error);
    return false;
  }
  switch (PutFilesBbsInPlace(env, written, old)) {
    case SwapStatus::kDone:
      return true;
    case SwapStatus::kBackupFailed:
      log.Message("Couldn't rename %s to FILES.BAK", list.c_str());
      return false;
    case SwapStatus::kRenameFailed:
      log.Message("Huh, can't create %s (%d)", list.c_str(), EIO);
      return false;
  }
  return false;
}

}  // namespace

bool FilesBbsAdd(RunContext& run, const Area& area, const TicInfo& tic) {
  if (!area.path || !tic.file) return true;
  std::string file;
  if (!SafeBaseName(*tic.file, file)) return true;
  std::optional<std::string> replaces;
  std::string replacedName;
  if (tic.replaces && SafeBaseName(*tic.replaces, replacedName)) replaces = replacedName;

  const std::string& dir = *area.path;
  // The entry names the file as it is stored, whatever the letter case the
  // control file gives.
  file = BaseNameOf(run.areaNames.ExistingPath(dir, file));
  const std::string list = run.areaNames.ExistingPath(dir, "FILES.BBS");
  const std::string entry = FilesBbsEntry(file, run.config.fileCount, FileDescription(tic));
  std::vector<std::string> toDelete;
  if (run.groupCommit) {
    BatchedList* batched = BatchedListOf(run, list);
    if (!batched) return false;
    batched->Add(file, replaces, entry, toDelete);
    for (std::string& path : ReplacedPaths(run.env, dir, toDelete))
      run.groupCommit->rewrites[list].replaced.push_back(std::move(path));
    return true;
  }
  const std::optional<OldFilesBbs> old = ReadOldList(run.env, run.log, list);
  if (!old) return false;
  const std::string text = BuildList(old->text, file, replaces, entry, toDelete);
  if (!WriteList(run.env, run.log, list, text, *old)) return false;
  RemoveReplacedFiles(run.env, run.log, ReplacedPaths(run.env, dir, toDelete));
  return true;
}

}  // namespace qv
