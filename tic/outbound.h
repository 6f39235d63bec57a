// Handing files to the mailer: the outbound tree as binkd reads it (zone
// outbounds, point directories, flow files, all spelled in lower case), flow
// file entries, and file-attach netmail for nodes without a mailer outbound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/config.h"
#include "core/node_address.h"
#include "core/run_context.h"
#include "tic/outbound_session.h"

namespace qv {

// The outbound directory for mail to via, with a trailing '/': the first zone
// outbound configured for via's zone plus ".zzz", else the main outbound,
// which gains ".zzz" only for a zone other than the main address's.
std::string OutboundDirectory(const Config& config, const NodeAddress& via);

// The directory holding via's flow files, with a trailing '/': the outbound
// directory, or its "nnnnffff.pnt/" directory for a point.
std::string FlowDirectory(const Config& config, const NodeAddress& via);

// The base name of via's flow and busy files inside FlowDirectory:
// "nnnnffff" for a node, "0000pppp" for a point.
std::string FlowBaseName(const NodeAddress& via);

// 'c' for crash, else 'h' for hold, else 'd' for direct, else 'f'. Lower
// case, because the mailer only reads lower-case outbound names.
char FlavourLetter(uint16_t options);

// Full name of the flow file FloAttach appends to for user ("...00f00064.flo").
std::string FlowFileName(const Config& config, const User& user);
// Full name of the node's busy flag beside its flow file ("...00f00064.bsy").
std::string BusyFlagName(const Config& config, const User& user);

// Appends to user's flow file: the file to send and keep, then "^" and the
// file to send and delete (either may be absent). The node's busy flag is
// held while appending, so a mailer never reads a half-written flow file.
// True when the lines were written; a failure is logged.
bool FloAttach(RunContext& run, OutboundSession& out, const User& user,
               const std::optional<std::string>& keepFile,
               const std::optional<std::string>& killFile);

// Writes one file-attach netmail for file to user's via address, from origin,
// with text (may be absent) as its body, and a FLAGS kludge for direct users
// and kill-file-sent. Opens the run's netmail area on first use. True when
// the message was written (its number then in stored, when given); a failure
// is logged.
bool NetmailAttach(RunContext& run, const NodeAddress& origin, const User& user,
                   const std::string& file, const std::optional<std::string>& text,
                   bool killFileSent, uint32_t* stored = nullptr);

}  // namespace qv
