// The outbound tree as binkd reads it: zone outbounds, point directories,
// flow files and busy flags, all spelled in lower case.
#pragma once

#include <cstdint>
#include <string>

#include "core/config.h"
#include "core/node_address.h"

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

}  // namespace qv
