// RETRY: the pairs kept for the sysop (a control file kept as ".BAD" with its
// data file, in a directory of their own under the inbound's bad/) taken in
// again once a password, an area or a link is mended: in the order they
// arrived, through every check of an arriving file, straight from where they
// are kept. A pair taken in goes from there with the batch that stored it,
// as an arrival leaves the inbound; one that fails again stays as it is,
// neither renamed nor kept a second time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/node_address.h"
#include "core/run_context.h"
#include "tic/announce/announce_queue.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// Which kept pairs to take in: those whose control file names the area (any
// letter case), those from the sender, or every one.
struct KeptPairChoice {
  std::optional<std::string> area;
  std::optional<NodeAddress> from;
};

// A kept pair: its control file, and the directory it is kept in (ending with
// '/'), where its data file lies.
struct KeptPair {
  std::string ticPath;
  std::string dir;
  int64_t arrived = 0;  // the control file's modification time (clock value)
};

// Every kept pair in the order the control files arrived (modification time,
// then name); only directories this program made are looked into, never one
// reached through a symbolic link. dirs gets every directory of a pair.
std::vector<KeptPair> FindKeptPairs(RunContext& run, std::vector<std::string>* dirs = nullptr);

struct RetryCount {
  size_t tried = 0;
  size_t takenIn = 0;
};

// Takes the chosen kept pairs in again; directories left empty go. Logged,
// and counted.
RetryCount RetryKeptPairs(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                          const KeptPairChoice& choice);

}  // namespace qv
