// The REQUEST action: the netmail robot. Linked systems connect and
// disconnect areas themselves by netmail to one of the robot names, with
// their password as the first word of the subject and one area or group
// (or a %command) per line of the text. Requests from unknown systems or
// with a missing or wrong password stay in the netmail area unanswered.
// Each accepted one is applied, answered and deleted in one batch: the
// changed configuration, the replies and the deletion are on disk
// together, or none of them and the request stays for the next run, with
// every request after it.
#pragma once

#include <cstdio>

#include "core/run_context.h"
#include "manager/robot_replies.h"

namespace qv {

enum class [[nodiscard]] RequestsProcessed { kNone, kSome };

// Walks the netmail area once and carries out every request in it that was
// not answered in this run already; kSome when it processed one. A netmail
// area missing from the configuration or not there is told on console.
RequestsProcessed ProcessRequests(RunContext& run, RobotReplies& replies, std::FILE* console);

}  // namespace qv
