// The TICK scan: the inbound directory's .TIC control files, each with its
// data file, through the per-file procedure of inbound_file.h.
#pragma once

#include <string>
#include <vector>

#include "core/run_context.h"
#include "tic/announce/announce_queue.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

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
