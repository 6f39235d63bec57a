// Looking a system up in the nodelist files (the FidoNet nodelist format:
// comma-separated fields, Zone and Host lines setting zone and net).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/buf_file.h"
#include "core/log.h"
#include "core/node_address.h"
#include "platform/env.h"

namespace qv {

// The longest nodelist line taken; a longer line is no entry at all.
inline constexpr size_t kMaxNodelistLine = 175;
// A line gives at most this many fields; the last keeps the rest of the
// line, commas and all.
inline constexpr size_t kMaxNodelistFields = 40;

// Field 0 the keyword (empty for an ordinary node), 1 the number, 2 the
// system's name, 3 its location, 4 the sysop, 5 the phone, 6 the baud rate,
// 7 on the flags.
using NodelistEntry = std::vector<std::string>;

NodelistEntry SplitNodelistLine(std::string_view line);

// The same in one open nodelist file; file.ReadFailed() tells whether a
// read error ended the search.
std::optional<NodelistEntry> SearchNodelist(BufFile& file, const NodeAddress& address);

// The entry of zone, net and node of address (its point is not looked at).
// Each pattern (a path whose name may hold wildcards, matched in any letter
// case) stands for the newest file it matches; the patterns are tried in
// order until one file holds the entry. Lines before the first Zone line of
// a file, and node lines before its first Host line, belong to no zone or
// net and are skipped. A file that cannot be read is named in the log.
std::optional<NodelistEntry> LookUpNode(Env& env, Log& log, const std::vector<std::string>& patterns,
                                        const NodeAddress& address);

}  // namespace qv
