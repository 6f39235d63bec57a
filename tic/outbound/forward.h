// Sending one file to one linked system. The link's flags choose how: into
// the system's ZRP archive, with a control file, as a netmail attach with a
// description, or as the bare file.
#pragma once

#include <cstdint>
#include <string>

#include "core/buf_file.h"
#include "core/config.h"
#include "core/node_address.h"
#include "core/run_context.h"
#include "tic/control/tic_info.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// Forwards the stored file attachPath (full name) of area to link (into its
// filebox where the user has one, see file_box.h). tic is the
// record as prepared for forwarding (this system's path line and seen-by
// additions in place); attachText is the body of a netmailAttach link's
// message; data is the open file, length its size. The session's packer writes the
// archives of packed links; with none (or when the archive cannot be made) a packed
// link gets the file with a full control file instead. True when the file is
// on its way: in the link's archive, flow file or netmail; a failure is
// logged.
bool ForwardToLink(RunContext& run, OutboundSession& out, Area& area, TicInfo& tic, Link& link,
                   const std::string& attachPath, const std::string& attachText, BufFile& data,
                   int64_t length);

// Sends file together with its control file ticFile to user, as for a link
// with control files: both into its filebox, both in the flow file (the
// control file deleted after sending), or two file-attach netmails from
// origin without an outbound. True when both were attached.
bool AttachWithTic(RunContext& run, OutboundSession& out, const NodeAddress& origin,
                   const User& user, const std::string& file, const std::string& ticFile);

// The same for a control file that waits to be sent already (attached once
// before): when the attach fails it stays where it is, for its first attach.
bool AttachAgainWithTic(RunContext& run, OutboundSession& out, const NodeAddress& origin,
                        const User& user, const std::string& file, const std::string& ticFile);

}  // namespace qv
