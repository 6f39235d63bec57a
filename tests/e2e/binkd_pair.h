// Two nodes on 127.0.0.1 for the binkd tests: A (2:240/100) calls, B
// (2:240/2) answers on port, both with the session password "sessionpw".
#pragma once

#include <string>

#include "e2e/tick_node.h"

namespace qv::test {

// Writes binkd.cfg of both nodes: A's outbound out/outbound and inbound
// binkd-in/, B's outbound out/, inbound in/ and temp inbound tmp/ (all
// made here).
void WriteBinkdPair(const TickNode& a, const TickNode& b, const std::string& port);

// B's configuration: 2:240/2 with its hub A the one user, dupe lists in
// dupes/, and the Area lines areas ('@' for B's directory).
std::string DownlinkConfig(const std::string& areas);

}  // namespace qv::test
