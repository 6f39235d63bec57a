// The TICK scan: the inbound directory's .TIC control files, each with its
// data file, through the per-file procedure of inbound_file.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "tic/announce/announce_queue.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// A control file to be taken in, and the directory its data file is found
// in: the inbound, or the directory the pair was kept in for the sysop.
struct PairToTakeIn {
  std::string ticPath;
  std::string dataDir;
  int64_t arrived = 0;  // when the control file came (clock value)
  // A kept pair that fails again stays as it is, where it is kept, whatever
  // KillOnError says: taking it in again was the sysop's wish, and losing it
  // was not.
  bool kept = false;
};

// Takes pairs in as TICK does: once the directories taking files in are
// there (else nothing) and every open sending record is completed, the pairs
// pairsToTake then gives, in their order, through the checks, store, list
// and forward of every arriving file, in batches, until the run's intake
// stops.
void TakeInPairs(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                 const std::function<std::vector<PairToTakeIn>()>& pairsToTake);

// The TICK command word. Every *.TIC file of the inbound directory ends
// deleted together with its data file, renamed to ".BAD" with the data file
// left in place, or untouched (unreadable, or its data file is held). Files
// go out through out, the run's outbound session; accepted files of areas
// that announce are queued in announcements.
void TickScan(RunContext& run, OutboundSession& out, AnnounceQueue& announcements);

// The files of dir matching pattern in the order they arrived: by
// modification time, then by name. A file and the newer one that replaces it,
// arriving in one session, are taken in in that order.
std::vector<DirEntry> ArrivedFiles(Env& env, const std::string& dir, const std::string& pattern);

}  // namespace qv
