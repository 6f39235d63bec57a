// The run-wide things the commands hand their results to; the program entry
// owns them. Files taken in are announced through announcements, files sent
// go out through out, the robot's replies wait in replies for the end of the
// run; listings and help go to console, and the messages of a command that
// could not be carried out that are no log lines to errors (none: nowhere).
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
  std::FILE* errors = nullptr;
};

}  // namespace qv
