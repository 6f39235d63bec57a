// The FILES.BBS list of an area directory: one line per file, the name in a
// 13-character column (a longer name whole, then one blank), FileCount, the
// description, CR LF. Lines of other programs are kept as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/run_context.h"
#include "platform/file_ops.h"
#include "tic/areas/files_bbs_lines.h"
#include "tic/control/tic_info.h"

namespace qv {

// The entry line for a file, CR LF included.
std::string FilesBbsEntry(std::string_view name, std::string_view fileCount, std::string_view desc);

// A list as it was before a rewrite; exists is false for an area that had
// none.
struct OldFilesBbs {
  bool exists = false;
  std::string text;
};

// Puts text as the new list into the run's batch, FILES.BAK to get the list
// as it was (old); the batch's end writes both. The list never leaves its
// name: the new text is written beside it and takes the name once whole, so
// no part of a list that could not be written (a full disk) is ever found
// under it, and a bulletin-board program reading it meanwhile sees no part
// of one either.
void RewriteFilesBbs(RunContext& run, const std::string& list, std::string text,
                     const OldFilesBbs& old);

// The entry of a file with the lines of its long description below it,
// each indented to where the description starts (after the name column and
// FileCount) and on a line of its own; empty lines are left out, since they
// would end the entry.
std::string FilesBbsEntryWithLines(std::string_view name, std::string_view fileCount,
                                   std::string_view desc, const std::vector<std::string>& lines);

// The lines of tic's long description that are not its description already:
// every one when it has a description, else those after the first, which
// stands for it (see FileDescription).
std::vector<std::string> LongDescriptionBelow(const TicInfo& tic);

// Changes the area's FILES.BBS in the run's batch so that the stored file of
// tic is listed once, at the end (with its long description below, when
// withLongDescription), and the file it replaces is neither listed nor kept
// (it goes once the batch is on disk). The old list stays as FILES.BAK. A
// list that cannot be read is logged, and false.
[[nodiscard]] bool FilesBbsAdd(RunContext& run, const Area& area, const TicInfo& tic,
                               bool withLongDescription = false);

}  // namespace qv
