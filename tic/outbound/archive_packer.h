// Forwarding to a `packed` link writes the file into that system's ZRP
// archive. The archive writer lives above the TIC layer, so forwarding sees it
// only through this interface; whoever runs a command that forwards files
// hands the writer to the run's outbound session (or none, and packed links
// then get a control file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/buf_file.h"
#include "core/config.h"
#include "core/run_context.h"
#include "tic/control/tic_info.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

enum class PackResult {
  kPacked,     // the file is in the user's archive
  kNotPacked,  // no archive could be made or written; nothing of the file is in one
};

class ArchivePacker {
 public:
  virtual ~ArchivePacker() = default;
  // Adds the file (length bytes of data from its current position, which is
  // the same on return) to user's archive.
  [[nodiscard]] virtual PackResult ZrpAddFile(RunContext& run, OutboundSession& out, TicInfo& tic,
                                              Area& area, User& user, BufFile& data,
                                              uint32_t length) = 0;
  // Whether an archive attached to user already holds the file of tic (its
  // name and CRC): a killed run wrote it there but could not note so.
  virtual bool HoldsFile(RunContext& run, OutboundSession& out, const User& user,
                         const TicInfo& tic) = 0;
  // Cuts off every entry a killed run left unfinished at the end of one of
  // the archives in the hold directory, before the mailer or a new entry
  // gets to it. The file of a cut entry goes into an archive anew, since
  // its sending record still names it.
  virtual void RepairArchives(RunContext& run) = 0;
  // The records of the whole entries of the archive at path, in order; none
  // when it cannot be read.
  virtual std::optional<std::vector<TicInfo>> ArchivedRecords(RunContext& run,
                                                              const std::string& path) = 0;
};

}  // namespace qv
