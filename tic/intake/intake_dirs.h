// The directories taking files in writes into, looked at before the first
// file is touched: a file that cannot be finished is better left in the
// inbound for the next run than stored half-way (kept as ".BAD", or stored
// but neither listed nor forwarded).
#pragma once

#include <set>

#include "core/config.h"
#include "core/run_context.h"

namespace qv {

struct IntakeDirs {
  // Inbound, hold directory, and the netmail directory when files go out
  // as netmail attaches: without any of them no file can be taken in.
  bool ready = true;
  // Areas whose own directory (or, for a duplicate list, DupeDir; for a
  // pass-through area, PassThru) is missing or not writable.
  std::set<const Area*> unready;

  bool Takes(const Area* area) const { return ready && !unready.count(area); }
};

// Looks at every directory and names each one that is missing or not
// writable in the log, once.
IntakeDirs CheckIntakeDirs(RunContext& run);

}  // namespace qv
