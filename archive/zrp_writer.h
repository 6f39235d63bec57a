// Writing the ZRP archives of packed links: every file forwarded to such a
// system during a run goes, with its control information, into one archive
// kept open for that system and attached to it once, when it is made.
// maxArchiveSize bounds one archive; below the bound an archive still waiting
// in the outbound from an earlier run is extended instead of starting anew.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/buf_file.h"
#include "core/config.h"
#include "core/run_context.h"
#include "tic/control/tic_info.h"
#include "tic/outbound/archive_packer.h"

namespace qv {

class ZrpWriter final : public ArchivePacker {
 public:
  // Adds one entry to user's open archive, reopening a waiting one or making
  // and attaching a new one first. The position of data is kept.
  [[nodiscard]] PackResult ZrpAddFile(RunContext& run, OutboundSession& out, TicInfo& tic,
                                      Area& area, User& user, BufFile& data,
                                      uint32_t length) override;
  bool HoldsFile(RunContext& run, OutboundSession& out, const User& user,
                 const TicInfo& tic) override;
  void RepairArchives(RunContext& run) override;
  std::optional<std::vector<TicInfo>> ArchivedRecords(RunContext& run,
                                                      const std::string& path) override;
};

// A waiting archive of user still attached to it (by its flow file, or by a
// file-attach netmail without an outbound) whose size is below
// maxArchiveSize, opened for appending into out's archive of user; false when
// there is none.
bool ZrpReopen(RunContext& run, OutboundSession& out, User& user);

// The length of an archive of ours up to the end of its last whole entry;
// none when it cannot be read (no version word, a read error). A killed run
// may leave the last entry cut off anywhere.
std::optional<int64_t> ZrpWholeLength(BufFile& archive);

}  // namespace qv
