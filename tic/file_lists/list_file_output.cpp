#include "tic/file_lists/list_file_output.h"

#include "platform/file_ops.h"

namespace qv {

ListFileOutput::~ListFileOutput() {
  if (!file_) return;
  file_.reset();
  // Nothing is left of a list that did not take its name.
  (void)RemoveIfThere(env_, NewVersionName(path_));
}

bool ListFileOutput::Open() {
  OpenResult created = CreateNewVersion(env_, path_);
  if (!created.ok()) return Fail();
  file_ = std::move(created.file);
  return true;
}

bool ListFileOutput::Append(std::string_view chunk) {
  if (failed_ || !file_) return false;
  if (chunk.empty()) return true;
  if (file_->Write(chunk.data(), chunk.size()) != static_cast<int64_t>(chunk.size())) return Fail();
  // The disk takes this part while the next one is made; the flush at the
  // end then waits only for the last.
  file_->StartWriteback();
  return true;
}

bool ListFileOutput::Finish() {
  if (failed_ || !file_ || !file_->Sync()) return Fail();
  file_.reset();
  const std::string written = NewVersionName(path_);
  if (!env_.Rename(written, path_) || !env_.SyncDirectory(DirectoryOf(path_))) {
    (void)RemoveIfThere(env_, written);
    return Fail();
  }
  return true;
}

}  // namespace qv
