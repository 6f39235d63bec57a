// The FILES.BBS list of an area directory: one line per file, the name in a
// 13-character column (a longer name whole, then one blank), FileCount, the
// description, CR LF. Lines of other programs are kept as they are.
#pragma once

#include <string>
#include <string_view>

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

// Every rewrite of a list takes two steps, so that a caller can do what
// must follow a good write before the list changes: the new text is written
// beside the list into written (false on failure, with the errno in error),
// then put in place, FILES.BAK getting the old text. The list never leaves
// its name; on failure the new text is removed and the list stays as it was.
[[nodiscard]] bool WriteFilesBbsBeside(Env& env, const std::string& list, std::string_view text,
                                       NewVersion& written, int* error);
[[nodiscard]] SwapStatus PutFilesBbsInPlace(Env& env, NewVersion& written,
                                            const OldFilesBbs& old);

// Rewrites the area's FILES.BBS so that the stored file of tic is listed once,
// at the end, and the file it replaces is neither listed nor kept. The old
// list stays as FILES.BAK; a rewrite that fails puts it back. Failures are
// logged, and false.
[[nodiscard]] bool FilesBbsAdd(RunContext& run, const Area& area, const TicInfo& tic);

}  // namespace qv
