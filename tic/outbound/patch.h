// The PATCH command word: every control file still waiting in the hold
// directory is attached once more, with its data file, to the linked system
// it was written for, as for a link that takes control files. Neither the
// control files nor the configuration change.
#pragma once

#include "core/run_context.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// The receiver of a control file is the first user whose password is its
// "Pw" (letter case aside), whose address has the zone of its "From", and
// who is a receiving link of its area; its data file lies in the area's
// directory, or in PassThru for a pass-through area. Control files without a
// receiver, without a known area or whose data file is gone are passed over,
// and so are those this program did not write (not the owner's alone, or
// the mailer group's, as it writes them: see IsOwnSecretFile), which are
// logged; each attach is logged as "Patch sent file '%s' from area '%s' to
// user '%s'".
void PatchScan(RunContext& run, OutboundSession& out);

}  // namespace qv
