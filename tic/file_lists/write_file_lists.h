// FILELIST: the lists of the areas' files for people, written into
// FileListDir: "files.txt" in plain text, and "index.html", a page of every
// area or (FileListPerArea) an index of the areas with a page for each.
#pragma once

#include <string>
#include <vector>

#include "core/config.h"
#include "core/log.h"
#include "platform/env.h"
#include "tic/file_lists/file_list_areas.h"

namespace qv {

inline constexpr const char* kTextListName = "files.txt";
inline constexpr const char* kIndexPageName = "index.html";

enum class FileListResult {
  kNotConfigured,   // no FileListDir
  kUnknownCharset,  // FileListCharset names no character set known here
  kWriteFailed,     // a file could not be written; it stays as it was
  kWritten,
};

// The threads that take the lists apart and make the lists' texts beside
// the calling one, which alone uses the env and writes. What is written
// is the same with any number, none among them.
inline constexpr unsigned kFileListWorkers = 4;

// Writes the lists of the areas, in their order; logged.
[[nodiscard]] FileListResult WriteFileLists(Env& env, Log& log, const Config& config,
                                            const std::vector<const Area*>& areas,
                                            unsigned workers = kFileListWorkers);

// The same for areas gathered already (GatherFileListAreas).
[[nodiscard]] FileListResult WriteFileListAreas(Env& env, Log& log, const Config& config,
                                              const std::vector<FileListArea>& listed,
                                              unsigned workers = kFileListWorkers);

// The name of each area's page when there is one per area: the tag with
// every byte but letters, digits, '-' and '_' made '_', and ".html"; a name
// taken already (in any letter case, the index's too) gets "-2", "-3", ...
std::vector<std::string> AreaPageNames(const std::vector<const Area*>& areas);

}  // namespace qv
