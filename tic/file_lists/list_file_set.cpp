#include "tic/file_lists/list_file_set.h"

#include "platform/file_ops.h"

namespace qv {

ListFileSet::~ListFileSet() {
  open_.clear();
  for (size_t i = renamed_; i < paths_.size(); ++i)
    (void)RemoveIfThere(env_, NewVersionName(paths_[i]));
}

bool ListFileSet::Open(const std::string& name, size_t& file) {
  if (failed_) return false;
  paths_.push_back(dir_ + name);
  OpenResult created = CreateNewVersion(env_, paths_.back());
  if (!created.ok()) return Fail();
  file = open_.size();
  open_.push_back(std::move(created.file));
  return true;
}

bool ListFileSet::Append(size_t file, std::string_view chunk) {
  if (failed_ || file >= open_.size() || !open_[file]) return Fail();
  if (chunk.empty()) return true;
  FileHandle& out = *open_[file];
  if (out.Write(chunk.data(), chunk.size()) != static_cast<int64_t>(chunk.size())) return Fail();
  // The disk takes this part while the next one is made; the flush at the
  // end then waits only for the last.
  out.StartWriteback();
  return true;
}

void ListFileSet::Close(size_t file) {
  if (file < open_.size()) open_[file].reset();
}

bool ListFileSet::Finish() {
  if (failed_) return false;
  open_.clear();
  // One flush of the file system makes every file durable at once, where
  // a flush of each would wait for the disk once per file.
  if (!env_.SyncFileSystem(dir_)) return Fail();
  for (; renamed_ < paths_.size(); ++renamed_)
    if (!env_.Rename(NewVersionName(paths_[renamed_]), paths_[renamed_])) return Fail();
  return env_.SyncDirectory(dir_) || Fail();
}

}  // namespace qv
