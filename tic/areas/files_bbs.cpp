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
  return NameColumnLine(name, std::string(fileCount) + ShownText(desc)) + "\r\n";
}

std::string FilesBbsEntryWithLines(std::string_view name, std::string_view fileCount,
                                   std::string_view desc, const std::vector<std::string>& lines) {
  std::string entry = FilesBbsEntry(name, fileCount, desc);
  const std::string indent(NameColumnLine("", "").size() + fileCount.size(), ' ');
  for (const std::string& line : lines) {
    const std::string text = OnOneLine(line);
    if (text.find_first_not_of(' ') != std::string::npos) entry += indent + text + "\r\n";
  }
  return entry;
}

std::vector<std::string> LongDescriptionBelow(const TicInfo& tic) {
  if (tic.desc) return tic.ldesc;
  if (tic.ldesc.empty()) return {};
  return {tic.ldesc.begin() + 1, tic.ldesc.end()};
}

void RewriteFilesBbs(RunContext& run, const std::string& list, std::string text,
                     const OldFilesBbs& old) {
  PendingRewrite& pending = run.batch.rewrites[list];
  pending.text = std::move(text);
  pending.contents.reset();
  pending.backupPath = BackupOfList(list);
  pending.textBefore = old.exists ? std::optional<std::string>(old.text) : std::nullopt;
  run.batch.directories.insert(DirectoryOf(list));
}

namespace {

// The list is read once per batch and changed in memory; the batch writes
// it once at its end (see write_batch.h). FILES.BAK then holds the list as
// it was before the batch. None when the list cannot be read.
BatchedList* BatchedListOf(RunContext& run, const std::string& list) {
  if (PendingRewrite* pending = FindPendingRewrite(run.batch, list))
    return dynamic_cast<BatchedList*>(pending->contents.get());
  const std::optional<OldFilesBbs> old = ReadOldList(run.env, run.log, list);
  if (!old) return nullptr;
  PendingRewrite& pending = run.batch.rewrites[list];
  pending.backupPath = BackupOfList(list);
  if (old->exists) pending.textBefore = old->text;
  pending.contents = std::make_unique<BatchedList>(old->text);
  run.batch.directories.insert(DirectoryOf(list));
  return dynamic_cast<BatchedList*>(pending.contents.get());
}

}  // namespace

bool FilesBbsAdd(RunContext& run, const Area& area, const TicInfo& tic,
                 bool withLongDescription) {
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
  // A list the batch holds already is not looked for again, file after file.
  const std::string named = dir + "FILES.BBS";
  const std::string list =
      FindPendingRewrite(run.batch, named) ? named : run.areaNames.ExistingPath(dir, "FILES.BBS");
  const std::string entry =
      FilesBbsEntryWithLines(file, run.config.fileCount, FileDescription(tic),
                             withLongDescription ? LongDescriptionBelow(tic)
                                                 : std::vector<std::string>{});
  std::vector<std::string> toDelete;
  BatchedList* batched = BatchedListOf(run, list);
  if (!batched) return false;
  batched->Add(file, replaces, entry, toDelete);
  for (std::string& path : ReplacedPaths(run.env, dir, toDelete))
    run.batch.rewrites[list].replaced.push_back(std::move(path));
  return true;
}

}  // namespace qv
