#include "tic/files_bbs.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/refused_link.h"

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

struct OldList {
  bool exists = false;
  std::string text;
};

// The old list. An area without one starts a list of its own (the backup of
// the last update has nothing to give then). None when the list exists but
// cannot be read, or another program holds it: rewriting it would lose it.

std::optional<OldList> ReadOldList(RunContext& run, const std::string& list) {
  OpenResult opened = OpenRetrying(run.env, list, OpenMode::kRead);
  if (opened.status == OpenStatus::kMissing) {
    run.log.Message("Couldn't open FILES.BAK for read (%d)", opened.error);
    return OldList{};
  }
  if (opened.status == OpenStatus::kHeld) {
    run.log.Message("Couldn't rename %s to FILES.BAK", list.c_str());
    return std::nullopt;
  }
  if (RefusedLink(run, opened.status, list)) return std::nullopt;
  if (!opened.ok()) {
    run.log.Message("Couldn't open %s for read (%d)", list.c_str(), opened.error);
    return std::nullopt;
  }
  // A pipe in its place holds no list: a read would wait for its writer.
  if (!opened.file->IsRegularFile()) {
    run.log.Message("Couldn't open %s for read (%d)", list.c_str(), EINVAL);
    return std::nullopt;
  }
  OldList old{true, {}};
  char chunk[16384];
  for (;;) {
    const int64_t n = opened.file->Read(chunk, sizeof chunk);
    if (n < 0) {
      run.log.Message("Couldn't open %s for read (%d)", list.c_str(), EIO);
      return std::nullopt;
    }
    if (n == 0) return old;
    old.text.append(chunk, static_cast<size_t>(n));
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

// FILES.BAK holds the list as it was before this update. It is written from
// the old text rather than renamed from the list, which keeps its name.
bool WriteBackup(Env& env, const ListNames& names, const OldList& old) {
  if (!old.exists) return RemoveIfThere(env, names.backup);
  return ReplaceFileAtomically(env, names.backup, old.text);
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
  const auto old = ReadOldList(run, names.list);
  if (!old) return;
  std::vector<std::string> toDelete;
  const std::string text =
      BuildList(old->text, file, replaces, run.config.fileCount, tic.desc.value_or(""), toDelete);
  // The new list is written beside the list and takes its name once whole;
  // the list never leaves its name. No part of a list that could not be
  // written (a full disk) is ever found under it, nor is the area ever
  // without its list, and a bulletin-board program reading it meanwhile sees
  // no part of one either.
  int error = 0;
  if (WriteNewVersion(run.env, names.list, text, true, &error) != NewFileStatus::kWritten) {
    run.log.Message("Huh, can't create %s (%d)", names.list.c_str(), error);
    return;
  }
  const std::string written = NewVersionName(names.list);
  if (!WriteBackup(run.env, names, *old)) {
    run.log.Message("Couldn't rename %s to FILES.BAK", names.list.c_str());
    run.env.Remove(written);
    return;
  }
  if (!run.env.Rename(written, names.list)) {
    run.log.Message("Huh, can't create %s (%d)", names.list.c_str(), EIO);
    run.env.Remove(written);
    return;
  }
  DeleteReplaced(run.env, dir, toDelete);
}

}  // namespace qv
