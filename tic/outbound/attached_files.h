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

// Whether everything that could name a file was read: when a flow file or a
// message could not be (that is logged), a file may be on its way unseen.
enum class [[nodiscard]] AttachedRead { kAll, kSomeUnread };

// Appends the files named by the flow files of user's via node, every
// flavour, a line the mailer marked sent included.
AttachedRead FlowFileEntries(RunContext& run, const User& user, std::vector<std::string>& files);

// Appends the files named by the file-attach messages to user's via node in
// the netmail area, sent or not.
AttachedRead NetmailAttachEntries(RunContext& run, const User& user,
                                  std::vector<std::string>& files);

// Removes this node's unsent file-attach messages to user's via node that
// name file alone: one half of an attach with a control file that a killed
// run could not finish.
void KillNetmailAttaches(RunContext& run, const User& user, const std::string& file);

// The files attached to user the way this node attaches: through its flow
// files when there is a mailer outbound, else by netmail.
AttachedRead AttachedFiles(RunContext& run, const User& user, std::vector<std::string>& files);

}  // namespace qv
