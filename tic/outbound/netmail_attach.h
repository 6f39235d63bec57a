// File-attach netmail: how a file reaches a node that has no mailer outbound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/config.h"
#include "core/node_address.h"
#include "core/run_context.h"

namespace qv {

// Writes one file-attach netmail for file to user's via address, from origin,
// with text (may be absent) as its body, and a FLAGS kludge for direct users
// and kill-file-sent. Opens the run's netmail area on first use. True when
// the message was written (its number then in stored, when given); a failure
// is logged.
bool NetmailAttach(RunContext& run, const NodeAddress& origin, const User& user,
                   const std::string& file, const std::optional<std::string>& text,
                   bool killFileSent, uint32_t* stored = nullptr);

}  // namespace qv
