// The UNPACK command word: unpacks the TickPack ("*.YY?") and TickEcho
// ("*.ZZ?") archives of the inbound directory into plain files beside them,
// where TICK finds them like any other arrival. Nothing but the layout is
// examined.
#pragma once

#include <cstdio>

#include "core/run_context.h"

namespace qv {

// TickEchoUnpack, then TickPackUnpack. The name of each member goes to
// console (none: nowhere) as it is unpacked.
void UnpackScan(RunContext& run, std::FILE* console);

// Each archive ends deleted once every member is in the inbound, or stays
// where it is when one could not be unpacked (a name taken by another file, a
// full disk, a damaged archive, a TickPack header that does not fit), so the
// next UNPACK tries it again; members unpacked before are then found there
// already. An archive another program holds is left for a later run.
void TickEchoUnpack(RunContext& run, std::FILE* console);
void TickPackUnpack(RunContext& run, std::FILE* console);

}  // namespace qv
