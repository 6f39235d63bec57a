// The REQUEST action: the netmail robot. Linked systems connect and
// disconnect areas themselves by netmail to one of the robot names, with
// their password as the first word of the subject and one area or group
// (or a %command) per line of the text. Requests from unknown systems or
// with a missing or wrong password stay in the netmail area unanswered;
// accepted ones are answered and deleted at the end of the run (see
// robot_replies.h).
#pragma once

#include "core/run_context.h"
#include "manager/robot_replies.h"

namespace qv {

// Walks the netmail area once and carries out every request in it that was
// not answered in this run already.
void ProcessRequests(RunContext& run, RobotReplies& replies);

}  // namespace qv
