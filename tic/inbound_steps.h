// The steps of the per-file procedure that have more than a few lines of
// their own: the area for an unknown tag, and the forwarding to the links.
#pragma once

#include <cstdint>
#include <string>

#include "core/buf_file.h"
#include "core/config.h"
#include "core/run_context.h"
#include "tic/outbound_session.h"
#include "tic/tic_info.h"

namespace qv {

// The area named by tic, created for an unknown tag when NewAreas is set
// (sender linked as send-only, configuration marked changed). None when the
// tag is unknown and no area may be made for it; that is logged and counted.
Area* FindOrCreateArea(RunContext& run, const TicInfo& tic, User& sender);

// Adds this system to the record's path and seen-by lists, marks every link
// that gets the file now (all of them enter the seen-by list before any copy
// is made) and forwards the stored file attachPath to each of them, counting
// those it reached.
void ForwardToReceivers(RunContext& run, OutboundSession& out, Area& area, TicInfo& tic,
                        const std::string& name, const std::string& attachPath, BufFile& data,
                        uint32_t length);

}  // namespace qv
