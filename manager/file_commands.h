// The manager commands that hand a file operation to the TIC side: HATCH,
// SEND, RESCAN and ANNOUNCE. Each checks its words, finds the area or user
// they name, and runs the action; an unknown area or user is reported, not a
// syntax error.
#pragma once

#include <string>
#include <vector>

#include "core/run_context.h"
#include "tic/announce_queue.h"
#include "tic/outbound_session.h"

namespace qv {

// Each takes the whole command, its name included, with a word count the
// interpreter has checked, and returns kCommandOk or kCommandSyntaxError.
int HatchCommand(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                 const std::vector<std::string>& words);
int SendCommand(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                const std::vector<std::string>& words);
int RescanCommand(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                  const std::vector<std::string>& words);
int AnnounceCommand(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                    const std::vector<std::string>& words);

}  // namespace qv
