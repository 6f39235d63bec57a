#include "app/action_order.h"

#include <cstdio>

#include "archive/tick_unpack.h"
#include "archive/zorp_scan.h"
#include "core/stream_text.h"
#include "core/text.h"
#include "manager/request_robot.h"
#include "platform/wildcard.h"
#include "tic/actions/age_purge.h"
#include "tic/intake/inbound_scan.h"
#include "tic/outbound/pass_thru_cleanup.h"
#include "tic/outbound/patch.h"

namespace qv {

namespace {

using ActionFunction = void (*)(RunContext& run, RunEntry& entry, const CommandOutputs& outputs);

struct ActionWord {
  const char* word;
  uint16_t bit;
};

constexpr ActionWord kActionWords[] = {
    {"KILL", kActionKill},     {"TICK", kActionTick},     {"ZORP", kActionZorp},
    {"REQUEST", kActionRequest}, {"UNPACK", kActionUnpack}, {"PATCH", kActionPatch},
    {"SORT", kActionSort},
};

// SORT changes nothing in memory: the writer sorts when it rewrites the file
// at the end of the run.
void SortAction(RunContext& run, RunEntry&, const CommandOutputs&) { run.configChanged = true; }

void Kill(RunContext& run, RunEntry&, const CommandOutputs& o) { KillOldFiles(run, o.out); }
void Unpack(RunContext& run, RunEntry&, const CommandOutputs& o) { UnpackScan(run, o.console); }
void Zorp(RunContext& run, RunEntry&, const CommandOutputs& o) {
  ZorpScan(run, o.out, o.announcements);
}
void Tick(RunContext& run, RunEntry&, const CommandOutputs& o) {
  TickScan(run, o.out, o.announcements);
}
void Request(RunContext& run, RunEntry& entry, const CommandOutputs& o) {
  if (ProcessRequests(run, o.replies, o.console) == RequestsProcessed::kSome)
    entry.runFlags |= kRunRequestsProcessed;
}
void CleanPassThru(RunContext& run, RunEntry&, const CommandOutputs& o) {
  PassThruCleanup(run, o.out);
}
void Patch(RunContext& run, RunEntry&, const CommandOutputs& o) { PatchScan(run, o.out); }

struct ActionStep {
  uint16_t selectedBy;  // runs when any of these bits is selected
  bool needsPassThru;   // ... and only with a PassThru directory
  ActionFunction run;
};

// The running order.
constexpr ActionStep kActionOrder[] = {
    {kActionPatch, false, &Patch},                 // PATCH: waiting control files again
    {kActionTick | kActionZorp, true, &CleanPassThru},  // pass-through clean-up
    {kActionKill, false, &Kill},                   // KILL: age purge
    {kActionZorp, false, &Zorp},                   // ZORP: inbound ZRP archives
    {kActionUnpack, false, &Unpack},               // UNPACK: TickPack and TickEcho archives
    {kActionTick, false, &Tick},                   // TICK: inbound control files
    {kActionRequest, false, &Request},             // REQUEST: netmail request robot
    {kActionSort, false, &SortAction},
};

// A configuration that was read always names these; without one they are
// empty, and an empty directory is the current one: the actions would scan,
// rename and delete files wherever the program happened to be started.
bool DirectoriesConfigured(const Config& config) {
  return !config.inbound.empty() && !config.holdDir.empty() && !config.netmail.empty();
}

void ReportNoDirectories(Log& log, const RunEntry& entry) {
  const std::string text =
      Format("Configuration %s was not read; no action runs", entry.configPath.c_str());
  if (log.IsOpen())
    log.Line(text);
  else
    PrintLineTo(entry.errors, text);
}

}  // namespace

std::optional<uint16_t> ActionWordBit(std::string_view word) {
  for (const ActionWord& a : kActionWords)
    if (EqualsNoCase(a.word, word)) return a.bit;
  return std::nullopt;
}

void RunSelectedActions(RunContext& run, RunEntry& entry, const CommandOutputs& outputs,
                        uint16_t selected) {
  // SORT touches no directory; the run itself refuses to rewrite a
  // configuration it never read.
  if ((selected & ~kActionSort) && !DirectoriesConfigured(run.config)) {
    ReportNoDirectories(run.log, entry);
    selected &= kActionSort;
  }
  for (const ActionStep& step : kActionOrder) {
    if (!(selected & step.selectedBy)) continue;
    if (step.needsPassThru && run.config.passThru.empty()) continue;
    step.run(run, entry, outputs);
    // Each action is a batch of its own: the next one finds what it wrote
    // in place. A batch that failed is logged, and what it was to let go of
    // waits for a later run.
    (void)CommitBatch(run, outputs.out);
  }
}

}  // namespace qv
