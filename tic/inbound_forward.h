// Forwarding an arriving file, once it is stored, to the links of its area.
#pragma once

#include <cstdint>
#include <string>

#include "core/buf_file.h"
#include "core/config.h"
#include "core/run_context.h"
#include "tic/outbound_session.h"
#include "tic/tic_info.h"

namespace qv {

// Adds this system to the record's path and seen-by lists, marks every link
// that gets the file now (all of them enter the seen-by list before any copy
// is made) and forwards the stored file attachPath to each of them, counting
// those it reached.
void ForwardToReceivers(RunContext& run, OutboundSession& out, Area& area, TicInfo& tic,
                        const std::string& name, const std::string& attachPath, BufFile& data,
                        uint32_t length);

}  // namespace qv
