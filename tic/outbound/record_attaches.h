// The pass-through files that open sending records still have to send: a
// file stored for links that a killed run, a full disk or a busy mailer kept
// from getting it is named by no flow file yet, only by its record.
#pragma once

#include "core/run_context.h"
#include "tic/outbound/attached_names.h"

namespace qv {

// Appends the stored file of every record with a link still to get it.
// kIncomplete (logged) when a record or the hold directory cannot be read.
NamesRead CollectRecordAttaches(RunContext& run, AttachedNames& names);

}  // namespace qv
