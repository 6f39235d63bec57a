// A reader of the console that went away (a pipe into head, a cron job whose
// mail pipe closed) must not end the run half-way through an inbound.
#pragma once

namespace qv {

// From here on a write to a closed pipe fails with an error the caller may
// drop instead of ending the process.
void IgnoreBrokenPipe();

}  // namespace qv
