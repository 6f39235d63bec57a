// The run-wide things the commands hand their results to; the program entry
// owns them. Files taken in are announced through announcements, files sent
// go out through out, the robot's replies wait in replies for the end of the
// run, and listings and help go to console (none: nowhere).
#pragma once

#include <cstdio>

#include "manager/robot_replies.h"
#include "tic/announce/announce_queue.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

struct CommandOutputs {
  OutboundSession& out;
  AnnounceQueue& announcements;
  RobotReplies& replies;
  std::FILE* console = nullptr;
};

}  // namespace qv
