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

// What HATCH is given: the file, the name of the file it replaces, and a
// description of the sysop's own (the first line, and the lines of a long
// description).
struct HatchRequest {
  // A name the area lists, or the path (absolute, or from the working
  // directory) of a file anywhere.
  std::string file;
  std::optional<std::string> replaces;
  std::optional<std::string> desc;
  std::vector<std::string> longDesc;

  bool described() const { return desc || !longDesc.empty(); }
};

enum class [[nodiscard]] HatchResult {
  kHatched,
  // Not listed, not there, not to be opened, no name a list can hold, a
  // different file of its name in the area, or not to be sent: logged as
  // an error.
  kNotHatched,
};

// HATCH: the file goes to every receiving link of area as if it had just
// arrived, with this system in its path and seen-by lines and, given
// replaces, a Replaces line; an announcing area announces it.
//
// A name the area lists (and no description given) is sent as the list
// has it; the area's list and files stay as they are. Any other file (a
// path, or a name the list lacks but the working directory has) is taken
// into the area first, all in one durable step with its sending: stored
// under its own name (by a second name where the file system allows, else
// copied; never over a different file of that name unless replaces names
// it), listed in FILES.BBS with the description given (or that of its
// FILE_ID.DIZ, or none), its long description as continuation lines, and
// recorded in the dupe list. A file the area holds already (the path leads
// there, or the area's file of that name has the same bytes) is not stored
// again. A symbolic link the sysop names is followed; what is stored is the
// plain file it leads to.
HatchResult HatchFile(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                      Area& area, const HatchRequest& request);

// ANNOUNCE: every listed file of area modified at cutOff or later is queued
// for announcement.
void AnnounceArea(RunContext& run, AnnounceQueue& announcements, const Area& area,
                  int64_t cutOff);

}  // namespace qv
