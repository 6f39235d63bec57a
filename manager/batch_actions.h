// The action words and the one order in which the selected actions run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/run_context.h"
#include "tic/announce_queue.h"
#include "tic/outbound_session.h"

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

// Runs every selected action once, in the fixed order. Files taken in are
// announced through announcements; files sent go out through out.
void RunSelectedActions(RunContext& run, OutboundSession& out, AnnounceQueue& announcements, uint16_t selected);

}  // namespace qv
