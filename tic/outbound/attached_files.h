// What is already on its way to a system: the files its flow files name and
// those the file-attach netmails of this node name. A sending step that a
// killed run may have done is looked up here before it is done again, so a
// link never gets a file attached twice.
#pragma once

#include <string>
#include <vector>

#include "core/config.h"
#include "core/run_context.h"

namespace qv {

// The file a flow-file line names: line ends and the "^", "#" and "~"
// marks taken off.
std::string FlowEntryPath(std::string line);

// The files named by the flow files of user's via node, every flavour, with
// their "^", "#", "~" marks taken off (a "~" line the mailer sent already).
std::vector<std::string> FlowFileEntries(RunContext& run, const User& user);

// The files named by this node's file-attach messages to user's via node in
// the netmail area, sent or not.
std::vector<std::string> NetmailAttachEntries(RunContext& run, const User& user);

// Removes this node's unsent file-attach messages to user's via node that
// name file alone: one half of an attach with a control file that a killed
// run could not finish.
void KillNetmailAttaches(RunContext& run, const User& user, const std::string& file);

// The files attached to user the way this node attaches: through its flow
// files when there is a mailer outbound, else by netmail.
std::vector<std::string> AttachedFiles(RunContext& run, const User& user);

}  // namespace qv
