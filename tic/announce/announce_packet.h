// The end of a run's announcements: every queued message becomes an echomail
// message in a type-2+ packet in the packet directory (the inbound directory
// when none is set), addressed from the announcing address to itself, for
// the node's tosser to pick up. Each run of messages of one zone is one
// packet; a packet takes its name only once it is whole.
#pragma once

#include <cstdint>
#include <string>

#include "core/config.h"
#include "core/node_address.h"
#include "core/run_context.h"
#include "platform/clock.h"
#include "tic/announce/announce_queue.h"

namespace qv {

// The product code of the packet header: the one kept for programs without
// a code of their own.
inline constexpr uint8_t kPacketProductCode = 0xFE;
inline constexpr size_t kPacketHeaderSize = 58;

// The 58 bytes that open a packet from aka to itself made at time; the
// points are those of the node's main address.
std::string PacketHeader(const NodeAddress& aka, const NodeAddress& mainAddress,
                         const LocalTime& time);

// "%d" of format filled with part and then totalParts, "%%" a percent sign;
// anything else is written as it is, so no setting can make the formatting
// read what is not there.
std::string FormatPartText(const std::string& format, int part, int totalParts);

enum class [[nodiscard]] PacketsWritten { kNone, kSome };

// Puts the queue as packets into the run's batch and empties it (its records
// stay, for the batch to note done); kSome when at least one packet is in the
// batch. The caller commits the batch: a packet that cannot be written then
// leaves the records open, and the next run announces their files.
PacketsWritten WriteAnnouncements(RunContext& run, AnnounceQueue& queue);

}  // namespace qv
