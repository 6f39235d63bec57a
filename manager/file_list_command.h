// FILELIST [ALL|area_or_group...]: writes the lists of the areas' files for
// people (see tic/file_lists/write_file_lists.h).
#pragma once

#include <string>
#include <vector>

#include "core/run_context.h"
#include "manager/command_outputs.h"
#include "manager/command_result.h"

namespace qv {

// Without areas (or with ALL) every area with a directory that is not hidden
// is listed; a group stands for its areas that are not hidden, and an area
// named by its tag is listed even when hidden. An unknown name is logged and
// the others are listed; the command is then not carried out whole.
CommandResult FileListCommand(RunContext& run, const CommandOutputs& outputs,
                              const std::vector<std::string>& words);

}  // namespace qv
