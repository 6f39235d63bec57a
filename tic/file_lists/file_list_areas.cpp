#include "tic/file_lists/file_list_areas.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/areas/area_file.h"
#include "tic/areas/files_bbs_lines.h"

namespace qv {

namespace {

// The plain files of a directory by their names folded to one letter case,
// read in one pass: for the names a list does not give as the directory
// spells them. The first of several spellings wins.
class FoldedDirectoryFiles {
 public:
  FoldedDirectoryFiles(Env& env, const std::string& dir) {
    for (DirEntry& entry : env.Search(dir, "*", SearchKind::kFilesOnly))
      if (!(entry.attributes & (kAttrDirectory | kAttrSymbolicLink)))
        entries_.push_back(std::move(entry));
    for (size_t i = 0; i < entries_.size(); ++i) folded_.emplace(FoldedCase(entries_[i].name), i);
  }

  const DirEntry* Find(std::string_view name) const {
    const auto found = folded_.find(FoldedCase(std::string(name)));
    return found == folded_.end() ? nullptr : &entries_[found->second];
  }

 private:
  std::vector<DirEntry> entries_;
  std::unordered_map<std::string, size_t> folded_;
};

// An area's list as read, with the entries that may name a file of it.
struct ReadArea {
  FileListArea listed;
  DescribedEntryViews parsed;
  std::vector<size_t> candidates;  // of parsed.entries, in the list's order
  // A candidate's name in other letter case, looked up after them all: where
  // it is the candidate's file, the directory finds names whatever their
  // case (a file system that folds case), and only reading it tells how it
  // spells them.
  std::optional<size_t> probed;  // of candidates
  std::string_view probe;
};

// The name with the case of each of its letters turned; none without one.
std::optional<std::string> OtherCase(std::string_view name) {
  std::string other(name);
  bool letters = false;
  for (char& c : other) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    else
      continue;
    letters = true;
  }
  return letters ? std::optional<std::string>(std::move(other)) : std::nullopt;
}

void ChooseProbe(ReadArea& read) {
  for (size_t c = 0; c < read.candidates.size(); ++c) {
    std::optional<std::string> other = OtherCase(read.parsed.entries[read.candidates[c]].fileName);
    if (!other) continue;
    read.probed = c;
    read.probe = read.listed.texts->own.emplace_back(std::move(*other));
    return;
  }
}

// The area's list as read; an area without one (or with one that cannot be
// read) has no files.
ReadArea ReadList(Env& env, Log& log, const Area& area) {
  ReadArea out{{&area, {}, 0, std::make_unique<FileListTexts>()}, {}, {}, {}, {}};
  const std::string list = ExistingPathNoCase(env, *area.path, "FILES.BBS");
  ListText read = ReadFilesBbs(env, list);
  if (read.status == ListReadStatus::kMissing) return out;
  if (read.status != ListReadStatus::kRead) {
    log.Message("Couldn't read %s for the file list (%s)", list.c_str(),
                read.status == ListReadStatus::kHeld ? "in use" : "not readable");
    return out;
  }
  out.listed.texts->list = std::move(read.text);
  return out;
}

// The entries of the list read that may name a file of the area: the
// bytes alone, and so done on any thread.
void ParseList(ReadArea& read) {
  read.parsed = ParseDescribedEntryViews(read.listed.texts->list);
  for (size_t i = 0; i < read.parsed.entries.size(); ++i) {
    const std::string_view name = read.parsed.entries[i].fileName;
    if (IsPlainAreaFileName(name) && !IsListOrBackupName(name)) read.candidates.push_back(i);
  }
  ChooseProbe(read);
}

NameLookup LookupOf(const ReadArea& read) {
  NameLookup lookup{*read.listed.area->path, {}};
  lookup.names.reserve(read.candidates.size());
  for (const size_t i : read.candidates) lookup.names.push_back(read.parsed.entries[i].fileName);
  if (read.probed) lookup.names.push_back(read.probe);
  return lookup;
}

bool FoldsCase(const ReadArea& read, const std::vector<NameInfo>& looked) {
  if (!read.probed) return false;
  const NameInfo& named = looked[*read.probed];
  const NameInfo& other = looked.back();
  return named.kind != NameKind::kMissing && other.kind == named.kind && other.file == named.file;
}

// The listed files of the area, given what each candidate's name is in the
// directory. Lists mostly name their files exactly; the directory is read
// whole only for the first name that it does not hold as a plain file, or
// at once where it folds case.
void ListFiles(Env& env, ReadArea& read, const std::vector<NameInfo>& looked) {
  FileListArea& listed = read.listed;
  FileListTexts& texts = *listed.texts;
  texts.longLines = std::move(read.parsed.more);
  const bool foldsCase = FoldsCase(read, looked);
  std::optional<FoldedDirectoryFiles> folded;
  listed.files.reserve(read.candidates.size());
  for (size_t c = 0; c < read.candidates.size(); ++c) {
    const DescribedEntryViews::Entry& entry = read.parsed.entries[read.candidates[c]];
    FileListEntry file{entry.fileName, looked[c].size, looked[c].modified, entry.rest,
                       std::span(texts.longLines).subspan(entry.firstMore, entry.moreCount)};
    if (foldsCase || looked[c].kind != NameKind::kFile) {
      if (!folded) folded.emplace(env, *listed.area->path);
      const DirEntry* found = folded->Find(file.name);
      if (!found) continue;
      file.name = texts.own.emplace_back(found->name);
      file.size = found->size;
      file.date = found->written;
    }
    listed.bytes += file.size;
    listed.files.push_back(file);
  }
}

}  // namespace

void GatherFileListAreasInTurn(Env& env, Log& log, JobThreads& jobs,
                               const std::vector<const Area*>& areas, const AreaGathered& each) {
  std::vector<const Area*> withFiles;
  for (const Area* area : areas)
    if (area->path) withFiles.push_back(area);
  // Lists are read here a few ahead of the one whose names are looked up,
  // and taken apart by the job threads meanwhile.
  std::vector<ReadArea> read(withFiles.size());
  std::vector<size_t> parsing;  // each list's job
  const size_t ahead = jobs.threads() + 1;
  size_t nextArea = 0;
  const auto nextLookup = [&](NameLookup& lookup) {
    if (nextArea == withFiles.size()) return false;
    while (parsing.size() < std::min(withFiles.size(), nextArea + ahead)) {
      const size_t r = parsing.size();
      read[r] = ReadList(env, log, *withFiles[r]);
      parsing.push_back(jobs.Add([&read, r](unsigned) { ParseList(read[r]); }));
    }
    jobs.Wait(parsing[nextArea]);
    lookup = LookupOf(read[nextArea++]);
    return true;
  };
  env.StatNames(nextLookup, [&](size_t lookup, std::vector<NameInfo>& looked) {
    ListFiles(env, read[lookup], looked);
    each(read[lookup].listed);
  });
  // Whatever the lookups left: no job outlives what it works on.
  for (const size_t job : parsing) jobs.Wait(job);
}

std::vector<FileListArea> GatherFileListAreas(Env& env, Log& log,
                                              const std::vector<const Area*>& areas) {
  std::vector<FileListArea> listed;
  listed.reserve(areas.size());
  JobThreads none(0);
  GatherFileListAreasInTurn(env, log, none, areas,
                            [&](FileListArea& area) { listed.push_back(std::move(area)); });
  return listed;
}

}  // namespace qv
