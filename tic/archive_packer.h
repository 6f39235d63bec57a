// Forwarding to a `packed` link writes the file into that system's ZRP
// archive. The archive writer lives above the TIC layer, so forwarding sees it
// only through this interface; whoever runs a command that forwards files
// hands the writer to the run's outbound session (or none, and packed links
// then get a control file).
#pragma once

#include <cstdint>

#include "core/buf_file.h"
#include "core/config.h"
#include "core/run_context.h"
#include "tic/outbound_session.h"
#include "tic/tic_info.h"

namespace qv {

class ArchivePacker {
 public:
  virtual ~ArchivePacker() = default;
  // Adds the file (length bytes of data from its current position, which is
  // the same on return) to user's archive. 0 when it was written; any other
  // value when no archive could be created for the user.
  virtual int ZrpAddFile(RunContext& run, OutboundSession& out, TicInfo& tic, Area& area,
                         User& user, BufFile& data, uint32_t length) = 0;
};

}  // namespace qv
