// Who announces the files whose sending records still name their
// announcement: the run's queue of announcements, reached by the sending
// steps (which know nothing of packets) through this interface.
#pragma once

#include <string>

#include "core/config.h"
#include "core/run_context.h"
#include "tic/control/send_record.h"
#include "tic/control/tic_info.h"

namespace qv {

class RecordAnnouncer {
 public:
  virtual ~RecordAnnouncer() = default;
  // Queues the announcement of the file of tic in area; the record at
  // record notes it done once the packet is written.
  virtual void Announce(RunContext& run, const TicInfo& tic, const Area& area,
                        const RecordRef& record) = 0;
};

}  // namespace qv
