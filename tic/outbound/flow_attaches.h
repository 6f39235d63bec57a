// The pass-through files the mailer's flow files still name: every "*.?LO"
// file of every outbound directory (the main one, those of other zones beside
// it, the configured zone outbounds) and of their point directories.
#pragma once

#include <string>

#include "core/run_context.h"
#include "tic/outbound/attached_names.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// Appends the names of every flow file of the outbound to names.
NamesRead CollectFlowAttaches(RunContext& run, OutboundSession& out, AttachedNames& names);

// Appends the names one flow file attaches from the PassThru directory: a
// line names a file to send, after a '^' or '#' that says what becomes of it
// once sent; a line starting with '~' was sent already and names nothing.
// The node's busy flag is held while reading, so the mailer does not rewrite
// the file meanwhile. kIncomplete, logged, when the file could not be read
// whole.
NamesRead ReadFlowFile(RunContext& run, OutboundSession& out, const std::string& path,
                       AttachedNames& names);

}  // namespace qv
