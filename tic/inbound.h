// Taking in arriving files: the TICK scan of the inbound directory for .TIC
// control files, and the per-file procedure that checks one arriving file,
// stores it in its area, lists it and forwards it. The ZRP archive intake
// feeds its entries through the same procedure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/buf_file.h"
#include "core/run_context.h"
#include "tic/announce_queue.h"
#include "tic/outbound_session.h"
#include "tic/tic_info.h"

namespace qv {

// The TICK command word. Every *.TIC file of the inbound directory ends
// deleted together with its data file, renamed to ".BAD" with the data file
// left in place, or untouched (unreadable, or its data file is held). Files
// go out through out, the run's outbound session; accepted files of areas
// that announce are queued in announcements.
void TickScan(RunContext& run, OutboundSession& out, AnnounceQueue& announcements);

// The files of dir matching pattern in the order they arrived: by
// modification time, then by name. A file and the newer one that replaces it,
// arriving in one session, are taken in in that order.
std::vector<DirEntry> ArrivedFiles(Env& env, const std::string& dir, const std::string& pattern);

// The first two checks of an arriving file, without a word logged or counted:
// kTicUnknownSystem for a sender that is no User, kTicWrongPassword for a
// password that is not the sender's, else kTicOk.
[[nodiscard]] TicResult CheckSender(const Config& config, const TicInfo& tic);

// Checks, stores, lists and forwards one arriving file: length bytes of data
// from its current position, which is the same on return. Result: a TicResult
// from kTicOk to kTicDiskFull. Changes tic for forwarding (from, pathLines,
// seenBy, and crc when it gave none); the caller keeps ownership of tic and
// data. source names where the record came from (its control file or
// archive) in the log.
[[nodiscard]] TicResult ProcessInboundFile(RunContext& run, OutboundSession& out,
                                           AnnounceQueue& announcements, TicInfo& tic,
                                           BufFile& data, uint32_t length,
                                           const std::string& source);

}  // namespace qv
