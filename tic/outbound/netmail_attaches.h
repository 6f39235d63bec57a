// The pass-through files that file-attach netmail from this system still
// names in its subject.
#pragma once

#include "core/run_context.h"
#include "tic/outbound/attached_names.h"

namespace qv {

// Appends the names every file-attach message from the main address (zone 0
// counting as the main zone) names in its subject, one per word. kIncomplete,
// logged, when the netmail area or one of its messages cannot be read.
NamesRead CollectNetmailAttaches(RunContext& run, AttachedNames& names);

}  // namespace qv
