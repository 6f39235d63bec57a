#include "tic/intake/kept_retry.h"

#include <algorithm>

#include "core/own_names.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/control/tic_reader.h"
#include "tic/intake/inbound_scan.h"

namespace qv {

namespace {

bool IsLink(const DirEntry& entry) { return entry.attributes & kAttrSymbolicLink; }

// Only the Area and From lines choose: the data file, kept beside the
// control file and not in the inbound, is not looked for.
bool Chosen(RunContext& run, const KeptPair& pair, const KeptPairChoice& choice) {
  if (!choice.area && !choice.from) return true;
  const std::optional<TicInfo> tic = ReadControlFile(run, pair.ticPath);
  if (!tic) return false;
  if (choice.area && !(tic->area && EqualsNoCase(*tic->area, *choice.area))) return false;
  return !choice.from || tic->from == *choice.from;
}

// A directory of a pair that is empty now (its pair taken in, or a killed
// run's leftover) goes; one that still holds anything stays.
void RemoveEmptyDirectories(Env& env, const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs)
    if (env.Search(dir, "*", SearchKind::kWithDirectories).empty())
      (void)env.RemoveDirectory(dir);  // something came meanwhile: it stays
}

}  // namespace

std::vector<KeptPair> FindKeptPairs(RunContext& run, std::vector<std::string>* dirs) {
  std::vector<KeptPair> pairs;
  for (int variant = 0; variant < kKeptRootVariants; ++variant) {
    const std::string root = run.config.inbound + KeptRootName(variant) + "/";
    if (!IsRealDirectory(run.env, root, true)) continue;
    for (const DirEntry& entry : run.env.Search(root, "*", SearchKind::kWithDirectories)) {
      if (!(entry.attributes & kAttrDirectory) || IsLink(entry)) continue;
      const std::string dir = root + entry.name + "/";
      if (!IsRealDirectory(run.env, dir, true)) continue;
      if (dirs) dirs->push_back(dir);
      for (const DirEntry& file : run.env.Search(dir, "*.BAD", SearchKind::kFilesOnly))
        if (!IsLink(file)) pairs.push_back({dir + file.name, dir, file.written});
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const KeptPair& a, const KeptPair& b) {
    return a.arrived != b.arrived ? a.arrived < b.arrived : a.ticPath < b.ticPath;
  });
  return pairs;
}

RetryCount RetryKeptPairs(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                          const KeptPairChoice& choice) {
  std::vector<std::string> dirs;
  std::vector<PairToTakeIn> pairs;
  // Looked for once the open records are completed: a pair that a killed
  // run took in goes with the take-up of its record.
  TakeInPairs(run, out, announcements, [&] {
    for (const KeptPair& pair : FindKeptPairs(run, &dirs))
      if (Chosen(run, pair, choice)) pairs.push_back({pair.ticPath, pair.dir, pair.arrived, true});
    if (pairs.empty()) run.log.Message("No kept pair to take in again");
    return pairs;
  });
  RetryCount count;
  count.tried = pairs.size();
  // What the batch let go of is gone once it is on the disk.
  for (const PairToTakeIn& pair : pairs)
    if (!run.env.LinkStat(pair.ticPath)) ++count.takenIn;
  RemoveEmptyDirectories(run.env, dirs);
  if (!pairs.empty())
    run.log.Message("Kept pairs taken in again: %zu of %zu", count.takenIn, count.tried);
  return count;
}

}  // namespace qv
