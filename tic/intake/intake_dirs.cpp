/*
 * Tests the directories that intake writes into and sorts failures by reach: a shared one clears
 * ready and stops the whole intake, an area's own only puts that area in unready. One DirProbe
 * serves the whole check, so its memory spans both kinds.
 */
#include "tic/intake/intake_dirs.h"

#include <map>
#include <string>

namespace qv {

namespace {

// Each directory is looked at and named once, however many areas share it.
class DirProbe {
 public:
  explicit DirProbe(RunContext& run) : run_(run) {}

  bool Usable(const std::string& dir, const char* what) {
    const auto known = seen_.find(dir);
    if (known != seen_.end()) return known->second;
    const bool usable = run_.env.CanWriteIn(dir);
    if (!usable)
      run_.log.Message("%s %s is %s", what, dir.c_str(),
                       run_.env.Stat(dir) ? "not writable" : "missing");
    seen_.emplace(dir, usable);
    return usable;
  }

 private:
  RunContext& run_;
  // Keyed by the path as spelled; a directory serving as both HoldDir and an area's is logged as
  // HoldDir only.
  std::map<std::string, bool> seen_;
};

bool AreaUsable(DirProbe& probe, const Config& config, const Area& area) {
  // Without a path, an empty PassThru counts as usable.
  bool usable = area.path ? probe.Usable(*area.path, "Area directory")
                          : config.passThru.empty() || probe.Usable(config.passThru, "PassThru");
  if ((area.options & kAreaDupeCheck) && area.dupeFile && !area.dupeFile->empty())
    usable = probe.Usable(config.dupeDir.empty() ? "./" : config.dupeDir, "DupeDir") && usable;
  return usable;
}

}  // namespace

IntakeDirs CheckIntakeDirs(RunContext& run) {
  const Config& config = run.config;
  DirProbe probe(run);
  IntakeDirs dirs;
  dirs.ready = probe.Usable(config.inbound, "Inbound");
  dirs.ready = probe.Usable(config.holdDir, "HoldDir") && dirs.ready;
  if (config.mailerBase.empty()) dirs.ready = probe.Usable(config.netmail, "Netmail") && dirs.ready;
  if (!dirs.ready)
    run.log.Line("No file taken in: they wait in the inbound for a run that can finish them");
  // Runs even when not ready, so one run logs every bad directory.
  for (const auto& area : config.areas)
    if (!AreaUsable(probe, config, *area)) dirs.unready.insert(area.get());
  return dirs;
}

}  // namespace qv
