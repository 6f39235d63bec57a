#include "core/config_batch.h"

#include <utility>

#include "core/area_list.h"
#include "core/config_reader.h"
#include "core/config_writer.h"

namespace qv {

namespace {

// The area list is made from the configuration once that is in place, in a
// batch of its own: a list that cannot be written (or a template that
// cannot be read) leaves the old list, logged, and takes nothing from the
// configuration. It is no state of the node's.
void WriteAreaList(RunContext& run) {
  std::string text;
  switch (AreaListText(run.env, run.config, text)) {
    case AreaListResult::kWritten:
      break;
    case AreaListResult::kTemplateUnreadable:
      run.log.Message("Can't read area template %s; area list file %s not rewritten",
                      run.config.areaTemplate.c_str(), run.config.areaFile.c_str());
      return;
    default:
      return;
  }
  run.batch.rewrites[run.config.areaFile].text = std::move(text);
  run.batch.directories.insert(DirectoryOf(run.config.areaFile));
  if (CommitWrites(run.env, run.log, run.batch) != BatchCommit::kCommitted)
    run.log.Message("Can't write area list file %s", run.config.areaFile.c_str());
}

// Puts the configuration into the batch; false (logged once a run) when it
// cannot be written at all.
bool AddConfiguration(RunContext& run) {
  SortConfig(run.config);
  std::string text = FormatConfig(run.config);
  // An area that gained many links can outgrow the line the reader takes.
  if (const auto overlong = OverlongConfigLine(text)) {
    if (!std::exchange(run.configFailureLogged, true)) {
      run.log.Message("Can't write configuration file %s", run.configPath.c_str());
      run.log.Message("  a line would be longer than %zu characters: %.40s...", kMaxConfigLine,
                      overlong->c_str());
    }
    return false;
  }
  run.batch.rewrites[run.configPath].text = std::move(text);
  run.batch.first = run.configPath;
  run.batch.directories.insert(DirectoryOf(run.configPath));
  return true;
}

}  // namespace

BatchCommit CommitRun(RunContext& run) {
  const bool withConfig = run.configChanged && !run.configPath.empty();
  if (withConfig && !AddConfiguration(run)) {
    AbandonBatch(run.env, run.batch);
    StopIntake(run);
    return BatchCommit::kFailed;
  }
  const BatchCommit committed = CommitWrites(run.env, run.log, run.batch);
  // A disk that cannot take a batch takes no more arrivals either.
  if (committed != BatchCommit::kCommitted) StopIntake(run);
  if (!withConfig) return committed;
  if (committed == BatchCommit::kFailed) {
    if (!std::exchange(run.configFailureLogged, true))
      run.log.Message("Can't write configuration file %s", run.configPath.c_str());
    return committed;
  }
  run.configChanged = false;
  WriteAreaList(run);
  return committed;
}

}  // namespace qv
