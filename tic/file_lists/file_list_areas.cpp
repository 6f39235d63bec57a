#include "tic/file_lists/file_list_areas.h"

#include <unordered_map>

#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/areas/area_file.h"
#include "tic/areas/files_bbs_lines.h"

namespace qv {

namespace {

// The plain files of a directory by name, read in one pass: a stat of each
// listed name on its own would cost a lookup of the whole path per file.
class DirectoryFiles {
 public:
  DirectoryFiles(Env& env, const std::string& dir) {
    for (DirEntry& entry : env.Search(dir, "*", SearchKind::kFilesOnly))
      if (!(entry.attributes & (kAttrDirectory | kAttrSymbolicLink)))
        entries_.push_back(std::move(entry));
    exact_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) exact_.emplace(entries_[i].name, i);
  }

  // The exact name wins, else one that differs only in letter case.
  const DirEntry* Find(const std::string& name) {
    if (const auto at = exact_.find(name); at != exact_.end()) return &entries_[at->second];
    // Lists mostly name their files exactly; the folded names are made for
    // the first that does not.
    if (folded_.empty())
      for (size_t i = 0; i < entries_.size(); ++i) folded_.emplace(FoldedCase(entries_[i].name), i);
    const auto folded = folded_.find(FoldedCase(name));
    return folded == folded_.end() ? nullptr : &entries_[folded->second];
  }

 private:
  std::vector<DirEntry> entries_;
  std::unordered_map<std::string_view, size_t> exact_;
  std::unordered_map<std::string, size_t> folded_;
};

FileListArea GatherArea(Env& env, Log& log, const Area& area) {
  FileListArea listed{&area, {}, 0};
  const std::string list = ExistingPathNoCase(env, *area.path, "FILES.BBS");
  ListText read = ReadFilesBbs(env, list);
  if (read.status == ListReadStatus::kMissing) return listed;
  if (read.status != ListReadStatus::kRead) {
    log.Message("Couldn't read %s for the file list (%s)", list.c_str(),
                read.status == ListReadStatus::kHeld ? "in use" : "not readable");
    return listed;
  }
  DirectoryFiles files(env, *area.path);
  for (DescribedEntry& described : ParseDescribedEntries(read.text)) {
    const std::string& name = described.entry.fileName;
    if (!IsPlainAreaFileName(name) || IsListOrBackupName(name)) continue;
    const DirEntry* found = files.Find(described.entry.fileName);
    if (!found) continue;
    listed.bytes += found->size;
    listed.files.push_back({found->name, found->size, found->written,
                            std::move(described.entry.rest), std::move(described.more)});
  }
  return listed;
}

}  // namespace

std::vector<FileListArea> GatherFileListAreas(Env& env, Log& log,
                                          const std::vector<const Area*>& areas) {
  std::vector<FileListArea> listed;
  listed.reserve(areas.size());
  for (const Area* area : areas)
    if (area->path) listed.push_back(GatherArea(env, log, *area));
  return listed;
}

}  // namespace qv
