// The action words and the one order in which the selected actions run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/run_context.h"
#include "manager/robot_replies.h"
#include "tic/announce/announce_queue.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

enum ActionBit : uint16_t {
  kActionPatch = 0x01,
  kActionKill = 0x02,
  kActionZorp = 0x04,
  kActionUnpack = 0x08,
  kActionTick = 0x10,
  kActionRequest = 0x20,
  kActionSort = 0x40,
};

// The bit of an action word (any letter case), or none for another word.
std::optional<uint16_t> ActionWordBit(std::string_view word);

// The run-wide things the actions hand their results to; the entry owns
// them. Files taken in are announced through announcements, files sent go
// out through out, and the robot's replies wait in replies for the end of
// the run.
struct ActionOutputs {
  OutboundSession& out;
  AnnounceQueue& announcements;
  RobotReplies& replies;
};

// Runs every selected action once, in the fixed order.
void RunSelectedActions(RunContext& run, const ActionOutputs& outputs, uint16_t selected);

}  // namespace qv
