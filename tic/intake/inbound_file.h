// The per-file procedure for an arriving file: it checks the file, stores it
// in its area, lists it and forwards it. The TICK scan and the ZRP archive
// intake both feed their files through it.
#pragma once

#include <cstdint>
#include <string>

#include "core/buf_file.h"
#include "core/config.h"
#include "core/run_context.h"
#include "tic/announce/announce_queue.h"
#include "tic/control/tic_info.h"
#include "tic/outbound/outbound_session.h"
#include "tic/sending/send_steps.h"

namespace qv {

// The first two checks of an arriving file, without a word logged or counted:
// kTicUnknownSystem for a sender that is no User, kTicWrongPassword for a
// password that is not the sender's, else kTicOk.
[[nodiscard]] TicResult CheckSender(const Config& config, const TicInfo& tic);

// Checks, stores, lists and forwards one arriving file: length bytes of data
// from its current position, which is the same on return. Result: a TicResult
// from kTicOk to kTicDiskFull, or kTicRetryLater. The sending goes through a
// record naming arrival (see send_steps.h), which tells on return whether
// every step is done. Changes tic for forwarding (from, pathLines, seenBy,
// and crc when it gave none); the caller keeps ownership of tic and data.
[[nodiscard]] TicResult ProcessInboundFile(RunContext& run, OutboundSession& out,
                                           AnnounceQueue& announcements, TicInfo& tic,
                                           BufFile& data, uint32_t length, Arrival& arrival);

}  // namespace qv
