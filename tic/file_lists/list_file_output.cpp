#include "tic/file_lists/list_file_output.h"

namespace qv {

bool ListFileOutput::Open() {
  file_ = NewVersion::Create(env_, path_);
  return file_.ok() || Fail();
}

bool ListFileOutput::Append(std::string_view chunk) {
  if (failed_ || !file_.ok()) return false;
  if (chunk.empty()) return true;
  if (file_.file().Write(chunk.data(), chunk.size()) != static_cast<int64_t>(chunk.size()))
    return Fail();
  // The disk takes this part while the next one is made; the flush at the
  // end then waits only for the last.
  file_.file().StartWriteback();
  return true;
}

bool ListFileOutput::Finish() {
  if (failed_ || !file_.ok() || !file_.file().Sync()) return Fail();
  if (!file_.TakeName() || !env_.SyncDirectory(DirectoryOf(path_))) return Fail();
  return true;
}

}  // namespace qv
