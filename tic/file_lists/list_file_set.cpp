#include "tic/file_lists/list_file_set.h"

namespace qv {

namespace {

// Complete files waiting for their names at most, each open until it takes
// its name: a page per area of many areas would otherwise hold as many
// open as the system allows. More take theirs before the next is opened.
constexpr size_t kMostWaiting = 64;

}  // namespace

bool ListFileSet::Open(const std::string& name, size_t& file) {
  if (failed_) return false;
  if (waiting_ >= kMostWaiting && !Commit()) return false;
  NewVersion created = NewVersion::Create(env_, dir_ + name);
  if (!created.ok())
    return Fail("can't create " + name + " (" + OpenFailureText(created.status(), created.error()) +
                ")");
  file = files_.size();
  files_.push_back({name, std::move(created)});
  return true;
}

bool ListFileSet::Append(size_t file, std::string_view chunk) {
  if (failed_ || file >= files_.size() || files_[file].complete) return Fail("no file to write to");
  if (chunk.empty()) return true;
  FileHandle& out = files_[file].written.file();
  if (out.Write(chunk.data(), chunk.size()) != static_cast<int64_t>(chunk.size()))
    return Fail("can't write " + files_[file].name + " (disk full?)");
  // The disk takes this part while the next one is made; the flush at the
  // end then waits only for the last.
  out.StartWriteback();
  return true;
}

void ListFileSet::Close(size_t file) {
  if (file >= files_.size() || files_[file].complete) return;
  files_[file].complete = true;
  ++waiting_;
}

bool ListFileSet::Commit() {
  // One flush of the file system makes every file durable at once, where
  // a flush of each would wait for the disk once per file.
  if (!env_.SyncFileSystem(dir_)) return Fail("can't flush them to the disk");
  for (File& file : files_) {
    if (!file.complete || file.named) continue;
    if (!file.written.TakeName()) return Fail("can't give " + file.name + " its name");
    file.named = true;
    --waiting_;
  }
  return env_.SyncDirectory(dir_) || Fail("can't flush the directory to the disk");
}

bool ListFileSet::Finish() {
  if (failed_) return false;
  for (size_t i = 0; i < files_.size(); ++i) Close(i);
  return Commit();
}

}  // namespace qv
