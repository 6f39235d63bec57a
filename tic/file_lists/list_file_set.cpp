#include "tic/file_lists/list_file_set.h"

#include "platform/file_ops.h"

namespace qv {

ListFileSet::~ListFileSet() {
  file_.reset();
  for (size_t i = renamed_; i < paths_.size(); ++i)
    (void)RemoveIfThere(env_, NewVersionName(paths_[i]));
}

bool ListFileSet::CloseFile() {
  if (!file_) return true;
  file_.reset();
  return true;
}

bool ListFileSet::Open(const std::string& name) {
  if (failed_ || !CloseFile()) return Fail();
  paths_.push_back(dir_ + name);
  OpenResult created = CreateNewVersion(env_, paths_.back());
  if (!created.ok()) return Fail();
  file_ = std::move(created.file);
  return true;
}

bool ListFileSet::Append(std::string_view chunk) {
  if (failed_ || !file_) return Fail();
  if (chunk.empty()) return true;
  if (file_->Write(chunk.data(), chunk.size()) != static_cast<int64_t>(chunk.size())) return Fail();
  // The disk takes this part while the next one is made; the flush at the
  // end then waits only for the last.
  file_->StartWriteback();
  return true;
}

bool ListFileSet::Finish() {
  if (failed_ || !CloseFile()) return Fail();
  // One flush of the file system makes every file durable at once, where
  // a flush of each would wait for the disk once per file.
  if (!env_.SyncFileSystem(dir_)) return Fail();
  for (; renamed_ < paths_.size(); ++renamed_)
    if (!env_.Rename(NewVersionName(paths_[renamed_]), paths_[renamed_])) return Fail();
  return env_.SyncDirectory(dir_) || Fail();
}

}  // namespace qv
