// The ways a HATCH goes (see HatchFile): a listed file sent as the list has
// it, and a file taken into the area first, from a path or anew with a
// description of the sysop's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "tic/actions/file_actions.h"
#include "tic/areas/files_bbs_lines.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// The entry of the list that names name (any letter case), the first one.
const ListEntry* FirstListed(const std::vector<ListEntry>& entries, const std::string& name);

// Sends the file of the area's entry as the list has it.
HatchResult HatchListed(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                        Area& area, const std::optional<std::string>& replaces,
                        const ListEntry& entry);

// Lists the file of the area's entry anew with the request's description,
// and sends it.
HatchResult HatchListedAnew(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                            Area& area, const HatchRequest& request, const ListEntry& entry);

// The request's file, a path, taken into the area (entries: its list, none
// when it has none) and sent.
HatchResult HatchFromPath(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                          Area& area, const HatchRequest& request,
                          const std::vector<ListEntry>* entries);

}  // namespace qv
