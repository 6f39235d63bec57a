// The manager commands that edit areas and links: ADD, REMOVE, DESCRIBE,
// ADDCRC, REMOVECRC and SETDAYS. They change the lists in memory only; the
// configuration file is written at the end of the run when one of them
// really changed something.
#pragma once

#include <string>
#include <vector>

#include "core/run_context.h"
#include "manager/command_result.h"
#include "tic/announce/announce_queue.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// Each takes the whole command, its name included, with a word count the
// interpreter has checked.
CommandResult AddCommand(RunContext& run, OutboundSession&, AnnounceQueue&,
                         const std::vector<std::string>& words);
CommandResult RemoveCommand(RunContext& run, OutboundSession&, AnnounceQueue&,
                            const std::vector<std::string>& words);
CommandResult DescribeCommand(RunContext& run, OutboundSession&, AnnounceQueue&,
                              const std::vector<std::string>& words);
CommandResult AddCrcCommand(RunContext& run, OutboundSession&, AnnounceQueue&,
                            const std::vector<std::string>& words);
CommandResult RemoveCrcCommand(RunContext& run, OutboundSession&, AnnounceQueue&,
                               const std::vector<std::string>& words);
CommandResult SetDaysCommand(RunContext& run, OutboundSession&, AnnounceQueue&,
                             const std::vector<std::string>& words);

}  // namespace qv
