#include "core/group_commit.h"

#include "platform/file_ops.h"

namespace qv {

namespace {

// The new text is whole beside the file before the backup changes, so a
// failure leaves the file and its backup as they were.
bool Rewrite(Env& env, const std::string& path, const PendingRewrite& rewrite) {
  const std::string text = rewrite.contents ? rewrite.contents->Text() : rewrite.text;
  if (rewrite.backupPath.empty()) return ReplaceFileAtomically(env, path, text, false);
  NewVersion written;
  return WriteNewVersion(env, path, text, false, written) == NewFileStatus::kWritten &&
         PutNewVersionInPlace(env, written, rewrite.backupPath, rewrite.textBefore, false) ==
             SwapStatus::kDone;
}

// A line cut short by a killed run must not run on into the first new one.
// A file gone meanwhile is not made anew for the lines alone.
bool Append(Env& env, const std::string& path, const std::string& lines) {
  if (!env.Stat(path)) return false;
  OpenResult opened = env.Open(path, OpenMode::kWriteAppend);
  if (!opened.ok()) return false;
  std::string text;
  const int64_t size = opened.file->Size();
  char last = '\n';
  if (size > 0 && opened.file->Seek(-1, SeekOrigin::kEnd) >= 0 &&
      opened.file->Read(&last, 1) == 1 && last != '\n')
    text = "\r\n";
  text += lines;
  return opened.file->Write(text.data(), text.size()) == static_cast<int64_t>(text.size());
}

}  // namespace

PendingRewrite* FindPendingRewrite(GroupCommit* commit, const std::string& path) {
  if (!commit) return nullptr;
  const auto it = commit->rewrites.find(path);
  return it == commit->rewrites.end() ? nullptr : &it->second;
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

std::vector<std::string> WritePending(Env& env, GroupCommit& commit) {
  std::vector<std::string> failed;
  for (auto& [path, rewrite] : commit.rewrites) {
    if (Rewrite(env, path, rewrite)) {
      for (std::string& replaced : rewrite.replaced) commit.replaced.push_back(std::move(replaced));
      continue;
    }
    failed.push_back(path);
    for (const std::string& orphan : rewrite.namedOnlyHere) (void)env.Remove(orphan);
  }
  // A line that cannot be appended is missing as after a killed run: no
  // loss, the step is found done from what it wrote.
  if (failed.empty())
    for (const auto& [path, lines] : commit.appends) (void)Append(env, path, lines);
  commit.rewrites.clear();
  commit.appends.clear();
  return failed;
}

}  // namespace qv
