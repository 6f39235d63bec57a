#include "tic/inbound_forward.h"

#include <algorithm>

#include "tic/forward.h"
#include "tic/inbound_path.h"

namespace qv {

namespace {

bool InSeenBy(const TicInfo& tic, const NodeAddress& address) {
  return std::find(tic.seenBy.begin(), tic.seenBy.end(), address) != tic.seenBy.end();
}

void AddThisSystem(RunContext& run, const Area& area, TicInfo& tic) {
  tic.from = area.aka;
  tic.pathLines.push_back(PathLineFor(area.aka, run.env.UtcNow()));
  if (!InSeenBy(tic, area.aka)) tic.seenBy.push_back(area.aka);
}

// The sender needs no rule of its own: its address is normally in the
// seen-by list already, or its link does not receive.
void MarkReceivers(Area& area, TicInfo& tic) {
  for (Link& link : area.links) {
    if (link.user->inactive() || !(link.flags & kLinkReceives)) continue;
    if (InSeenBy(tic, link.user->address)) continue;
    tic.seenBy.push_back(link.user->address);
    link.flags |= kLinkPending;
  }
}

}  // namespace

void ForwardToReceivers(RunContext& run, OutboundSession& out, Area& area, TicInfo& tic,
                        const std::string& name, const std::string& attachPath, BufFile& data,
                        uint32_t length) {
  const std::string attachText = name + " " + tic.desc.value_or("") + "\r\n";
  AddThisSystem(run, area, tic);
  MarkReceivers(area, tic);
  for (Link& link : area.links) {
    if (!(link.flags & kLinkPending)) continue;
    link.flags &= ~kLinkPending;
    run.log.Line("  Sending file to " + FormatAddress(link.user->address));
    // The status mail counts only what is on its way; a failure is logged.
    if (ForwardToLink(run, out, area, tic, link, attachPath, attachText, data, length))
      ++run.stats.sentToDownlinks;
  }
}

}  // namespace qv
