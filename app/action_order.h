// The action words and the one order in which the selected actions run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/run_entry.h"
#include "core/run_context.h"
#include "manager/command_outputs.h"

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

// Runs every selected action once, in the fixed order; what they send,
// announce or answer goes to outputs, and what the exit code tells of them
// to entry.
void RunSelectedActions(RunContext& run, RunEntry& entry, const CommandOutputs& outputs,
                        uint16_t selected);

}  // namespace qv
