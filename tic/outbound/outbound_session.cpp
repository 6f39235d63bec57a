/*
 * Keeps the run's archives, flags and known directories, keyed by address or path. CommitBatch
 * ties them to the batch: it commits first, then releases the batch's flags whatever the outcome.
 */
#include "tic/outbound/outbound_session.h"

#include "core/node_address.h"
#include "platform/file_ops.h"

namespace qv {

OpenArchive& OutboundSession::ArchiveOf(const User& user) {
  // A first call inserts an empty entry; the reference stays valid while others are added, until
  // Close.
  return archives_[FormatAddress(user.address)];
}

bool OutboundSession::HasOpenArchive(const User& user) const {
  const auto it = archives_.find(FormatAddress(user.address));
  return it != archives_.end() && it->second.file.IsOpen();
}

bool OutboundSession::MakeDirectoryOnce(Env& env, const std::string& dir, bool configured) {
  if (madeDirectories_.count(dir)) return true;
  // Usually there already; one that cannot be made is tried again next time.
  bool there = env.MakeDirectory(dir);
  if (!there && configured) {
    const auto info = env.Stat(dir);
    there = info && info->isDirectory;
  }
  if (!there) there = IsRealDirectory(env, dir);
  if (there) madeDirectories_.insert(dir);
  return there;
}

void OutboundSession::ReleaseBatchFlags() {
  const std::string holder = kBatchHolder;
  for (auto it = flags_.held.begin(); it != flags_.held.end();) {
    // The batch holds a flag once for every attach made under it.
    auto& holders = it->second.holders;
    // Erasing by value drops all equal entries, so three batch attaches go at once; another holder
    // keeps the flag.
    holders.erase(holder);
    it = holders.empty() ? flags_.held.erase(it) : std::next(it);
  }
}

void OutboundSession::Close() {
  for (auto& [address, archive] : archives_) archive.file.Close();
  archives_.clear();
  flags_.held.clear();
  madeDirectories_.clear();
}

BatchCommit CommitBatch(RunContext& run, OutboundSession& out) {
  const BatchCommit committed = CommitRun(run);
  out.ReleaseBatchFlags();
  // With a mark of 5 and a count of 8, a failed commit restores 5; a successful one moves the mark
  // to 8.
  if (committed != BatchCommit::kCommitted) run.stats.sentToDownlinks = run.sentWhenCommitted;
  run.sentWhenCommitted = run.stats.sentToDownlinks;
  return committed;
}

}  // namespace qv
