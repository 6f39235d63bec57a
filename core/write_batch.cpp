#include "core/write_batch.h"

#include <algorithm>

#include "platform/file_ops.h"

namespace qv {

namespace {

// A rewrite's new text, and its backup's, written beside their files and
// held open until they take their names (or are given up, which removes
// them).
struct Written {
  NewVersion text;
  NewVersion backup;
};

bool WriteBeside(Env& env, const std::string& path, const PendingRewrite& rewrite,
                 Written& written) {
  const std::string text = rewrite.contents ? rewrite.contents->Text() : rewrite.text;
  if (WriteNewVersion(env, path, text, false, written.text) != NewFileStatus::kWritten) return false;
  if (rewrite.backupPath.empty() || !rewrite.textBefore) return true;
  if (WriteNewVersion(env, rewrite.backupPath, *rewrite.textBefore, false, written.backup) ==
      NewFileStatus::kWritten)
    return true;
  written.text.Discard();
  return false;
}

// The backup first: once the list has its new text, the backup holds the
// text before it. A list whose backup could not take its place keeps its
// old text.
bool PutInPlace(Env& env, const PendingRewrite& rewrite, Written& written) {
  if (!rewrite.backupPath.empty()) {
    const bool backedUp = rewrite.textBefore ? written.backup.TakeName()
                                             : RemoveIfThere(env, rewrite.backupPath);
    if (!backedUp) {
      written.text.Discard();
      return false;
    }
  }
  return written.text.TakeName();
}

// Lines are far shorter than this: the end of a file this long holds the
// end of its last whole line.
constexpr int64_t kLineTail = 64 * 1024;

// The length of the open file up to the end of its last whole line; none
// when that cannot be told.
std::optional<int64_t> WholeLinesLength(FileHandle& file) {
  const int64_t size = file.Size();
  if (size <= 0) return size < 0 ? std::nullopt : std::optional<int64_t>(0);
  char last = 0;
  if (file.Seek(size - 1, SeekOrigin::kStart) != size - 1 || file.Read(&last, 1) != 1)
    return std::nullopt;
  if (last == '\n') return size;
  const int64_t from = std::max<int64_t>(0, size - kLineTail);
  std::string tail(static_cast<size_t>(size - from), '\0');
  if (file.Seek(from, SeekOrigin::kStart) != from ||
      file.Read(tail.data(), tail.size()) != static_cast<int64_t>(tail.size()))
    return std::nullopt;
  const size_t end = tail.rfind('\n');
  if (end != std::string::npos) return from + static_cast<int64_t>(end) + 1;
  return from == 0 ? std::optional<int64_t>(0) : std::nullopt;
}

// What the batch put in place for the mailer goes: nothing notes it sent.
void TakeBackPlaced(Env& env, const WriteBatch& batch) {
  for (const PlacedFile& file : batch.placed) (void)RemovePlaced(env, file);
}

// The new texts written go with written; the files only they name go too.
void Abandon(Env& env, WriteBatch& batch, std::map<std::string, Written>& written) {
  written.clear();
  for (const auto& [path, rewrite] : batch.rewrites)
    for (const std::string& orphan : rewrite.namedOnlyHere) (void)env.Remove(orphan);
  TakeBackPlaced(env, batch);
}

// Writes every rewrite and new file beside its file; false (logged) when one
// could not be written.
bool WriteAllBeside(Env& env, Log& log, WriteBatch& batch,
                    std::map<std::string, Written>& written) {
  bool all = true;
  for (const auto& [path, text] : batch.newFiles) {
    if (WriteNewVersion(env, path, text, false, written[path].text) == NewFileStatus::kWritten)
      continue;
    all = false;
    log.Message("Couldn't write %s; what arrived stays for a later run", path.c_str());
  }
  for (auto& [path, rewrite] : batch.rewrites) {
    if (WriteBeside(env, path, rewrite, written[path])) continue;
    all = false;
    log.Message("Couldn't write %s; what arrived stays for a later run", path.c_str());
  }
  return all;
}

bool RemovedByTheBatch(const WriteBatch& batch, const std::string& path) {
  for (const std::vector<std::string>& chain : batch.removals)
    if (std::find(chain.begin(), chain.end(), path) != chain.end()) return true;
  return std::find(batch.removedLast.begin(), batch.removedLast.end(), path) !=
         batch.removedLast.end();
}

// Puts every rewrite in place (the files a written one replaces go to
// batch.replaced), then appends the record lines. A line that cannot be
// appended is left out: it is missing as after a killed run, no loss, since
// the step is found done from what it wrote. False (logged) when a file
// could not take its new text; then no line is appended, since the steps
// they note may not be done.
bool PutAllInPlace(Env& env, Log& log, WriteBatch& batch,
                   std::map<std::string, Written>& written) {
  bool all = true;
  std::vector<std::pair<const std::string, PendingRewrite>*> order;
  for (auto& entry : batch.rewrites)
    order.insert(entry.first == batch.first ? order.begin() : order.end(), &entry);
  for (auto* entry : order) {
    const std::string& path = entry->first;
    PendingRewrite& rewrite = entry->second;
    // Once one could not take its name the batch has failed: the others
    // stay as they were.
    if (!all) {
      written[path].text.Discard();
      written[path].backup.Discard();
      for (const std::string& orphan : rewrite.namedOnlyHere) (void)env.Remove(orphan);
      continue;
    }
    if (PutInPlace(env, rewrite, written[path])) {
      for (std::string& replaced : rewrite.replaced) batch.replaced.push_back(std::move(replaced));
      continue;
    }
    all = false;
    for (const std::string& orphan : rewrite.namedOnlyHere) (void)env.Remove(orphan);
    log.Message("Couldn't write %s; what arrived stays for a later run", path.c_str());
  }
  for (const auto& [path, text] : batch.newFiles) {
    if (!all) break;
    if (written[path].text.TakeFreeName() == NewFileStatus::kWritten) continue;
    all = false;
    log.Message("Couldn't write %s; what arrived stays for a later run", path.c_str());
  }
  if (!all) return false;
  // A record about to go needs no lines of its steps.
  for (const auto& [path, lines] : batch.appends)
    if (!RemovedByTheBatch(batch, path)) (void)AppendLines(env, path, lines);
  return true;
}

// The lines of the records that were to go, once the batch could not go on
// to remove them: what is in place is noted.
void AppendForRecordsKept(Env& env, const WriteBatch& batch) {
  for (const auto& [path, lines] : batch.appends)
    if (RemovedByTheBatch(batch, path)) (void)AppendLines(env, path, lines);
}

// A directory the batch made and removed again (a kept pair that could not
// be written whole) has a file system all the same: that of the directory
// it lay in.
std::string ExistingDirectory(Env& env, std::string dir) {
  while (!dir.empty() && !env.Stat(dir)) {
    if (dir.back() == '/') dir.pop_back();
    dir = DirectoryOf(dir);
  }
  return dir;
}

bool Flush(Env& env, Log& log, const WriteBatch& batch) {
  std::set<std::string> dirs;
  for (const std::string& dir : batch.directories) dirs.insert(ExistingDirectory(env, dir));
  const std::optional<std::string> failed = SyncFileSystemsOf(env, dirs);
  if (failed)
    log.Message("Couldn't flush %s to disk; what arrived stays for a later run", failed->c_str());
  return !failed;
}

// The lines a file that stays was to go without.
void AppendForKept(Env& env, const WriteBatch& batch, const std::string& path) {
  if (const auto lines = batch.appends.find(path); lines != batch.appends.end())
    (void)AppendLines(env, path, lines->second);
}

// A file left behind is told of: the sysop finds it without its partner
// (a control file the next run keeps as ".BAD" for want of its data). A
// record that stays gets the lines it was to go without. The records'
// files go last, and only when every chain went whole.
void RemoveChains(Env& env, Log& log, const WriteBatch& batch) {
  bool whole = true;
  for (const std::vector<std::string>& chain : batch.removals)
    for (const std::string& path : chain) {
      if (RemoveIfThere(env, path)) continue;
      log.Message("Couldn't remove %s", path.c_str());
      AppendForKept(env, batch, path);
      whole = false;
      break;
    }
  for (const std::string& path : batch.removedLast) {
    if (whole && RemoveIfThere(env, path)) continue;
    if (whole) log.Message("Couldn't remove %s", path.c_str());
    AppendForKept(env, batch, path);
  }
}

}  // namespace

void AbandonBatch(Env& env, WriteBatch& batch) {
  std::map<std::string, Written> none;
  Abandon(env, batch, none);
  batch = WriteBatch{};
}

bool RemovePlaced(Env& env, const PlacedFile& file) {
  const std::optional<FileInfo> info = env.LinkStat(file.path);
  return info && info->device == file.device && info->inode == file.inode &&
         env.Remove(file.path);
}

PendingRewrite* FindPendingRewrite(WriteBatch& batch, const std::string& path) {
  const auto it = batch.rewrites.find(path);
  return it == batch.rewrites.end() ? nullptr : &it->second;
}

bool AppendLines(Env& env, const std::string& path, const std::string& lines) {
  // A file gone meanwhile is not made anew for the lines alone.
  if (!env.Stat(path)) return false;
  OpenResult read = env.Open(path, OpenMode::kRead);
  if (!read.ok()) return false;
  const std::optional<int64_t> whole = WholeLinesLength(*read.file);
  if (!whole) return false;
  const bool cut = *whole != read.file->Size();
  OpenResult opened = env.Open(path, OpenMode::kWriteAppend);
  if (!opened.ok() || (cut && !opened.file->Truncate(*whole))) return false;
  return opened.file->Write(lines.data(), lines.size()) == static_cast<int64_t>(lines.size());
}

void RemoveReplacedFiles(Env& env, Log& log, const std::vector<std::string>& paths) {
  // The sysop learns from the log which file of the area went away for good.
  for (const std::string& path : paths) {
    if (!FileExists(env, path)) continue;
    if (env.Remove(path))
      log.Message("  Replaces: removed old file %s", path.c_str());
    else
      log.Message("  Replaces: couldn't remove old file %s", path.c_str());
  }
}

BatchCommit CommitWrites(Env& env, Log& log, WriteBatch& batch) {
  // Nothing takes its name before every new text is on the disk, and
  // nothing goes before every name is: a power loss at any point leaves the
  // old files or the new ones, and what arrived until the new ones are
  // there for good.
  BatchCommit result = BatchCommit::kFailed;
  if (batch.records.file && !batch.records.stays) batch.removedLast.push_back(batch.records.path);
  std::map<std::string, Written> written;
  if (!WriteAllBeside(env, log, batch, written) || !Flush(env, log, batch))
    Abandon(env, batch, written);
  else if (PutAllInPlace(env, log, batch, written))
    result = Flush(env, log, batch) ? BatchCommit::kCommitted : BatchCommit::kUnflushed;
  else
    TakeBackPlaced(env, batch);
  if (result == BatchCommit::kUnflushed) AppendForRecordsKept(env, batch);
  if (result == BatchCommit::kCommitted) {
    RemoveChains(env, log, batch);
    RemoveReplacedFiles(env, log, batch.replaced);
  }
  batch = WriteBatch{};
  return result;
}

}  // namespace qv
