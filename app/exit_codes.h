// The exit codes of Quarvelt besides 0 and the configured AfterAnnounce and
// AfterRequest codes, from sysexits.h, so that cron and scripts can tell
// them apart. --check reports an After* setting that would take one of them.
#pragma once

namespace qv {

// An option the program does not know (EX_USAGE).
inline constexpr int kUsageExit = 64;
// A command could not be carried out: words it cannot use, a user, area or
// command file that is not there (EX_DATAERR).
inline constexpr int kCommandFailedExit = 65;
// The run did nothing: it could not have the node's run lock, because
// another run holds it or it cannot be taken at all (EX_TEMPFAIL: a cron job
// sees it, and the next run tries again).
inline constexpr int kNoRunLockExit = 75;
// The configuration is missing, unreadable or broken, or --check found a
// problem (EX_CONFIG).
inline constexpr int kConfigErrorExit = 78;

}  // namespace qv
