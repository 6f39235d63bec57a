#include "tic/files_bbs.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

constexpr size_t kNameColumn = 13;

struct ListNames {
  std::string list;    // the existing list, whatever the case of its name
  std::string backup;  // FILES.BAK
};

// The lines of a list; the line end, with every CR before its LF (or before
// the end of a list cut off after its last CR), is not part of a line.
std::vector<std::string> SplitListLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    size_t stop = end;
    while (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

// The old list as kept in the backup. None when it exists but cannot be read:
// rewriting the list then would lose it.
std::optional<std::string> ReadBackup(RunContext& run, const std::string& backup) {
  OpenResult opened = OpenRetrying(run.env, backup, OpenMode::kRead);
  if (!opened.ok()) {
    run.log.Message("Couldn't open FILES.BAK for read (%d)", opened.error);
    if (opened.status == OpenStatus::kMissing) return std::string();
    return std::nullopt;
  }
  // A pipe in its place holds no list: a read would wait for its writer.
  if (!opened.file->IsRegularFile()) {
    run.log.Message("Couldn't open FILES.BAK for read (%d)", EINVAL);
    return std::nullopt;
  }
  std::string text;
  char chunk[16384];
  for (;;) {
    const int64_t n = opened.file->Read(chunk, sizeof chunk);
    if (n < 0) {
      run.log.Message("Couldn't open FILES.BAK for read (%d)", EIO);
      return std::nullopt;
    }
    if (n == 0) return text;
    text.append(chunk, static_cast<size_t>(n));
  }
}

// Kept lines plus the new entry. The names of replaced files that were listed
// (and are not the arriving file itself) are collected for deletion.
std::string BuildList(const std::string& old, const std::string& file,
                      const std::optional<std::string>& replaces, std::string_view fileCount,
                      std::string_view desc, std::vector<std::string>& toDelete) {
  std::string out;
  out.reserve(old.size() + 128);
  for (const std::string& line : SplitListLines(old)) {
    if (FilesBbsLineBelongsTo(line, file)) continue;
    if (replaces && FilesBbsLineBelongsTo(line, *replaces)) {
      if (!EqualsNoCase(*replaces, file)) toDelete.push_back(*replaces);
      continue;
    }
    out += line;
    out += "\r\n";
  }
  out += FilesBbsEntry(file, fileCount, desc);
  return out;
}

// The new list is written beside its name and takes the name once whole, so
// no part of a list that could not be written (a full disk) is ever found
// under the list's name, whatever the cleanup after it manages; neither does
// a bulletin-board program reading the list meanwhile see a part of it.
bool WriteList(Env& env, const std::string& path, const std::string& text, int& error) {
  const std::string temp = path + ".qv-new";
  // A leftover of an earlier failed attempt goes first; creating the new
  // file exclusively never follows a link someone left in its place.
  env.Remove(temp);
  OpenResult created = env.Open(temp, OpenMode::kCreateExclusive);
  error = created.error;
  if (!created.ok()) return false;
  BufFile list(std::move(created.file));
  list.Write(text);
  const bool whole = !list.WriteFailed() && list.Sync();
  list.Close();
  if (whole && env.Rename(temp, path)) return true;
  error = whole ? EIO : ENOSPC;
  env.Remove(temp);
  return false;
}

// The list, its backup and the replaced files live in the area directory;
// neither list may be deleted as a replaced file.
void DeleteReplaced(Env& env, const std::string& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (EqualsNoCase(name, "FILES.BBS") || EqualsNoCase(name, "FILES.BAK")) continue;
    const std::string path = ExistingPathNoCase(env, dir, name);
    if (FileExists(env, path)) env.Remove(path);
  }
}

// Moves the old list aside; false when a list exists and could not be moved.
// A backup without a list is what an update leaves that could neither write
// the new list nor put the old one back: it is the area's list, read as the
// old one rather than deleted.
bool MoveToBackup(Env& env, const ListNames& names) {
  if (!FileExists(env, names.list)) return true;
  env.Remove(names.backup);
  return env.Rename(names.list, names.backup);
}

void RestoreBackup(Env& env, const ListNames& names) {
  env.Remove(names.list);
  env.Rename(names.backup, names.list);
}

}  // namespace

std::string FilesBbsEntry(std::string_view name, std::string_view fileCount,
                          std::string_view desc) {
  std::string entry(name);
  entry.resize(std::max(entry.size() + 1, kNameColumn), ' ');
  entry.append(fileCount);
  // A line end inside the description would plant an entry of its own.
  entry.append(OnOneLine(desc));
  entry += "\r\n";
  return entry;
}

bool FilesBbsLineBelongsTo(std::string_view line, std::string_view name) {
  return line.size() > name.size() && line[name.size()] == ' ' &&
         EqualsNoCase(line.substr(0, name.size()), name);
}

void FilesBbsAdd(RunContext& run, const Area& area, const TicInfo& tic) {
  if (!area.path || !tic.file) return;
  std::string file;
  if (!SafeBaseName(*tic.file, file)) return;
  std::optional<std::string> replaces;
  std::string replacedName;
  if (tic.replaces && SafeBaseName(*tic.replaces, replacedName)) replaces = replacedName;

  const std::string& dir = *area.path;
  // The entry names the file as it is stored, whatever the letter case the
  // control file gives.
  file = BaseNameOf(ExistingPathNoCase(run.env, dir, file));
  const ListNames names{ExistingPathNoCase(run.env, dir, "FILES.BBS"), dir + "FILES.BAK"};
  if (!MoveToBackup(run.env, names)) {
    run.log.Message("Couldn't rename %s to FILES.BAK", names.list.c_str());
    return;
  }
  const auto old = ReadBackup(run, names.backup);
  if (!old) {
    RestoreBackup(run.env, names);
    return;
  }
  std::vector<std::string> toDelete;
  const std::string text =
      BuildList(*old, file, replaces, run.config.fileCount, tic.desc.value_or(""), toDelete);
  int error = 0;
  if (!WriteList(run.env, names.list, text, error)) {
    run.log.Message("Huh, can't create %s (%d)", names.list.c_str(), error);
    RestoreBackup(run.env, names);
    return;
  }
  DeleteReplaced(run.env, dir, toDelete);
}

}  // namespace qv
