// The file actions of the manager commands, on files that already lie in an
// area's directory and are listed in its FILES.BBS: sending named files or a
// whole area to one linked system, hatching one file into the file echo, and
// announcing an area's files. None of them changes an area, its list or its
// dupe list, and none counts in the run statistics: a run of only these
// sends no status mail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/run_context.h"
#include "tic/announce/announce_queue.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// SEND: each file word is a name, or a directory and a name; every entry of
// that name in every area under that directory (every area with a directory
// for a bare name) that links user is sent to user, however the link is
// flagged.
void SendFiles(RunContext& run, OutboundSession& out, User& user,
               const std::vector<std::string>& fileWords);

// Whether the area directory areaPath lies in dir or below it, by the rules
// of Linux paths: letter case counts, and a directory is the same however it
// is written (doubled slashes, "." and "..", symbolic links).
bool AreaLiesIn(Env& env, const std::string& areaPath, const std::string& dir);

// RESCAN: every listed file of area modified at cutOff or later (a clock
// value; 0 for all) is sent to user, when user is linked to the area.
void RescanArea(RunContext& run, OutboundSession& out, Area& area, User& user, int64_t cutOff);

enum class [[nodiscard]] HatchResult {
  kHatched,
  kNotHatched,  // the file is not listed, not there or cannot be sent (logged as an error)
};

// HATCH: the listed file fileName goes to every receiving link of area as if
// it had just arrived, with this system in its path and seen-by lines and,
// given replaces, a Replaces line; an announcing area queues it.
HatchResult HatchFile(RunContext& run, OutboundSession& out, AnnounceQueue& announcements, Area& area,
               const std::optional<std::string>& replaces, const std::string& fileName);

// ANNOUNCE: every listed file of area modified at cutOff or later is queued
// for announcement.
void AnnounceArea(RunContext& run, AnnounceQueue& announcements, const Area& area,
                  int64_t cutOff);

}  // namespace qv
